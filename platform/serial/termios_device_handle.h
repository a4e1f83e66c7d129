#pragma once

#include <atomic>
#include <linux/serial.h>
#include <memory>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>

#include "platform/serial/parmrk_decoder.h"
#include "platform/serial/port_handle.h"
#include "platform/serial/receive_batching.h"
#include "platform/serial/serial_receive_queue.h"
#include "platform/serial/serial_service.h"

// One open terminal device. A reader thread moves what the device receives, decoded, into the
// receive queue; the program's thread reads from the queue and writes to the device directly.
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
    void batchReceives() override { batching_ = true; }
    void waitForData(int32_t milliseconds) override;
    void waitForRoom(int32_t milliseconds) override;

private:
    int16_t fail(int16_t code);
    void readerLoop();
    // Wakes the reader thread from its poll or its rest.
    void wakeReader();
    // Between two reads while batching: false when the reader is to stop.
    bool rest(int milliseconds);
    // False when the wake-up descriptor said stop.
    bool takeWakeUp();
    // Adds the errors the driver has counted since the last look (where it counts them).
    void collectCounters();

    int fd_ = -1;
    SerialFlow flow_ = SerialFlow::none;
    int wakeFd_ = -1; // written to end the reader thread's poll or rest
    std::atomic<bool> stopping_{false};
    std::atomic<bool> batching_{false};
    ReceiveBatching receiveBatching_;
    termios original_{};
    std::unique_ptr<SerialReceiveQueue> queue_;
    // Off on a pseudo-terminal (isPseudoTerminal); then nothing is marked and nothing decoded.
    bool markErrors_ = true;
    ParmrkDecoder decoder_;
    std::atomic<bool> parityChecked_{false};
    std::unique_ptr<uint8_t[]> readBuffer_;    // the reader thread's
    std::unique_ptr<uint8_t[]> decodedBuffer_; // ... and what it decodes the marks into
    std::thread reader_;
    // Held by the reader from taking the queue's generation until its read() returns, so a
    // discard falls wholly before or after each read: no byte read before it survives it.
    std::mutex deviceReadMutex_;
    bool countersAvailable_ = false;
    serial_icounter_struct counters_{};
};
