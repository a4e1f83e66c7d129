#include "serial/ymodem_port_line.h"

#include <algorithm>
#include <cstdint>

namespace {

// How long one try of a write may wait for room: the engine checks for an abort between tries,
// so this keeps Escape quick without spinning on a full transmit queue.
constexpr int32_t writeTryMs = 50;
// A wait longer than this is no longer the gap between two blocks of a running transfer.
constexpr int32_t quietMs = 20;

} // namespace

int YmodemPortLine::readByte(int32_t timeoutMs) {
    if (!quiet_ || timeoutMs <= quietMs) {
        return port_.readChar(timeoutMs);
    }
    const int byte = port_.readChar(quietMs);
    if (byte != serialNoData) {
        return byte;
    }
    quiet_();
    return port_.readChar(timeoutMs - quietMs);
}

int32_t YmodemPortLine::readWaiting(uint8_t* buffer, int32_t count) {
    return port_.read(buffer, static_cast<uint16_t>(std::clamp<int32_t>(count, 0, UINT16_MAX)), 0);
}

// Byte by byte, so that the service's own code comes back and the bytes taken are known: the
// engine writes single control bytes and one 20-byte cancel sequence.
int16_t YmodemPortLine::write(const uint8_t* data, int16_t count, int16_t& taken) {
    for (taken = 0; taken < count; ++taken) {
        int16_t result = port_.writeChar(data[taken], writeTryMs);
        if (result != serialSuccess) {
            return serialBusy(result) ? busy : result;
        }
    }
    return 0;
}
