#include "serial/ymodem_port_line.h"

#include <algorithm>
#include <cstdint>

#include "serial/line_control.h"

namespace {

// How long one try of a write may wait for room: the engine checks for an abort between tries,
// so this keeps Escape quick without spinning on a full transmit queue.
constexpr int32_t writeTryMs = 50;
// A wait longer than this is no longer the gap between two blocks of a running transfer.
constexpr int32_t quietMs = 20;

} // namespace

YmodemPortLine::YmodemPortLine(ComPort& serialPort, std::function<void()> whenQuiet)
    : port_(serialPort), quiet_(std::move(whenQuiet)) {
    if (lineControl().flow == SerialFlow::xonXoff) {
        softwareFlowOff_ = port_.setFlow(SerialFlow::none) == serialSuccess;
    }
}

YmodemPortLine::~YmodemPortLine() {
    if (softwareFlowOff_) {
        port_.setFlow(SerialFlow::xonXoff);
    }
}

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

// In one go, so that a block costs one system call; the bytes taken are known either way.
int16_t YmodemPortLine::write(const uint8_t* data, int16_t count, int16_t& taken) {
    uint16_t moved = 0;
    const int16_t result = port_.writeSome(data, static_cast<uint16_t>(std::max<int16_t>(count, 0)),
                                           writeTryMs, moved);
    taken = static_cast<int16_t>(moved);
    if (result == serialSuccess) {
        return 0;
    }
    return serialBusy(result) ? busy : result;
}
