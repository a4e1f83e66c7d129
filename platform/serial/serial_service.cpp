#include "platform/serial/serial_service.h"

#include "platform/serial/posix_serial.h"

namespace {

SerialService* installedService = nullptr;

} // namespace

SerialService& serialService() {
    return installedService != nullptr ? *installedService : posixSerialService();
}

void installSerialService(SerialService& service) {
    installedService = &service;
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
    return baud >= 1 && baud <= 115200 && dataBits >= 5 && dataBits <= 8 &&
           (stopBits == 1 || stopBits == 2);
}
