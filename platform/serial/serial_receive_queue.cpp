#include "platform/serial/serial_receive_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

SerialReceiveQueue::SerialReceiveQueue(std::size_t bytes)
    : ring(new uint8_t[bytes]), capacity(bytes), notifyFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SerialReceiveQueue::~SerialReceiveQueue() {
    if (notifyFd >= 0) {
        ::close(notifyFd);
    }
}

void SerialReceiveQueue::setNotified(bool readable) {
    if (readable == notified || notifyFd < 0) {
        return;
    }
    uint64_t value = 1;
    ssize_t done =
        readable ? ::write(notifyFd, &value, sizeof value) : ::read(notifyFd, &value, sizeof value);
    notified = readable && done == sizeof value;
}

bool SerialReceiveQueue::push(const uint8_t* bytes, std::size_t count, uint16_t lineBits) {
    std::unique_lock lock(mutex);
    bits |= lineBits;
    while (count > 0) {
        roomFreed.wait(lock, [this] { return stopped || fill < capacity; });
        if (stopped) {
            return false;
        }
        std::size_t tail = (head + fill) % capacity;
        std::size_t piece = std::min({count, capacity - fill, capacity - tail});
        std::memcpy(&ring[tail], bytes, piece);
        fill += piece;
        bytes += piece;
        count -= piece;
        setNotified(true);
        dataArrived.notify_all();
    }
    return true;
}

void SerialReceiveQueue::markLost() {
    std::lock_guard lock(mutex);
    deviceLost = true;
    dataArrived.notify_all();
}

void SerialReceiveQueue::stop() {
    std::lock_guard lock(mutex);
    stopped = true;
    roomFreed.notify_all();
}

std::size_t SerialReceiveQueue::take(uint8_t* output, std::size_t count) {
    std::lock_guard lock(mutex);
    std::size_t taken = 0;
    while (taken < count && fill > 0) {
        std::size_t piece = std::min({count - taken, fill, capacity - head});
        std::memcpy(output + taken, &ring[head], piece);
        head = (head + piece) % capacity;
        fill -= piece;
        taken += piece;
    }
    if (fill == 0) {
        head = 0;
        setNotified(false);
    }
    if (taken > 0) {
        roomFreed.notify_all();
    }
    return taken;
}

std::size_t SerialReceiveQueue::size() {
    std::lock_guard lock(mutex);
    return fill;
}

bool SerialReceiveQueue::lost() {
    std::lock_guard lock(mutex);
    return deviceLost;
}

void SerialReceiveQueue::waitForData(int32_t milliseconds) {
    std::unique_lock lock(mutex);
    dataArrived.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                         [this] { return fill > 0 || deviceLost; });
}

uint16_t SerialReceiveQueue::lineBits() {
    std::lock_guard lock(mutex);
    return bits;
}

void SerialReceiveQueue::addLineBits(uint16_t lineBits) {
    std::lock_guard lock(mutex);
    bits |= lineBits;
}

void SerialReceiveQueue::clearLineBits() {
    std::lock_guard lock(mutex);
    bits = 0;
}
