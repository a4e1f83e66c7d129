/*
 * Two lines for the YMODEM engine: one reads a descriptor through a buffer refilled only when it
 * is empty, the other wraps a line and withholds some requests. In the second, write sets the flag
 * that makes its reads report silence.
 */
#include "tests/e2e/ymodem_test_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

bool DescriptorLine::fill(int timeoutMs) {
    start_ = end_ = 0;
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        return false;
    }
    ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got <= 0) {
        return false;
    }
    end_ = static_cast<size_t>(got);
    return true;
}

int DescriptorLine::readByte(int32_t timeoutMs) {
    if (start_ == end_ && !fill(timeoutMs)) {
        return -1;
    }
    return buffer_[start_++];
}

int32_t DescriptorLine::readWaiting(uint8_t* destination, int32_t count) {
    if (start_ == end_ && !fill(0)) {
        return 0;
    }
    size_t taken = std::min(end_ - start_, static_cast<size_t>(count));
    std::memcpy(destination, buffer_.data() + start_, taken);
    start_ += taken;
    return static_cast<int32_t>(taken);
}

int16_t DescriptorLine::write(const uint8_t* data, int16_t count, int16_t& taken) {
    taken = 0;
    while (taken < count) {
        ssize_t done = ::write(fd_, data + taken, static_cast<size_t>(count - taken));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            // What was accepted before the line filled up stays in taken, so the caller can resume
            // from there.
            return errno == EAGAIN ? busy : static_cast<int16_t>(-errno);
        }
        taken = static_cast<int16_t>(taken + done);
    }
    return 0;
}

void DescriptorLine::discardInput() {
    while (fill(0)) {
    }
}

int16_t ChecksumForcingLine::write(const uint8_t* data, int16_t count, int16_t& taken) {
    // The C that asks for the header passes, as no ACK has gone out yet. After the ACK three are
    // dropped but reported as sent, toSwallow_ going 3, 2, 1, 0; the fourth goes through.
    if (count == 1 && data[0] == 'C' && headerAcknowledged_ && toSwallow_ > 0) {
        --toSwallow_;
        swallowing_ = true;
        taken = 1;
        return 0;
    }
    swallowing_ = false;
    if (count == 1 && data[0] == 0x06) {
        headerAcknowledged_ = true;
    }
    return inner_.write(data, count, taken);
}
