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

#include "fuzz/ymodem_fuzz_line.h"
#include "platform/terminal/queue_keyboard.h"
#include "serial/ymodem_engine.h"

namespace {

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
