#pragma once

// The line of the YMODEM fuzz targets: the input is a series of chunks, each made of pieces (a
// length byte and that many bytes; a piece of 255 bytes goes on into the next one). Each write of
// the engine lets the next chunk arrive, as the other end answering it would. After the last chunk
// the line is silent, and a wait for a byte moves the clock past its time-out at once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "serial/ymodem_line.h"
#include "util/monotonic_clock.h"

class JumpingClock : public MonotonicClock {
public:
    int64_t milliseconds() override { return current_; }
    void advance(int32_t milliseconds) { current_ += milliseconds; }

private:
    int64_t current_ = 7400000;
};

class FuzzLine : public YmodemLine {
public:
    FuzzLine(JumpingClock& clock, const uint8_t* data, size_t size) : clock_(clock) {
        std::vector<uint8_t> chunk;
        for (size_t i = 0; i < size;) {
            const size_t piece = data[i];
            const size_t length = std::min(piece, size - i - 1);
            chunk.insert(chunk.end(), data + i + 1, data + i + 1 + length);
            i += 1 + length;
            if (piece < 255 || i >= size) {
                chunks_.push_back(std::move(chunk));
                chunk.clear();
            }
        }
    }

    int readByte(int32_t timeoutMs) override {
        if (waiting_.empty()) {
            clock_.advance(timeoutMs);
            return -1;
        }
        uint8_t byte = waiting_.front();
        waiting_.pop_front();
        return byte;
    }
    int32_t readWaiting(uint8_t* buffer, int32_t count) override {
        int32_t taken = 0;
        for (; taken < count && !waiting_.empty(); ++taken) {
            buffer[taken] = waiting_.front();
            waiting_.pop_front();
        }
        return taken;
    }
    int16_t write(const uint8_t*, int16_t count, int16_t& taken) override {
        taken = count;
        arriveNext();
        return 0;
    }
    // The receiver speaks first: its request is the first chunk.
    void arriveNext() {
        if (!chunks_.empty()) {
            waiting_.insert(waiting_.end(), chunks_.front().begin(), chunks_.front().end());
            chunks_.pop_front();
        }
    }
    void discardInput() override { waiting_.clear(); }

private:
    JumpingClock& clock_;
    std::deque<std::vector<uint8_t>> chunks_;
    std::deque<uint8_t> waiting_;
};
