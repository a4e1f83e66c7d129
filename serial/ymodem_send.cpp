// The YMODEM sender run on a real port: the port's timed reads and writes, the serial service's
// clock, the program's keyboard, and files from the disk.

#include "serial/ymodem_send.h"

#include "platform/files/sent_file.h"
#include "platform/terminal/keyboard.h"
#include "platform/time/pause.h"
#include "serial/serial_port.h"
#include "serial/ymodem_port_line.h"
#include "serial/ymodem_sender.h"

namespace {

// Adapts one SentFile to the source the sender reads from. The same object serves the files of a
// batch in turn, so each must be closed before the next is opened.
class DiskFiles : public YmodemFileSource {
public:
    bool open(const std::string& path, int64_t& length, uint32_t& modificationTime,
              std::string& problem) override {
        const std::string reason = file_.open(path);
        // An empty reason means success. On failure length and modificationTime stay untouched,
        // and the sender shows problem as it stands, so the path is put in front here.
        if (!reason.empty()) {
            problem = path + ": " + reason;
            return false;
        }
        length = file_.length();
        modificationTime = file_.modificationTime();
        return true;
    }
    // A short read is passed on as it is: the sender keeps asking until its block is filled and
    // takes zero or less as a failure.
    int64_t read(uint8_t* buffer, size_t count) override { return file_.read(buffer, count); }
    void close() override { file_.close(); }

private:
    SentFile file_;
};

} // namespace

int16_t sendYmodemBatch(YmodemLine& line, MonotonicClock& clock,
                        const std::vector<std::string>& paths,
                        TransferStatusCallback statusCallback,
                        TransferProgressCallback progressCallback,
                        std::function<void()> whenQuiet) {
    // Declared before the sender, which keeps a reference to it and must not outlive it.
    DiskFiles files;
    YmodemSender sender({
        .line = line,
        .clock = clock,
        .keyboard = keyboard(),
        .files = files,
        .pause =
            [&whenQuiet](int32_t milliseconds) {
                // Calling an empty std::function would throw, and whenQuiet is optional.
                if (whenQuiet) {
                    whenQuiet();
                }
                pauseMilliseconds(milliseconds);
            },
        .status = std::move(statusCallback),
        .progress = std::move(progressCallback),
    });
    return sender.sendBatch(paths);
}

int16_t ComPort::sendYmodem(const std::vector<std::string>& paths,
                            TransferStatusCallback statusCallback,
                            TransferProgressCallback progressCallback,
                            std::function<void()> whenQuiet) {
    // The line takes its own copy of whenQuiet here, before the move below empties the parameter.
    YmodemPortLine line(*this, whenQuiet);
    return sendYmodemBatch(line, serialService().clock(), paths, std::move(statusCallback),
                           std::move(progressCallback), std::move(whenQuiet));
}
