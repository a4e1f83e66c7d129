#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the YMODEM engine is given to work with. It does no I/O of its own, so a scripted line,
// a fake clock and an in-memory file sink can drive it through every fault.

// The serial line to the sender.
class YmodemLine {
public:
    // write's result when the line could not take every byte yet (transmit queue full,
    // handshake lines not ready): worth trying the rest again.
    static constexpr int16_t busy = 1;

    virtual ~YmodemLine() = default;
    // The next byte (0 to 255), waiting at most timeoutMs; negative when none came in time.
    virtual int readByte(int32_t timeoutMs) = 0;
    // Takes up to count of the bytes already waiting, without waiting: how many were taken.
    virtual int32_t readWaiting(uint8_t* buffer, int32_t count) = 0;
    // 0 when all count bytes were taken; busy when only the first `taken` were; any other
    // (negative) value is the line's error code.
    virtual int16_t write(const uint8_t* data, int16_t count, int16_t& taken) = 0;
    // Throws away every byte waiting.
    virtual void discardInput() = 0;
};

// Where received files go: one open file at a time.
class YmodemFileSink {
public:
    virtual ~YmodemFileSink() = default;
    // Creates the file under this name, replacing any file of that name; false when it cannot.
    virtual bool create(const std::string& name) = 0;
    // false when the bytes could not all be written.
    virtual bool write(const uint8_t* data, size_t count) = 0;
    // Closes the file, first dating it (seconds since 1970) when a time is given; false when
    // the last of its bytes could not be written.
    virtual bool close(std::optional<uint32_t> modificationTime) = 0;
};
