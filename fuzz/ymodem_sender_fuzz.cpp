// The YMODEM sender answered by arbitrary bytes from the line. The input is a series of chunks;
// the first chunk is there at the start, and each write of the sender (a block, an EOT, the cancel
// sequence) lets the next one arrive, as a receiver answering it would. A chunk is made of pieces,
// each a length byte and that many bytes; a piece of 255 bytes goes on into the next one. The first
// two bytes give the sizes of the batch's two files in 128-byte steps; one of the names cannot be
// opened. After the last chunk the line is silent, and the clock jumps past every time-out at once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/ymodem_fuzz_line.h"
#include "platform/terminal/queue_keyboard.h"
#include "serial/ymodem_sender.h"

namespace {

// Files of the given sizes, filled with a pattern; reads stay inside the announced length.
class PatternFiles : public YmodemFileSource {
public:
    PatternFiles(size_t first, size_t second) : sizes_{first, second} {}

    bool open(const std::string& path, int64_t& length, uint32_t& modificationTime,
              std::string& problem) override {
        if (path == "missing") {
            problem = "missing: No such file or directory";
            return false;
        }
        size_ = sizes_[path == "first" ? 0 : 1];
        position_ = 0;
        length = static_cast<int64_t>(size_);
        modificationTime = static_cast<uint32_t>(size_ * 977);
        return true;
    }
    int64_t read(uint8_t* buffer, size_t count) override {
        const size_t taken = std::min(count, size_ - position_);
        for (size_t i = 0; i < taken; ++i) {
            buffer[i] = static_cast<uint8_t>(position_ + i);
        }
        position_ += taken;
        return static_cast<int64_t>(taken);
    }
    void close() override {}

private:
    size_t sizes_[2];
    size_t size_ = 0;
    size_t position_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    JumpingClock clock;
    FuzzLine line(clock, data + 2, size - 2);
    line.arriveNext();
    QueueKeyboard keys;
    PatternFiles files(data[0] * size_t{128} + data[0] % 7, data[1] * size_t{128} + data[1] % 5);
    YmodemSender sender({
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
    const std::vector<std::string> paths = {"first", data[1] % 3 == 0 ? "missing" : "second"};
    sender.sendBatch(paths);
    return 0;
}
