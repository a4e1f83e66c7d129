/*
 * Holds the program-wide service pointer and baud limit, and supplies the defaults a backend
 * inherits for discarding input, handshaking and modem lines. No lock guards the two variables, so
 * a change must not run alongside their readers.
 */
#include "platform/serial/serial_service.h"

#include <algorithm>

#include "platform/serial/posix_serial.h"

namespace {

SerialService* installedService = nullptr;
int32_t baudLimit = serialStandardBaudLimit;

} // namespace

SerialService& serialService() {
    return installedService != nullptr ? *installedService : posixSerialService();
}

void installSerialService(SerialService& service) {
    // Only the address is kept, so the service must outlive its use here.
    installedService = &service;
}

int16_t SerialService::discardInput(SerialHandle& handle) {
    uint8_t scratch[64];
    for (;;) {
        const int16_t code = readBlock(handle, scratch, sizeof scratch);
        // serialNoData may come with a last, short block, so only a count of 0 ends the loop. With
        // 100 bytes waiting the blocks are 64, 36 and 0.
        if (code < 0 && code != serialNoData) {
            return code;
        }
        if (handle.count == 0) {
            return serialSuccess;
        }
    }
}

bool serialParametersValid(int32_t baud, char parity, int16_t dataBits, int16_t stopBits) {
    switch (parity) {
    case 'N':
    case 'n':
    case 'O':
    case 'o':
    case 'E':
    case 'e':
    case 'M':
    case 'm':
    case 'S':
    case 's':
        break;
    default:
        return false;
    }
    return baud >= 1 && baud <= baudLimit && dataBits >= 5 && dataBits <= 8 &&
           (stopBits == 1 || stopBits == 2);
}

void setSerialBaudLimit(int32_t highest) {
    // A value below 115200 gives 115200: the limit can be raised, never put under the standard
    // one.
    baudLimit = std::clamp(highest, serialStandardBaudLimit, serialFastestBaud);
}

int16_t SerialService::setFlowControl(SerialHandle&, SerialFlow flow) {
    return flow == SerialFlow::none ? serialSuccess : serialNotAvailable;
}

int16_t SerialService::setModemLines(SerialHandle&, uint16_t, bool) {
    return serialNotAvailable;
}

int16_t SerialService::modemLines(SerialHandle&, uint16_t& lines) {
    lines = 0;
    return serialNotAvailable;
}
