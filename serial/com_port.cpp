/*
 * Runs one serial port through serialService() and enters it in portTable, which all ComPort
 * objects share, so that a second open of the same port is refused. open() closes what the object
 * held, gets a handle, applies the line control settings and only then publishes record_ in the
 * table; close() and releaseLostDevice() take the entry out again. The other calls test isOpen()
 * first and give 0, an empty value or serialNotOpen on a closed port. In reads and writes a
 * timeout of 0 goes straight to the service, and other values go through the timed helpers.
 */
#include "serial/line_control.h"
#include "serial/serial_port.h"

namespace {

// COM3 and COM4 on IRQ 5 and IRQ 7, apart from the IRQ 4 and 3 of COM1 and COM2.
constexpr SerialHardware com3Hardware{0x3E8, 0x0D, 0x20, 5, 2, 0, 0, 0, 0, 0};
constexpr SerialHardware com4Hardware{0x2E8, 0x0F, 0x20, 7, 2, 0, 0, 0, 0, 0};

// The service takes the low 16 bits of a BREAK's duration.
uint16_t breakDuration(int32_t milliseconds) {
    // 65536 becomes 0 and 70000 becomes 4464.
    return static_cast<uint16_t>(milliseconds);
}

} // namespace

ComPort::ComPort() {
    // Done by the first ComPort constructed; the flag keeps later ones from wiping the entries of
    // ports already open.
    if (portTableReady == 0) {
        for (int16_t i = 0; i < PortTable::size; ++i) {
            portTable[i].port = i;
            portTable[i].resetToDefaults();
        }
        portTableReady = 1;
        serialService().configureHardware(2, com3Hardware);
        serialService().configureHardware(3, com4Hardware);
    }
    handle_ = nullptr;
    record_.resetToDefaults();
}

ComPort::~ComPort() {
    // The qualified name settles which close() runs: in a destructor the part of a derived class
    // is gone already.
    ComPort::close();
}

int16_t ComPort::open(int16_t port, int32_t baud, char parity, int16_t dataBits, int16_t stopBits) {
    return open(port, baud, parity, dataBits, stopBits, true);
}

int16_t ComPort::openWithoutWaiting(int16_t port, int32_t baud, char parity, int16_t dataBits,
                                    int16_t stopBits) {
    return open(port, baud, parity, dataBits, stopBits, false);
}

int16_t ComPort::open(int16_t port, int32_t baud, char parity, int16_t dataBits, int16_t stopBits,
                      bool wait) {
    // Must come before the conflict test: otherwise an object opening its own port again would
    // find its own table entry and refuse.
    close();
    // Counts attempts, those that end in a conflict or a failure included.
    ++openings_;
    if (PortTable::holds(port) && portTable[port].open == 1) {
        errorReporter.report("Port Conflict", 0);
        return 0;
    }
    record_.port = port;
    record_.baud = baud;
    record_.parity = parity;
    record_.dataBits = dataBits;
    record_.stopBits = stopBits;
    handle_ = nullptr;
    // A number outside the table leaves handle_ null and ends in "Cannot Open Port" below, without
    // indexing the table.
    if (PortTable::holds(port)) {
        SerialService& service = serialService();
        handle_ = wait ? service.open(port, baud, parity, dataBits, stopBits)
                       : service.openWithoutWaiting(port, baud, parity, dataBits, stopBits);
    }
    // Still in progress, so nothing is reported and the table gets no entry. handle_ is kept, and
    // its status tells this 0 from a failed open.
    if (handle_ != nullptr && handle_->status == serialOpenPending) {
        return 0;
    }
    if (handle_ != nullptr && handle_->status == serialSuccess && !applyLineControl()) {
        // Without the handshaking it was asked for, the line would lose data unnoticed.
        serialService().close(*handle_);
        // Set after the close, so that the test below treats the port as one that failed to open.
        handle_->status = serialNotAvailable;
    }
    if (handle_ == nullptr || handle_->status != serialSuccess) {
        errorReporter.report("Cannot Open Port", 0);
        return 0;
    }
    // Set before the copy, because the open field of the table entry is what the conflict test
    // reads.
    record_.open = 1;
    portTable[port] = record_;
    return 1;
}

// Only a refused flow control fails the open; the results of the modem line calls are ignored.
// With dtr off and rts on, dropped holds serialModemDtr alone, and that bit is also taken out of
// the lines to raise.
bool ComPort::applyLineControl() {
    const LineControl& control = lineControl();
    if (control.flow != SerialFlow::none &&
        serialService().setFlowControl(*handle_, control.flow) != serialSuccess) {
        return false;
    }
    const uint16_t dropped = static_cast<uint16_t>((control.dtr ? 0 : serialModemDtr) |
                                                   (control.rts ? 0 : serialModemRts));
    // A port without modem lines has none to drop; its open stands.
    if (dropped != 0) {
        serialService().setModemLines(*handle_, dropped, false);
    }
    // Raised already on a device as it opens; a network port's server is told so.
    const auto raised = static_cast<uint16_t>(control.linesGiven & ~dropped);
    if (raised != 0) {
        serialService().setModemLines(*handle_, raised, true);
    }
    return true;
}

int16_t ComPort::close() {
    // Closing a closed port counts as success, so open() and the destructor can call this without
    // asking first.
    if (!isOpen()) {
        return 1;
    }
    serialService().close(*handle_);
    // Needs the port number still in record_, so the table entry is reset before the record is.
    portTable[record_.port].resetToDefaults();
    record_.resetToDefaults();
    handle_ = nullptr;
    return 1;
}

int16_t ComPort::reconfigure(int32_t baud, char parity, int16_t dataBits, int16_t stopBits) {
    if (!isOpen()) {
        return 0;
    }
    record_.baud = baud;
    record_.parity = parity;
    record_.dataBits = dataBits;
    record_.stopBits = stopBits;
    if (serialService().setLineParameters(*handle_, baud, parity, dataBits, stopBits) !=
        serialSuccess) {
        return 0;
    }
    record_.open = 1;
    // The shared entry takes the new settings only once the service has accepted them.
    portTable[record_.port] = record_;
    return 1;
}

int16_t ComPort::setBaud(int32_t baud) {
    return reconfigure(baud, record_.parity, record_.dataBits, record_.stopBits);
}

int16_t ComPort::sendBreak(int32_t milliseconds) {
    if (!isOpen()) {
        return 0;
    }
    int16_t code = serialService().sendBreak(*handle_, breakDuration(milliseconds));
    return code == serialSuccess ? 1 : 0;
}

uint16_t ComPort::read(void* buffer, uint16_t count, int32_t timeout) {
    if (!isOpen()) {
        return 0;
    }
    if (timeout == 0) {
        serialService().readBlock(*handle_, buffer, count);
    } else {
        timedReadBlock(buffer, count, timeout);
    }
    // The result is the handle's count and no status, so an error shows here only as fewer bytes
    // than asked for.
    return handle_->count;
}

const std::vector<ReceiveMark>& ComPort::receiveMarks() const {
    // Static because a reference is returned: the empty list must outlive the call.
    static const std::vector<ReceiveMark> none;
    return isOpen() ? serialService().receiveMarks(*handle_) : none;
}

int16_t ComPort::readChar(int32_t timeout) {
    if (!isOpen()) {
        return serialNotOpen;
    }
    return timeout == 0 ? serialService().readByte(*handle_) : timedReadByte(timeout);
}

uint16_t ComPort::write(const void* buffer, uint16_t count, int32_t timeout) {
    if (!isOpen()) {
        return 0;
    }
    int16_t code = timeout == 0 ? serialService().writeBlock(*handle_, buffer, count)
                                : timedWriteBlock(buffer, count, timeout);
    // All or nothing: a write of 100 bytes that fails after 60 returns 0. writeSome() gives the
    // handle's count along with the code.
    return code == serialSuccess ? count : 0;
}

int16_t ComPort::writeSome(const void* buffer, uint16_t count, int32_t timeout, uint16_t& taken) {
    taken = 0;
    if (!isOpen()) {
        return serialNotOpen;
    }
    const int16_t code = timeout == 0 ? serialService().writeBlock(*handle_, buffer, count)
                                      : timedWriteBlock(buffer, count, timeout);
    // Taken from the handle whatever the code says, so the caller can go on after the bytes that
    // did go through.
    taken = handle_->count;
    return code;
}

int16_t ComPort::writeChar(int16_t character, int32_t timeout) {
    if (!isOpen()) {
        return serialNotOpen;
    }
    // Only the low byte is sent: 0x141 goes out as 0x41, and -1 as 0xFF.
    auto byte = static_cast<uint8_t>(character & 0xFF);
    return timeout == 0 ? serialService().writeByte(*handle_, byte) : timedWriteByte(byte, timeout);
}

int16_t ComPort::clearLineStatus() {
    if (!isOpen()) {
        return 0;
    }
    return serialService().clearLineStatus(*handle_) == serialSuccess ? 1 : 0;
}

void ComPort::clearError() {
    if (isOpen()) {
        serialService().clearError(*handle_);
    }
}

uint16_t ComPort::lineStatus() {
    if (!isOpen()) {
        return 0;
    }
    // A closed port's 0 looks the same as an open line with none of the masked bits set.
    return serialService().lineStatus(*handle_) & lineStatusMask;
}

int32_t ComPort::txFree() {
    return isOpen() ? serialService().transmitFree(*handle_) : 0;
}

int32_t ComPort::rxCount() {
    return isOpen() ? serialService().receiveCount(*handle_) : 0;
}

int16_t ComPort::flushInput() {
    if (!isOpen()) {
        return 0;
    }
    return serialService().discardInput(*handle_) == serialSuccess ? 1 : 0;
}

int16_t ComPort::flushOutput() {
    if (!isOpen()) {
        return 0;
    }
    return serialService().discardOutput(*handle_) == serialSuccess ? 1 : 0;
}

int16_t ComPort::modemLines(uint16_t& lines) {
    lines = 0;
    return isOpen() ? serialService().modemLines(*handle_, lines) : serialNotOpen;
}

int16_t ComPort::setModemLines(uint16_t lines, bool on) {
    return isOpen() ? serialService().setModemLines(*handle_, lines, on) : serialNotOpen;
}

// Changes the open line only; the next open() applies the flow of lineControl() again.
int16_t ComPort::setFlow(SerialFlow flow) {
    return isOpen() ? serialService().setFlowControl(*handle_, flow) : serialNotOpen;
}

int ComPort::receiveNotifyDescriptor() const {
    // waitForActivity leaves out negative descriptors, so the -1 of a closed port can be passed to
    // it as it is.
    return isOpen() ? serialService().receiveNotifyDescriptor(*handle_) : -1;
}

ReceiveWatch ComPort::batchReceives() {
    return isOpen() ? serialService().batchReceives(*handle_) : ReceiveWatch{};
}

void ComPort::wokeUp() {
    if (isOpen()) {
        serialService().wokeUp(*handle_);
    }
}

bool ComPort::deviceLost() const {
    return isOpen() && serialService().deviceLost(*handle_);
}

// Like close(), but record_ keeps the port number, speed and format and loses only its open mark,
// so the settings are still there for another open. Resetting the table entry lets that open pass
// the conflict test.
void ComPort::releaseLostDevice() {
    if (!isOpen()) {
        return;
    }
    serialService().close(*handle_);
    portTable[record_.port].resetToDefaults();
    record_.open = 0;
    handle_ = nullptr;
}
