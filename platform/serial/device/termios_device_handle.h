#pragma once

#include <atomic>
#include <linux/serial.h>
#include <memory>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>

#include "platform/serial/device/parmrk_decoder.h"
#include "platform/serial/port_handle.h"
#include "platform/serial/receive_batching.h"
#include "platform/serial/serial_receive_queue.h"
#include "platform/serial/serial_service.h"

// One open terminal device. A reader thread moves what the device receives, decoded, into the
// receive queue; the program's thread reads from the queue and writes to the device directly.
// While the program batches a slow line (batchReceives), the reader hands the device over after
// a small read and sleeps: the program reads it itself, so such a line wakes one thread per
// batch; a timed read (a transfer's answer) also waits on the device and reads it itself. The
// reader takes the device back when the batching program reads a large piece, or when the
// program has not come back to the device within takeoverMilliseconds (a dialog holds it).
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
    ReceiveWatch batchReceives() override;
    void wokeUp() override;
    void waitForData(int32_t milliseconds) override;
    void waitForRoom(int32_t milliseconds) override;

    // Longest time the program may keep the device without reading it.
    static constexpr int takeoverMilliseconds = 20;

private:
    int16_t fail(int16_t code);
    void readerLoop();
    // Wakes the reader thread from its poll or its sleep.
    void wakeReader();
    // False when the wake-up descriptor said stop.
    bool takeWakeUp();
    // The reader while the program has the device: false when it is to stop.
    bool sleepWhileProgramReads();
    // The device's bytes after a read of got bytes: decoded and queued, false once stopping.
    bool queueRead(uint64_t generation, std::size_t got, bool notify);
    // The program's read of the device while it has it, after it took tookQueued bytes or none
    // from the queue.
    void readForProgram(bool tookQueued);
    // Hands the device back to the reader; the caller holds deviceReadMutex_.
    void returnDeviceToReader();
    void setTakeoverTimer(int milliseconds);
    // The program was at the device now: the takeover is due takeoverMilliseconds later.
    void programAtDevice();
    // Adds the errors the driver has counted since the last look (where it counts them).
    void collectCounters();

    int fd_ = -1;
    SerialFlow flow_ = SerialFlow::none;
    int wakeFd_ = -1;     // written to end the reader thread's poll or sleep
    int takeoverFd_ = -1; // a timer: the reader takes the device back when it fires
    std::atomic<bool> stopping_{false};
    std::atomic<bool> batching_{false};
    // Who reads the device: the reader thread, or the program (set under deviceReadMutex_).
    std::atomic<bool> programReads_{false};
    // The program sleeps between batches, watching the device (from batchReceives to wokeUp).
    std::atomic<bool> programWaits_{false};
    std::atomic<bool> takeoverArmed_{false};
    std::atomic<int64_t> programSeenMs_{0}; // monotonic clock, when the program was last at it
    bool firstReadAfterSleep_ = false;      // the program's thread only
    // The device may hold bytes: it polled readable, or was handed over, since the last read.
    std::atomic<bool> deviceReady_{false};
    bool timedReads_ = false; // the program's thread: a timed read came since it last batched
    ReceiveBatching receiveBatching_{ReceiveBatching::programRestLimit};
    std::atomic<int> nextRestMs_{0}; // after the last read, for the program's next sleep
    termios original_{};
    std::unique_ptr<SerialReceiveQueue> queue_;
    // Off on a pseudo-terminal (isPseudoTerminal); then nothing is marked and nothing decoded.
    bool markErrors_ = true;
    ParmrkDecoder decoder_;
    uint64_t decodedGeneration_ = 0;
    std::atomic<bool> parityChecked_{false};
    // Used by whoever reads the device, the reader thread or the program, never both at once.
    std::unique_ptr<uint8_t[]> readBuffer_;
    std::unique_ptr<uint8_t[]> decodedBuffer_; // ... and what the marks are decoded into
    std::thread reader_;
    // Held by the reader from taking the queue's generation until its read() returns, so a
    // discard falls wholly before or after each read: no byte read before it survives it; held
    // by the program through its whole read of the device, and over every change of who reads.
    std::mutex deviceReadMutex_;
    bool countersAvailable_ = false;
    serial_icounter_struct counters_{};
};
