#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serial/ymodem_check.h"
#include "serial/ymodem_line.h"
#include "tests/unit/support/fake_monotonic_clock.h"

using Bytes = std::vector<uint8_t>;

namespace ymodem_bytes {
constexpr uint8_t soh = 0x01, stx = 0x02, eot = 0x04, ack = 0x06, bs = 0x08, nak = 0x15, can = 0x18,
                  crcRequest = 'C';
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes of a text that may hold NULs: bytesOf("name\0" "12 34", 8).
inline Bytes bytesOf(const char* text, size_t count) {
    return Bytes(text, text + count);
}
inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

enum class Check { crc, checksum };

// One block as a sender puts it on the line; the data is padded with 0x1A to the block size.
inline Bytes ymodemBlock(uint8_t number, Bytes data, size_t size = 128, Check check = Check::crc) {
    data.resize(size, 0x1A);
    // Reserved up front: growing a three-byte vector by insert() trips a false
    // -Warray-bounds in GCC 12 at -O2.
    Bytes block;
    block.reserve(3 + size + 2);
    block.push_back(size == 128 ? ymodem_bytes::soh : ymodem_bytes::stx);
    block.push_back(number);
    block.push_back(static_cast<uint8_t>(255 - number));
    block.insert(block.end(), data.begin(), data.end());
    if (check == Check::crc) {
        uint16_t crc = ymodemCrc16(data.data(), data.size());
        block.push_back(static_cast<uint8_t>(crc >> 8));
        block.push_back(static_cast<uint8_t>(crc & 0xFF));
    } else {
        block.push_back(ymodemChecksum(data.data(), data.size()));
    }
    return block;
}

// Block 0 with the name, a NUL and the fields (which may be empty), zero-filled; a 1024-byte
// block when they do not fit in 128.
inline Bytes ymodemHeader(const std::string& name, const std::string& fields) {
    Bytes payload = bytesOf(name);
    payload.push_back(0);
    payload = payload + bytesOf(fields);
    const size_t size = payload.size() < 128 ? 128 : 1024;
    payload.resize(size, 0);
    return ymodemBlock(0, payload, size);
}

inline Bytes ymodemEndOfBatch() {
    return ymodemBlock(0, Bytes(128, 0));
}

// The messages of a receive whose line never takes a byte: the C's 30 s count-down, then the
// 60 s one of the block that follows, each ending in its time-out.
inline std::vector<std::string> sendTimeoutMessages() {
    std::vector<std::string> expected;
    for (int left = 25; left >= 0; left -= 5) {
        expected.push_back(std::to_string(left) + " sec left to WriteChar");
    }
    expected.push_back("Timeout error sending buffer");
    for (int left = 55; left >= 0; left -= 5) {
        expected.push_back(std::to_string(left) + " sec to complete WriteBuffer");
    }
    expected.push_back("Timeout error sending buffer");
    return expected;
}

// Bytes 0, 1, 2 ... of a file.
inline Bytes countingBytes(size_t count) {
    Bytes data(count);
    for (size_t i = 0; i < count; ++i) {
        data[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    return data;
}

// A sender played from a script. Each write the receiver completes releases the next scripted
// answer onto the line (an empty answer is silence), which is how a real sender waits for the
// receiver's C, NAK or ACK. Waiting for a byte that is not there moves the fake clock on by the
// whole time-out, so minutes of silence pass in no time.
class ScriptedLine : public YmodemLine {
public:
    explicit ScriptedLine(FakeMonotonicClock& monotonic) : clock(&monotonic) {}

    void arrive(const Bytes& bytes) { waiting.insert(waiting.end(), bytes.begin(), bytes.end()); }
    void answer(const Bytes& bytes) { answers.push_back(bytes); }
    void answerSilence(int times = 1) {
        for (int i = 0; i < times; ++i) {
            answers.emplace_back();
        }
    }

    // The next write releases bytes that come only afterMs later, as from a receiver that
    // waits that long before it asks again.
    void answerAfter(int32_t afterMs, const Bytes& bytes) {
        answers.push_back(bytes);
        lateAnswers[answers.size() - 1 + released] = afterMs;
    }

    int readByte(int32_t timeoutMs) override {
        ++byteReads;
        if (flooding()) {
            clock->advance(1);
            return floodByte;
        }
        if (waiting.empty() && !late.empty() && lateAt <= clock->milliseconds() + timeoutMs) {
            clock->advance(std::max<int64_t>(0, lateAt - clock->milliseconds()));
            arrive(late);
            late.clear();
        }
        if (!waiting.empty()) {
            uint8_t byte = waiting.front();
            waiting.pop_front();
            return byte;
        }
        clock->advance(timeoutMs);
        return -1;
    }

    int32_t readWaiting(uint8_t* buffer, int32_t count) override {
        if (flooding()) {
            std::fill(buffer, buffer + count, floodByte);
            clock->advance(count);
            return count;
        }
        if (!late.empty() && lateAt <= clock->milliseconds()) {
            arrive(late);
            late.clear();
        }
        int32_t taken = 0;
        while (taken < count && !waiting.empty()) {
            buffer[taken++] = waiting.front();
            waiting.pop_front();
        }
        return taken;
    }

    int16_t write(const uint8_t* data, int16_t count, int16_t& taken) override {
        taken = 0;
        if (busyTries > 0) {
            --busyTries;
            clock->advance(100);
            return busy;
        }
        if (failWith != 0) {
            return failWith;
        }
        taken = count;
        writes.emplace_back(data, data + count);
        written.insert(written.end(), data, data + count);
        if (!answers.empty()) {
            auto delay = lateAnswers.find(released++);
            if (delay == lateAnswers.end()) {
                arrive(answers.front());
            } else {
                late = answers.front();
                lateAt = clock->milliseconds() + delay->second;
            }
            answers.pop_front();
        }
        return 0;
    }

    bool flooding() const {
        return floodAfterWrites >= 0 && writes.size() >= static_cast<size_t>(floodAfterWrites);
    }

    void discardInput() override {
        discarded += waiting.size();
        waiting.clear();
    }

    FakeMonotonicClock* clock;
    std::deque<uint8_t> waiting;
    std::deque<Bytes> answers;
    // Of the answers by their place in the script: how long after its write each late one comes.
    std::map<size_t, int32_t> lateAnswers;
    size_t released = 0;
    Bytes late;
    int64_t lateAt = 0;
    // Writes from now on: this many report busy (each try costing 100 ms), then failWith, when
    // set, is returned for good.
    int busyTries = 0;
    int16_t failWith = 0;

    // From this many writes on, the sender floods the line with floodByte without end, a
    // millisecond a byte; -1: never.
    int floodAfterWrites = -1;
    uint8_t floodByte = 0x55;

    Bytes written;
    std::vector<Bytes> writes;
    size_t discarded = 0;
    int byteReads = 0;
};

// Received files kept in memory.
class MemoryFiles : public YmodemFileSink {
public:
    struct File {
        Bytes content;
        std::optional<uint32_t> modificationTime;
        bool closed = false;
    };

    bool create(const std::string& name) override {
        created.push_back(name);
        if (name == refusedName) {
            return false;
        }
        files[name] = File{};
        current_ = &files[name];
        return true;
    }
    bool write(const uint8_t* data, size_t count) override {
        if (writeFailsAfter && current_->content.size() + count > *writeFailsAfter) {
            return false;
        }
        current_->content.insert(current_->content.end(), data, data + count);
        return true;
    }
    bool close(std::optional<uint32_t> modificationTime) override {
        current_->modificationTime = modificationTime;
        current_->closed = true;
        current_ = nullptr;
        return !closeFails;
    }

    std::map<std::string, File> files;
    std::vector<std::string> created;
    std::string refusedName;
    std::optional<size_t> writeFailsAfter;
    // The bytes still on their way to the disk cannot be written when the file is closed.
    bool closeFails = false;

private:
    File* current_ = nullptr;
};
