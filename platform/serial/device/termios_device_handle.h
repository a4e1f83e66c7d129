#pragma once

#include <linux/serial.h>
#include <memory>
#include <string>
#include <termios.h>

#include "platform/serial/device/device_reader.h"
#include "platform/serial/port_handle.h"
#include "platform/serial/serial_receive_queue.h"
#include "platform/serial/serial_service.h"

// One open terminal device: its line settings, modem lines, BREAK and error counters, and the
// writes to it. What it receives comes through a DeviceReader, which hands the device between
// its reader thread and the program's thread.
class TermiosDeviceHandle : public PortHandle {
public:
    TermiosDeviceHandle() = default;
    ~TermiosDeviceHandle() override;
    TermiosDeviceHandle(const TermiosDeviceHandle&) = delete;
    TermiosDeviceHandle& operator=(const TermiosDeviceHandle&) = delete;

    // Opens the device for this program alone and sets its line; sets status on failure.
    void open(const std::string& path, int32_t baud, char parity, int16_t dataBits,
              int16_t stopBits);
    // Stops the reader and gives the device back with the settings it had before.
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }

    // The line's five values; the handshaking set with setFlow stays as it is.
    int16_t setLine(int32_t baud, char parity, int16_t dataBits, int16_t stopBits) override;
    int16_t setFlow(SerialFlow flow) override;
    int16_t setModemLines(uint16_t lines, bool on) override;
    int16_t modemLines(uint16_t& lines) override;
    int16_t read(void* buffer, uint16_t count) override;
    int16_t write(const void* buffer, uint16_t count) override;
    int16_t sendBreak(uint16_t milliseconds) override;
    uint16_t lineStatus() override;
    int16_t clearLineStatus() override;
    int32_t receiveCount() override;
    int32_t transmitFree() override;
    // What the device holds and what is queued, gone at this moment.
    int16_t discardInput() override;
    int16_t discardOutput() override;
    bool lost() override { return queue_->lost(); }
    int notifyDescriptor() const override { return queue_->notifyDescriptor(); }
    ReceiveWatch batchReceives() override { return reader_->batchReceives(); }
    void wokeUp() override { reader_->wokeUp(); }
    void waitForData(int32_t milliseconds) override { reader_->waitForData(milliseconds); }
    void waitForRoom(int32_t milliseconds) override;

private:
    int16_t fail(int16_t code);
    // Adds the errors the driver has counted since the last look (where it counts them).
    void collectCounters();

    int fd_ = -1;
    SerialFlow flow_ = SerialFlow::none;
    termios original_{};
    std::unique_ptr<SerialReceiveQueue> queue_;
    // Off on a pseudo-terminal (isPseudoTerminal); then nothing is marked and nothing decoded.
    bool markErrors_ = true;
    // Made at open, gone at close, before the device is given back.
    std::unique_ptr<DeviceReader> reader_;
    bool countersAvailable_ = false;
    serial_icounter_struct counters_{};
};
