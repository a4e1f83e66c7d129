// The YMODEM engine fed arbitrary bytes from the line. The input is a series of chunks; each
// write of the engine (C, NAK, ACK, the cancel sequence) lets the next chunk arrive, as a sender
// answering it would. A chunk is made of pieces, each a length byte and that many bytes; a piece
// of 255 bytes goes on into the next one, so a chunk can hold a whole 1024-byte block. After the
// last chunk the line is silent, and the clock jumps past every time-out at once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/terminal/queue_keyboard.h"
#include "serial/ymodem_engine.h"
#include "util/monotonic_clock.h"

namespace {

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
        if (!chunks_.empty()) {
            waiting_.insert(waiting_.end(), chunks_.front().begin(), chunks_.front().end());
            chunks_.pop_front();
        }
        return 0;
    }
    void discardInput() override { waiting_.clear(); }

private:
    JumpingClock& clock_;
    std::deque<std::vector<uint8_t>> chunks_;
    std::deque<uint8_t> waiting_;
};

// Keeps only a little of each file: what matters is that every write stays inside its data.
class MemoryFiles : public YmodemFileSink {
public:
    bool create(const std::string& name) override {
        open_ = true;
        return !name.empty() && name[0] != '!';
    }
    bool write(const uint8_t* data, size_t count) override {
        checksum_ += count > 0 ? data[0] + data[count - 1] : 0;
        written_ += count;
        return open_;
    }
    bool close(std::optional<uint32_t>) override {
        open_ = false;
        return written_ % 7 != 3;
    }

private:
    bool open_ = false;
    size_t written_ = 0;
    unsigned checksum_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JumpingClock clock;
    FuzzLine line(clock, data, size);
    QueueKeyboard keys;
    MemoryFiles files;
    YmodemEngine engine({
        .line = line,
        .clock = clock,
        .keyboard = keys,
        .files = files,
        .pause = [](int32_t) {},
        .status = [](const char* text) { (void)std::strlen(text); },
        .progress =
            [](const TransferProgress& progress) {
                if (progress.fileName) {
                    (void)std::strlen(progress.fileName);
                }
            },
    });
    engine.receiveBatch();
    return 0;
}
