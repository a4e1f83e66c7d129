#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/serial/serial_service.h"

// A serial service without devices, for tests: what a port receives is scripted, what it sends
// is recorded, and the service's clock is a fake one that idle waits move forward. Received bytes
// are marked with the fake clock's time they came at (receiveAt: the time asked for).
class LoopbackSerialService : public SerialService {
public:
    struct OpenRecord {
        int16_t port;
        int32_t baud;
        char parity;
        int16_t dataBits;
        int16_t stopBits;
        int16_t status; // what the handle's status was after the open
    };
    struct HardwareRecord {
        int16_t port;
        SerialHardware hardware;
    };

    // Bytes that arrive on the port now, or once the fake clock reaches atMilliseconds.
    void receive(int16_t port, const std::string& bytes);
    void receiveAt(int16_t port, int64_t atMilliseconds, const std::string& bytes);
    // Line-status bits the port has seen, as if with the bytes received so far.
    void injectLineStatus(int16_t port, uint16_t bits);
    // The port takes only this many more written bytes, then reports its queue full.
    void limitWrites(int16_t port, std::size_t bytes);
    // An open of this port fails as for a port without a device.
    void removeDevice(int16_t port);
    // The device is there again: opens work once more.
    void restoreDevice(int16_t port);
    // The open port's device goes away: reads give serialDeviceLost once its queue is empty.
    void loseDevice(int16_t port);
    // Every readBlock on this port fails with this code (0 to stop).
    void failReads(int16_t port, int16_t code);
    // What the far end puts on CTS, DSR, DCD and RI (serialModem... bits).
    void setModemInputs(int16_t port, uint16_t inputs);
    // The port has no modem lines and no handshaking, as a pseudo-terminal.
    void removeModemLines(int16_t port);

    const std::string& written(int16_t port) { return ports_[port].written; }
    const std::vector<uint16_t>& breaks(int16_t port) { return ports_[port].breaks; }
    SerialFlow flow(int16_t port) { return ports_[port].flow; }
    // DTR and RTS now (each open raises both), and after each change made since the first open.
    uint16_t outputLines(int16_t port) { return ports_[port].outputs; }
    const std::vector<uint16_t>& outputChanges(int16_t port) { return ports_[port].outputChanges; }
    const std::vector<OpenRecord>& opens() const { return openRecords_; }
    const std::vector<int16_t>& closes() const { return closeRecords_; }
    const std::vector<HardwareRecord>& hardwareConfigurations() const { return hardwareRecords_; }
    // Bytes received and not yet read.
    std::size_t waiting(int16_t port);

    // The fake clock; idle waits move it on to the next arrival or by the wait asked for.
    void advance(int64_t milliseconds) { fakeClock_.current += milliseconds; }

    int16_t configureHardware(int16_t port, const SerialHardware& hardware) override;
    std::unique_ptr<SerialHandle> open(int16_t port, int32_t baud, char parity, int16_t dataBits,
                                       int16_t stopBits) override;
    int16_t close(SerialHandle& handle) override;
    int16_t setLineParameters(SerialHandle& handle, int32_t baud, char parity, int16_t dataBits,
                              int16_t stopBits) override;
    int16_t readBlock(SerialHandle& handle, void* buffer, uint16_t count) override;
    const std::vector<ReceiveMark>& receiveMarks(SerialHandle& handle) override;
    int16_t writeBlock(SerialHandle& handle, const void* buffer, uint16_t count) override;
    int16_t readByte(SerialHandle& handle) override;
    int16_t writeByte(SerialHandle& handle, uint8_t byte) override;
    int16_t sendBreak(SerialHandle& handle, uint16_t milliseconds) override;
    uint16_t lineStatus(SerialHandle& handle) override;
    int16_t clearLineStatus(SerialHandle& handle) override;
    int32_t receiveCount(SerialHandle& handle) override;
    int32_t transmitFree(SerialHandle& handle) override;
    int16_t discardOutput(SerialHandle& handle) override;
    int16_t setFlowControl(SerialHandle& handle, SerialFlow flow) override;
    int16_t setModemLines(SerialHandle& handle, uint16_t lines, bool on) override;
    int16_t modemLines(SerialHandle& handle, uint16_t& lines) override;
    bool deviceLost(SerialHandle& handle) override;
    int receiveNotifyDescriptor(SerialHandle&) override { return -1; }
    MonotonicClock& clock() override { return fakeClock_; }
    void idle(SerialHandle& handle, SerialWait what, int32_t maxMilliseconds) override;

private:
    class FakeClock : public MonotonicClock {
    public:
        int64_t milliseconds() override { return current; }
        int64_t current = 0;
    };
    struct Arrival {
        int64_t at;
        std::string bytes;
    };
    struct Port {
        std::string received;               // arrived, not yet read
        std::vector<ReceiveMark> marks;     // of received, when its bytes came
        std::vector<ReceiveMark> readMarks; // of the last read
        std::vector<Arrival> arrivals;
        std::string written;
        std::vector<uint16_t> breaks;
        std::size_t writeRoom = SIZE_MAX;
        uint16_t lineBits = 0;
        int16_t readFailure = 0;
        SerialFlow flow = SerialFlow::none;
        uint16_t outputs = 0;
        uint16_t inputs = 0;
        std::vector<uint16_t> outputChanges;
        bool modemLinesMissing = false;
        bool missing = false;
        bool lost = false;
        bool open = false;

        void arrive(const std::string& bytes, int64_t atMilliseconds);
        // The first count received bytes are read.
        void take(std::size_t count);
    };

    // The port an open handle stands for, or null when the handle is not open.
    Port* portOf(SerialHandle& handle);
    // Moves arrivals that are due by the fake clock into the received bytes.
    void deliverDue(Port& port);

    std::map<int16_t, Port> ports_;
    std::vector<OpenRecord> openRecords_;
    std::vector<int16_t> closeRecords_;
    std::vector<HardwareRecord> hardwareRecords_;
    FakeClock fakeClock_;
};
