#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "util/monotonic_clock.h"

// The serial-communications service: opens a port by its index (0 = COM1 ... 11 = COM12) and
// moves bytes through it. Received bytes are queued in the background until a read takes them.
// Every operation returns 0 for success or one of the negative codes below.

constexpr int16_t serialSuccess = 0;
// Nothing was waiting to be read.
constexpr int16_t serialNoData = -1;
// The two busy codes: the transmit queue has no room; handshake lines not ready (never while
// flow control is off).
constexpr int16_t serialTransmitFull = -2;
constexpr int16_t serialHandshakeWait = -3;
// The handle holds no open port.
constexpr int16_t serialNotOpen = -4;
// A baud rate, parity, data or stop bit count the service or the device refuses.
constexpr int16_t serialBadParameter = -5;
// No device at the port's path, or it is not a serial line.
constexpr int16_t serialNoDevice = -6;
// Another program holds the port.
constexpr int16_t serialPortInUse = -7;
// The device went away (unplugged, far end hung up).
constexpr int16_t serialDeviceLost = -8;
// The system refused an operation on the device.
constexpr int16_t serialIoError = -9;
// The port has no such control: a pseudo-terminal's modem lines, handshaking a device cannot do.
constexpr int16_t serialNotAvailable = -10;
// The open goes on in the background (a connection to a device server still being made); see
// SerialService::openWithoutWaiting.
constexpr int16_t serialOpenPending = -11;

// The two codes after which a write is worth trying again.
constexpr bool serialBusy(int code) {
    return code == serialTransmitFull || code == serialHandshakeWait;
}

// Line-status bits, accumulated from the received stream until cleared.
constexpr uint16_t serialLineOverrun = 0x02;
constexpr uint16_t serialLineParity = 0x04;
constexpr uint16_t serialLineFraming = 0x08;
constexpr uint16_t serialLineBreak = 0x10;

// Modem-line bits: the two outputs the program drives, then the four inputs it can only read.
constexpr uint16_t serialModemDtr = 0x01;
constexpr uint16_t serialModemRts = 0x02;
constexpr uint16_t serialModemCts = 0x04;
constexpr uint16_t serialModemDsr = 0x08;
constexpr uint16_t serialModemDcd = 0x10;
constexpr uint16_t serialModemRi = 0x20;

// Handshaking: none, the RTS and CTS lines, or XON (DC1) and XOFF (DC3) in the byte stream.
enum class SerialFlow { none, rtsCts, xonXoff };

// Where a UART at a fixed I/O address sits: the values a PC needs to drive it directly. The
// system owns the serial hardware on Linux, so the service takes these and changes nothing.
struct SerialHardware {
    uint16_t baseAddress = 0;
    uint8_t interruptVector = 0;
    uint16_t interruptControllerPort = 0;
    uint8_t irqLine = 0;
    uint16_t breakDelay = 0;
    uint16_t waitForModemLines = 0; // 0: send without waiting for the modem lines
    uint16_t firstTimeValue = 0;
    uint16_t secondTimeValue = 0;
    uint16_t sharedStatusPort = 0; // 0 and 0: the interrupt line is not shared
    uint8_t sharedStatusBits = 0;
};

// One port as the service hands it out. status is 0 while all is well, else the last error;
// count is the number of bytes the last block operation moved. Backends derive their own.
class SerialHandle {
public:
    virtual ~SerialHandle() = default;
    int16_t status = serialSuccess;
    uint16_t count = 0;
};

// When received bytes came off the device: the bytes of a read from offset on (to the next
// mark) were read from the device at milliseconds, on the service's clock. A read's marks start
// at offset 0 and rise.
struct ReceiveMark {
    std::size_t offset;
    int64_t milliseconds;
};

// What an idle wait is for: received bytes (timed reads) or room to send (timed writes).
enum class SerialWait { receivedData, transmitRoom };

// What a program that sleeps between batches watches for received bytes (batchReceives).
struct ReceiveWatch {
    // A slow line's device, which the program then reads itself: readable when the device holds
    // bytes not yet queued. -1 when the notify descriptor alone tells.
    int device = -1;
    // Milliseconds to leave device out of the wait first, so that what comes meanwhile is one
    // batch.
    int32_t restMilliseconds = 0;
};

class SerialService {
public:
    virtual ~SerialService() = default;

    // Accepted and not examined; the result is for the record only.
    virtual int16_t configureHardware(int16_t port, const SerialHardware& hardware) = 0;
    // Always a handle; its status is 0 when the port is open with these values, else the error.
    // Parity is a letter N, O, E, M or S in either case.
    virtual std::unique_ptr<SerialHandle> open(int16_t port, int32_t baud, char parity,
                                               int16_t dataBits, int16_t stopBits) = 0;
    // As open, for a caller that must not wait (a lost port tried again while the program goes
    // on). Where opening takes long (a network port: name look-up and connect) the first call
    // starts it in the background and answers serialOpenPending; a later call for the same port
    // takes the outcome, opened with the line it gives, or the failure (a failure starts the
    // next attempt), or serialOpenPending again while it goes on. An open in between, or one of
    // another port, abandons it.
    // A backend that opens at once opens here as open does.
    virtual std::unique_ptr<SerialHandle> openWithoutWaiting(int16_t port, int32_t baud,
                                                             char parity, int16_t dataBits,
                                                             int16_t stopBits) {
        return open(port, baud, parity, dataBits, stopBits);
    }
    // Releases the port; the handle is then closed (serialNotOpen from every operation).
    virtual int16_t close(SerialHandle& handle) = 0;
    virtual int16_t setLineParameters(SerialHandle& handle, int32_t baud, char parity,
                                      int16_t dataBits, int16_t stopBits) = 0;

    // Takes at most count of the bytes already waiting, at once; handle.count = bytes taken.
    // 0 when count bytes were taken, serialNoData when the queue ran empty first.
    virtual int16_t readBlock(SerialHandle& handle, void* buffer, uint16_t count) = 0;
    // When the bytes of the handle's last readBlock came off the device; empty when the backend
    // does not tell (the read's own time is then the best there is). Valid until the next read.
    virtual const std::vector<ReceiveMark>& receiveMarks(SerialHandle& handle);
    // Hands bytes to the line in order; handle.count = bytes taken. 0 when all were taken.
    virtual int16_t writeBlock(SerialHandle& handle, const void* buffer, uint16_t count) = 0;
    // The next waiting byte (0 to 255), or a negative code (serialNoData when none waits).
    virtual int16_t readByte(SerialHandle& handle) = 0;
    virtual int16_t writeByte(SerialHandle& handle, uint8_t byte) = 0;

    // Holds the transmit line in the BREAK state that long; received bytes keep being queued.
    virtual int16_t sendBreak(SerialHandle& handle, uint16_t milliseconds) = 0;
    // SerialLineBits seen since the last clear.
    virtual uint16_t lineStatus(SerialHandle& handle) = 0;
    virtual int16_t clearLineStatus(SerialHandle& handle) = 0;
    virtual int32_t receiveCount(SerialHandle& handle) = 0;
    virtual int32_t transmitFree(SerialHandle& handle) = 0;
    virtual int16_t discardOutput(SerialHandle& handle) = 0;
    // Throws away everything received so far: what is queued and, where the backend can reach
    // it, what the device holds but has not queued yet. 0 on success. Unless a backend knows
    // better, it reads blocks until one moves no byte.
    virtual int16_t discardInput(SerialHandle& handle);
    void clearError(SerialHandle& handle) { handle.status = serialSuccess; }

    // Handshaking of an open port, kept through later line-parameter changes. A port without
    // it takes none and answers serialNotAvailable for the others.
    virtual int16_t setFlowControl(SerialHandle& handle, SerialFlow flow);
    // Raises (on) or drops the outputs among serialModemDtr | serialModemRts.
    virtual int16_t setModemLines(SerialHandle& handle, uint16_t lines, bool on);
    // The modem lines now: the inputs as the port sees them, DTR and RTS as set.
    virtual int16_t modemLines(SerialHandle& handle, uint16_t& lines);

    // True once the device has gone away; reads then give no data and the port must be reopened.
    virtual bool deviceLost(SerialHandle& handle) = 0;
    // A descriptor that polls readable while received bytes are queued on this handle and not
    // readable once the queue is drained; -1 when the backend has none. Valid until close.
    virtual int receiveNotifyDescriptor(SerialHandle& handle) = 0;

    // The program takes this handle's received bytes in batches from now on (its main loop,
    // which draws them, about to sleep): a backend may then leave bytes that come slowly in the
    // device for a few milliseconds and hand them over together, never longer than the device
    // can hold at the line's rate. The next idle hook for received data (a timed read) ends it
    // at once. The answer says what the program watches besides the notify descriptor.
    virtual ReceiveWatch batchReceives(SerialHandle&) { return {}; }
    // The program is awake again after the sleep that followed batchReceives; a backend that
    // let it watch the device expects it back at the device within a moment.
    virtual void wokeUp(SerialHandle&) {}

    // The clock of the deadlines of timed operations, and of the YMODEM receive on this
    // service's ports.
    virtual MonotonicClock& clock() = 0;
    // The idle hook between two tries of a timed operation: returns once the awaited thing may
    // have happened, or after at most maxMilliseconds. Never a busy wait.
    virtual void idle(SerialHandle& handle, SerialWait what, int32_t maxMilliseconds) = 0;
};

// The program-wide service: the program entry installs this machine's (posix_serial.h), a test
// its double. Until one is installed, any use but configureHardware stops the program with a
// message that says so. Install while no port is open: a handle belongs to the service that
// opened it.
SerialService& serialService();
void installSerialService(SerialService& service);

// The fastest rate the service takes at all: the top rate of the fastest USB adapters.
constexpr int32_t serialFastestBaud = 12000000;
constexpr int32_t serialStandardBaudLimit = 115200;

// Baud 1 to the limit (115200 unless raised), parity N/O/E/M/S in either case, 5 to 8 data
// bits, 1 or 2 stop bits.
bool serialParametersValid(int32_t baud, char parity, int16_t dataBits, int16_t stopBits);
// The highest baud rate serialParametersValid takes, serialStandardBaudLimit to
// serialFastestBaud (clamped); for every backend alike.
void setSerialBaudLimit(int32_t highest);
