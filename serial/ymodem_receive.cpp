// The YMODEM engine run on a real port: the port's timed reads and writes, the serial service's
// clock, the program's keyboard, and files in the current directory.

#include "serial/ymodem_receive.h"

#include "platform/files/received_file.h"
#include "platform/terminal/keyboard.h"
#include "platform/time/pause.h"
#include "serial/serial_port.h"
#include "serial/ymodem_engine.h"
#include "serial/ymodem_port_line.h"

namespace {

class DiskFiles : public YmodemFileSink {
public:
    explicit DiskFiles(std::vector<FileIdentity> keepOut) : keepOut_(std::move(keepOut)) {}
    bool create(const std::string& name) override { return file_.create(name, keepOut_); }
    bool write(const uint8_t* data, size_t count) override { return file_.write(data, count); }
    bool close(std::optional<uint32_t> modificationTime) override {
        if (modificationTime) {
            file_.setModificationTime(*modificationTime);
        }
        return file_.close();
    }

private:
    std::vector<FileIdentity> keepOut_;
    ReceivedFile file_;
};

} // namespace

int16_t receiveYmodemBatch(YmodemLine& line, MonotonicClock& clock,
                           TransferStatusCallback statusCallback,
                           TransferProgressCallback progressCallback,
                           std::function<void()> whenQuiet, std::vector<FileIdentity> keepOut) {
    DiskFiles files(std::move(keepOut));
    YmodemEngine engine({
        .line = line,
        .clock = clock,
        .keyboard = keyboard(),
        .files = files,
        // A pause is a quiet line too: the window's last frame goes out before it.
        .pause =
            [&whenQuiet](int32_t milliseconds) {
                if (whenQuiet) {
                    whenQuiet();
                }
                pauseMilliseconds(milliseconds);
            },
        .status = std::move(statusCallback),
        .progress = std::move(progressCallback),
    });
    return engine.receiveBatch();
}

int16_t ComPort::receiveYmodem(TransferStatusCallback statusCallback,
                               TransferProgressCallback progressCallback,
                               std::function<void()> whenQuiet, std::vector<FileIdentity> keepOut) {
    YmodemPortLine line(*this, whenQuiet);
    // The clock of the port's own timed reads and writes: one time line for the whole receive.
    return receiveYmodemBatch(line, serialService().clock(), std::move(statusCallback),
                              std::move(progressCallback), std::move(whenQuiet),
                              std::move(keepOut));
}
