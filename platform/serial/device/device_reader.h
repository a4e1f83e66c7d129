#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/serial/device/parmrk_decoder.h"
#include "platform/serial/receive_batching.h"
#include "platform/serial/serial_receive_queue.h"
#include "platform/serial/serial_service.h"

// The receiving side of an open terminal device. A reader thread moves what the device receives,
// decoded, into the receive queue, from which the program's thread takes it. While the program
// batches a slow line (batchReceives), the reader hands the device over after a small read and
// sleeps: the program reads it itself, so such a line wakes one thread per batch; a timed read
// (a transfer's answer) also waits on the device and reads it itself. The reader takes the
// device back when the batching program reads a large piece, or when the program has not come
// back to the device within takeoverMilliseconds (a dialog holds it).
class DeviceReader {
public:
    // device stays the caller's and open while this lives; markErrors: the line marks its
    // errors in the stream (PARMRK), to be decoded.
    DeviceReader(int device, SerialReceiveQueue& queue, bool markErrors);
    // Stops the reader thread.
    ~DeviceReader();
    DeviceReader(const DeviceReader&) = delete;
    DeviceReader& operator=(const DeviceReader&) = delete;

    // False when the descriptors of the hand-over could not be made.
    bool ready() const { return wakeFd_ >= 0 && takeoverFd_ >= 0; }
    // Starts the reader thread; false when the system cannot.
    bool start();
    // The line's parity checking and rate, for the decoding and the batching.
    void setLine(bool parityChecked, int32_t baud);

    // The program's thread. Takes at most wanted received bytes; while the program has the
    // device, what it holds as well. marks: when they were read from the device.
    std::size_t take(uint8_t* bytes, std::size_t wanted, std::vector<ReceiveMark>& marks);
    ReceiveWatch batchReceives();
    void wokeUp();
    void waitForData(int32_t milliseconds);
    // What the device holds and what is queued, gone at this moment: a serial code.
    int16_t discardInput();

    // Longest time the program may keep the device without reading it.
    static constexpr int takeoverMilliseconds = 20;

private:
    // Who reads the device, and how the program takes what comes. Every change is a Move (the
    // table in after()); a change of who reads is made under deviceReadMutex_, between two reads.
    enum class Turn {
        reader,           // the reader reads and tells of each read at once
        readerBatching,   // the reader reads, holds back a flood's notice, hands a slow line over
        program,          // the program reads a slow line between its sleeps, until it stays away
        programAsleep,    // ... and sleeps now between two batches, watching the device
        programTimed,     // a timed read: the program waits on the device and reads it
        programTimedWait, // ... and waits on it now
    };
    enum class Move {
        batch,            // the program: its bytes in batches from now on, asleep on the device
        batchLostDevice,  // ... with the device lost, which it does not watch
        wake,             // the program: awake after its sleep
        handOver,         // the reader: a slow line to the program
        takeBack,         // the reader: the program stayed away from the device
        giveBack,         // the program: the device to the reader
        stopBatching,     // the program: a timed read comes
        takeForTimedRead, // the program: the device from the reader for it
        waitOnDevice,     // the program: the timed read's wait
        doneWaiting,      // ... over
    };
    // The turn a move leads to from now; now itself where the move does not apply.
    static Turn after(Turn now, Move move);
    // Makes the move from whatever the turn is; false when it did not apply.
    bool move(Move move);
    static bool programReads(Turn turn);
    static bool batching(Turn turn);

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

    const int device_;
    SerialReceiveQueue& queue_;
    // Off on a pseudo-terminal (isPseudoTerminal); then nothing is marked and nothing decoded.
    const bool markErrors_;
    int wakeFd_ = -1;     // written to end the reader thread's poll or sleep
    int takeoverFd_ = -1; // a timer: the reader takes the device back when it fires
    std::atomic<bool> stopping_{false};
    std::atomic<Turn> turn_{Turn::reader};
    std::atomic<bool> takeoverArmed_{false};
    std::atomic<int64_t> programSeenMs_{0}; // monotonic clock, when the program was last at it
    bool firstReadAfterSleep_ = false;      // the program's thread only
    // The device may hold bytes: it polled readable, or was handed over, since the last read.
    std::atomic<bool> deviceReady_{false};
    ReceiveBatching receiveBatching_{ReceiveBatching::programRestLimit};
    std::atomic<int> nextRestMs_{0}; // after the last read, for the program's next sleep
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
};
