#pragma once

// Lines of the YMODEM interop tool that stand between the engine and a real sender.

#include <cstdint>
#include <vector>

#include "serial/ymodem_line.h"

// The engine straight on a descriptor (a pseudo-terminal's master), without the serial service:
// what has arrived is read in one go into a buffer of its own.
class DescriptorLine : public YmodemLine {
public:
    explicit DescriptorLine(int descriptor) : fd_(descriptor), buffer_(65536) {}

    int readByte(int32_t timeoutMs) override;
    int32_t readWaiting(uint8_t* destination, int32_t count) override;
    int16_t write(const uint8_t* data, int16_t count, int16_t& taken) override;
    void discardInput() override;

private:
    // Reads what the descriptor has within the time-out into the empty buffer.
    bool fill(int timeoutMs);

    int fd_;
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    size_t end_ = 0;
};

// Makes the receive fall back to checksum blocks against a sender that would answer C at once:
// the first three C requests for the first data block never reach the sender, and the waits
// that follow each of them end at once, as the silence they would meet is certain.
class ChecksumForcingLine : public YmodemLine {
public:
    explicit ChecksumForcingLine(YmodemLine& line) : inner_(line) {}

    int readByte(int32_t timeoutMs) override {
        return swallowing_ ? -1 : inner_.readByte(timeoutMs);
    }
    int32_t readWaiting(uint8_t* destination, int32_t count) override {
        return swallowing_ ? 0 : inner_.readWaiting(destination, count);
    }
    int16_t write(const uint8_t* data, int16_t count, int16_t& taken) override;
    void discardInput() override { inner_.discardInput(); }

private:
    YmodemLine& inner_;
    bool headerAcknowledged_ = false;
    bool swallowing_ = false;
    int toSwallow_ = 3;
};
