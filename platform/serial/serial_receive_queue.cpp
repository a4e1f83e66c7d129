/*
 * Passes bytes from one thread to another through a fixed ring under a single mutex. A push waits
 * while the ring is full, and a take or a discard wakes it; an eventfd carries the state to
 * callers that poll. Time marks are kept by position in the stream, not in the ring, so they stay
 * right when the ring wraps. A generation number tells bytes read before a discard from those read
 * after it.
 */
#include "platform/serial/serial_receive_queue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

SerialReceiveQueue::SerialReceiveQueue(std::size_t bytes)
    : ring_(new uint8_t[bytes]), capacity_(bytes),
      notifyFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SerialReceiveQueue::~SerialReceiveQueue() {
    if (notifyFd_ >= 0) {
        ::close(notifyFd_);
    }
}

void SerialReceiveQueue::setNotified(bool readable) {
    // Call with mutex_ held. notified_ mirrors the eventfd's counter, so at most one write is
    // outstanding and a single read empties it.
    if (readable == notified_ || notifyFd_ < 0) {
        return;
    }
    uint64_t value = 1;
    ssize_t done = readable ? ::write(notifyFd_, &value, sizeof value)
                            : ::read(notifyFd_, &value, sizeof value);
    // A failed write leaves notified_ false, so the next call with readable true tries again.
    notified_ = readable && done == sizeof value;
}

void SerialReceiveQueue::addMark(int64_t milliseconds) {
    if (!marks_.empty() && marks_.back().milliseconds == milliseconds) {
        return;
    }
    marks_.push_back({pushed_, milliseconds});
    if (marks_.size() <= markLimit) {
        return;
    }
    // Every second mark goes: its bytes join the ones before, which came first.
    std::size_t kept = 0;
    // Index 0 survives, so the oldest queued byte still has a mark at or before it. 4097 marks
    // become 2049.
    for (std::size_t i = 0; i < marks_.size(); i += 2) {
        marks_[kept++] = marks_[i];
    }
    marks_.resize(kept);
}

bool SerialReceiveQueue::push(const uint8_t* bytes, std::size_t count, uint16_t lineBits,
                              uint64_t generation, int64_t milliseconds, bool notify) {
    std::unique_lock lock(mutex_);
    // Stored before the wait and the generation check, so the line bits count even when the bytes
    // are dropped.
    bits_ |= lineBits;
    while (count > 0) {
        // The wait releases the mutex, so a discard or stop can come in between; both are checked
        // again before anything is copied.
        roomFreed_.wait(lock, [this, generation] {
            return stopped_ || fill_ < capacity_ || generation != generation_;
        });
        if (stopped_) {
            return false;
        }
        if (generation != generation_) {
            // Stale bytes are not an error: true lets the caller carry on, as false is kept for
            // stop().
            return true;
        }
        std::size_t tail = (head_ + fill_) % capacity_;
        // The piece ends at the ring's edge and the next pass goes on at index 0. With capacity 8,
        // head_ 6 and fill_ 1, tail is 7, so one byte is copied first and the rest from the start.
        std::size_t piece = std::min({count, capacity_ - fill_, capacity_ - tail});
        std::memcpy(&ring_[tail], bytes, piece);
        // Must come before pushed_ grows: the mark takes pushed_ as the position of the piece's
        // first byte.
        addMark(milliseconds);
        fill_ += piece;
        pushed_ += piece;
        bytes += piece;
        count -= piece;
        // A full queue waits for the program: it must hear of the bytes.
        setNotified(notify || fill_ == capacity_ || notified_);
        dataArrived_.notify_all();
    }
    return true;
}

void SerialReceiveQueue::notify() {
    std::lock_guard lock(mutex_);
    setNotified(fill_ > 0 || deviceLost_);
}

uint64_t SerialReceiveQueue::generation() {
    std::lock_guard lock(mutex_);
    return generation_;
}

void SerialReceiveQueue::discard() {
    std::lock_guard lock(mutex_);
    // Makes a push still holding bytes of the old generation drop them; the wake-up below reaches
    // one that is waiting for room. Positions restart at 0, so the marks have to go too. Line bits
    // and the lost state stay.
    ++generation_;
    head_ = 0;
    fill_ = 0;
    taken_ = 0;
    pushed_ = 0;
    marks_.clear();
    setNotified(false);
    roomFreed_.notify_all();
}

void SerialReceiveQueue::markLost() {
    std::lock_guard lock(mutex_);
    deviceLost_ = true;
    // A program asleep on the descriptor must wake for the loss as it does for data.
    setNotified(true);
    dataArrived_.notify_all();
}

void SerialReceiveQueue::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    roomFreed_.notify_all();
}

std::size_t SerialReceiveQueue::take(uint8_t* output, std::size_t count,
                                     std::vector<ReceiveMark>* marks, std::size_t firstOffset) {
    std::lock_guard lock(mutex_);
    // Stream position just after the last byte this call will take. With taken_ 100, fill_ 50 and
    // count 20 it is 120: a mark at 90 gives offset 0, one at 110 offset 10, and one at 120 is
    // left for the next take.
    const uint64_t end = taken_ + std::min(count, fill_);
    for (auto mark = marks_.begin(); marks != nullptr && mark != marks_.end(); ++mark) {
        if (mark->position >= end) {
            break;
        }
        if (marks->empty() || marks->back().milliseconds != mark->milliseconds) {
            const uint64_t from = std::max(mark->position, taken_) - taken_;
            marks->push_back({firstOffset + static_cast<std::size_t>(from), mark->milliseconds});
        }
    }
    std::size_t taken = 0;
    while (taken < count && fill_ > 0) {
        std::size_t piece = std::min({count - taken, fill_, capacity_ - head_});
        std::memcpy(output + taken, &ring_[head_], piece);
        head_ = (head_ + piece) % capacity_;
        fill_ -= piece;
        taken += piece;
    }
    taken_ += taken;
    // The front mark goes only when the next one already covers the next byte to take. With marks
    // at 90 and 110 and taken_ 105, the one at 90 stays.
    while (marks_.size() > 1 && marks_[1].position <= taken_) {
        marks_.pop_front();
    }
    if (fill_ == 0) {
        // Starting again at index 0 lets the next push use the ring without wrapping.
        head_ = 0;
        marks_.clear();
        setNotified(false);
    }
    if (taken > 0) {
        roomFreed_.notify_all();
    }
    return taken;
}

std::size_t SerialReceiveQueue::size() {
    std::lock_guard lock(mutex_);
    return fill_;
}

bool SerialReceiveQueue::lost() {
    std::lock_guard lock(mutex_);
    return deviceLost_;
}

void SerialReceiveQueue::waitForData(int32_t milliseconds) {
    std::unique_lock lock(mutex_);
    // A negative time counts as 0, and the condition is tested before sleeping, so bytes already
    // queued return at once.
    dataArrived_.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                          [this] { return fill_ > 0 || deviceLost_; });
}

uint16_t SerialReceiveQueue::lineBits() {
    std::lock_guard lock(mutex_);
    return bits_;
}

void SerialReceiveQueue::addLineBits(uint16_t lineBits) {
    std::lock_guard lock(mutex_);
    bits_ |= lineBits;
}

void SerialReceiveQueue::clearLineBits() {
    std::lock_guard lock(mutex_);
    bits_ = 0;
}
