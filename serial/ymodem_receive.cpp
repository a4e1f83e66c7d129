// The YMODEM engine run on a real port: the port's timed reads and writes, the program's clock
// and keyboard, and files in the current directory.

#include <algorithm>
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/pause.h"
#include "platform/received_file.h"
#include "serial/serial_port.h"
#include "serial/ymodem_engine.h"
#include "util/clock.h"

namespace {

// How long one try of a write may wait for room: the engine checks for an abort between tries,
// so this keeps Escape quick without spinning on a full transmit queue.
constexpr int32_t writeTryMs = 50;

class PortLine : public YmodemLine {
public:
    explicit PortLine(ComPort& serialPort) : port(serialPort) {}

    int readByte(int32_t timeoutMs) override { return port.readChar(timeoutMs); }

    int32_t readWaiting(uint8_t* buffer, int32_t count) override {
        return port.read(buffer, static_cast<uint16_t>(std::min<int32_t>(count, UINT16_MAX)), 0);
    }

    // Byte by byte, so that the service's own code comes back and the bytes taken are known:
    // the engine writes single control bytes and one 20-byte cancel sequence.
    int16_t write(const uint8_t* data, int16_t count, int16_t& taken) override {
        for (taken = 0; taken < count; ++taken) {
            int16_t result = port.writeChar(data[taken], writeTryMs);
            if (result != serialSuccess) {
                return serialBusy(result) ? busy : result;
            }
        }
        return 0;
    }

    void discardInput() override { port.flushInput(); }

private:
    ComPort& port;
};

class DiskFiles : public YmodemFileSink {
public:
    bool create(const std::string& name) override { return file.create(name); }
    bool write(const uint8_t* data, size_t count) override { return file.write(data, count); }
    void close(std::optional<uint32_t> modificationTime) override {
        if (modificationTime) {
            file.setModificationTime(*modificationTime);
        }
        file.close();
    }

private:
    ReceivedFile file;
};

} // namespace

int16_t ComPort::receiveYmodem(TransferStatusCallback statusCallback,
                               TransferProgressCallback progressCallback) {
    PortLine line(*this);
    Clock clock;
    DiskFiles files;
    YmodemEngine engine({
        .line = line,
        .clock = clock,
        .keyboard = keyboard(),
        .files = files,
        .pause = pauseMilliseconds,
        .status = std::move(statusCallback),
        .progress = std::move(progressCallback),
    });
    return engine.receiveBatch();
}
