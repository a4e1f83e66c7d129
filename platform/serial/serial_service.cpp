/*
 * Keeps the program-wide service and baud limit, and supplies the fallback behaviour a backend
 * inherits when it does not override an operation. Callers reach the service through a pointer
 * that first leads to a placeholder whose operations abort, and installing a real one redirects
 * later calls. Neither the pointer nor the limit has a lock, so set them before other threads use
 * them.
 */
#include "platform/serial/serial_service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// In place until a service is installed. A port opened without one would be a real device no
// one chose (a test's forgotten double): every use but the hardware record, which the port
// table makes when it is first set up, stops the program and says why.
class NoSerialService : public SerialService {
public:
    int16_t configureHardware(int16_t, const SerialHardware&) override { return serialSuccess; }
    std::unique_ptr<SerialHandle> open(int16_t, int32_t, char, int16_t, int16_t) override {
        missing("open");
    }
    std::unique_ptr<SerialHandle> openWithoutWaiting(int16_t, int32_t, char, int16_t,
                                                     int16_t) override {
        missing("openWithoutWaiting");
    }
    int16_t close(SerialHandle&) override { missing("close"); }
    int16_t setLineParameters(SerialHandle&, int32_t, char, int16_t, int16_t) override {
        missing("setLineParameters");
    }
    int16_t readBlock(SerialHandle&, void*, uint16_t) override { missing("readBlock"); }
    int16_t writeBlock(SerialHandle&, const void*, uint16_t) override { missing("writeBlock"); }
    int16_t readByte(SerialHandle&) override { missing("readByte"); }
    int16_t writeByte(SerialHandle&, uint8_t) override { missing("writeByte"); }
    int16_t sendBreak(SerialHandle&, uint16_t) override { missing("sendBreak"); }
    uint16_t lineStatus(SerialHandle&) override { missing("lineStatus"); }
    int16_t clearLineStatus(SerialHandle&) override { missing("clearLineStatus"); }
    int32_t receiveCount(SerialHandle&) override { missing("receiveCount"); }
    int32_t transmitFree(SerialHandle&) override { missing("transmitFree"); }
    int16_t discardOutput(SerialHandle&) override { missing("discardOutput"); }
    bool deviceLost(SerialHandle&) override { missing("deviceLost"); }
    int receiveNotifyDescriptor(SerialHandle&) override { missing("receiveNotifyDescriptor"); }
    MonotonicClock& clock() override { missing("clock"); }
    void idle(SerialHandle&, SerialWait, int32_t) override { missing("idle"); }

private:
    // Being noreturn is what lets the overrides above that must give a value end without a return
    // statement.
    [[noreturn]] static void missing(const char* operation) {
        std::fprintf(stderr,
                     "quirno: serial %s with no serial service installed (the program entry "
                     "installs the machine's, a test its double)\n",
                     operation);
        std::abort();
    }
};

NoSerialService noService;
// Never null: it starts at noService, and installing takes a reference.
SerialService* installedService = &noService;
int32_t baudLimit = serialStandardBaudLimit;

} // namespace

SerialService& serialService() {
    return *installedService;
}

void installSerialService(SerialService& service) {
    // Only the address is kept, so the service must outlive its last use; a later install replaces
    // it.
    installedService = &service;
}

const std::vector<ReceiveMark>& SerialService::receiveMarks(SerialHandle&) {
    // Static because a reference is returned; one empty list serves every handle.
    static const std::vector<ReceiveMark> none;
    return none;
}

int16_t SerialService::discardInput(SerialHandle& handle) {
    uint8_t scratch[64];
    for (;;) {
        // Relies on readBlock setting handle.count at each call. With 100 bytes waiting, the
        // passes move 64, then 36 with serialNoData, then 0, which ends the loop. serialNoData
        // alone does not end it, since that block may still have moved bytes. Bytes arriving
        // meanwhile are thrown away too.
        const int16_t code = readBlock(handle, scratch, sizeof scratch);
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
    // The limit is read at each call, so 230400 is refused until setSerialBaudLimit has raised it.
    return baud >= 1 && baud <= baudLimit && dataBits >= 5 && dataBits <= 8 &&
           (stopBits == 1 || stopBits == 2);
}

void setSerialBaudLimit(int32_t highest) {
    // The limit cannot drop below the standard one: 9600 gives 115200, and 20000000 gives
    // 12000000.
    baudLimit = std::clamp(highest, serialStandardBaudLimit, serialFastestBaud);
}

int16_t SerialService::setFlowControl(SerialHandle&, SerialFlow flow) {
    // A port without handshaking is already in the none state, so asking for it succeeds.
    return flow == SerialFlow::none ? serialSuccess : serialNotAvailable;
}

int16_t SerialService::setModemLines(SerialHandle&, uint16_t, bool) {
    return serialNotAvailable;
}

int16_t SerialService::modemLines(SerialHandle&, uint16_t& lines) {
    // Set even though the call is refused, so the caller's variable holds a defined value.
    lines = 0;
    return serialNotAvailable;
}
