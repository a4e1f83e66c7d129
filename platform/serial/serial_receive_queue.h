#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/serial/serial_service.h"

// The bytes a port has received and the program has not yet read, filled by the port's reader
// thread and emptied by the program's reads. It is large, so that a minute and more at 115200
// baud survives a dialog that holds the main loop; when it is full the reader stops taking
// from the device until there is room, so no byte is dropped here. Each push marks when its
// bytes were read from the device (one mark a millisecond); past markLimit marks, neighbours
// are merged, the later one's bytes taking the earlier time.
class SerialReceiveQueue {
public:
    static constexpr std::size_t defaultCapacity = 4 << 20;
    static constexpr std::size_t markLimit = 4096;

    explicit SerialReceiveQueue(std::size_t bytes = defaultCapacity);
    ~SerialReceiveQueue();
    SerialReceiveQueue(const SerialReceiveQueue&) = delete;
    SerialReceiveQueue& operator=(const SerialReceiveQueue&) = delete;

    // False when the notification descriptor could not be made.
    bool ready() const { return notifyFd_ >= 0; }

    // Reader side: appends the bytes and line bits, read from the device at milliseconds (the
    // reader's monotonic clock), waiting for room while the queue is full.
    // False, with the rest not stored, once stop() was called. Bytes read from the device in an
    // earlier generation than the queue's (before a discard) are dropped. With notify false the
    // descriptor is left as it is (the reader expects more at once); notify() makes it readable.
    bool push(const uint8_t* bytes, std::size_t count, uint16_t lineBits, uint64_t generation,
              int64_t milliseconds, bool notify = true);
    void notify();
    uint64_t generation();
    // The device is gone: wakes any waiting reader of the queue.
    void markLost();
    // Ends every wait of the reader side; called before the reader thread is joined.
    void stop();

    // Program side: throws away every byte queued and starts a new generation.
    void discard();
    // Program side: takes at most count bytes in order. With marks, the marks of the bytes taken
    // are added to them, their offsets counted from firstOffset (where output stands in the
    // read); a mark is not repeated where the time stays that of marks' last.
    std::size_t take(uint8_t* output, std::size_t count, std::vector<ReceiveMark>* marks = nullptr,
                     std::size_t firstOffset = 0);
    std::size_t size();
    bool lost();
    // Returns once bytes are queued, the device is lost, or after at most milliseconds.
    void waitForData(int32_t milliseconds);

    uint16_t lineBits();
    void addLineBits(uint16_t bits);
    void clearLineBits();

    // Readable while bytes are queued (of a push without notify, once notify() is called).
    int notifyDescriptor() const { return notifyFd_; }

private:
    // Where a push's bytes start in the stream of the generation, and when they were read.
    struct Mark {
        uint64_t position;
        int64_t milliseconds;
    };

    void setNotified(bool readable);
    void addMark(int64_t milliseconds);

    std::mutex mutex_;
    std::condition_variable dataArrived_;
    std::condition_variable roomFreed_;
    std::unique_ptr<uint8_t[]> ring_;
    std::size_t capacity_;
    std::size_t head_ = 0; // next byte to take
    std::size_t fill_ = 0;
    // Bytes taken and pushed in this generation; the marks of the bytes queued, the first at or
    // before the first byte.
    uint64_t taken_ = 0;
    uint64_t pushed_ = 0;
    std::deque<Mark> marks_;
    uint16_t bits_ = 0;
    uint64_t generation_ = 0;
    bool stopped_ = false;
    bool deviceLost_ = false;
    bool notified_ = false;
    int notifyFd_ = -1;
};
