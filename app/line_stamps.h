#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/serial/serial_service.h"
#include "util/wall_time.h"

// The time stamps put before received lines, on the screen and in the log.

enum class StampFormat {
    time,    // 12:34:56.789
    iso,     // 2027-01-02T12:34:56.789
    elapsed, // seconds since the program started: 12.345
    delta,   // seconds since the stamp before: 0.250
};

// When bytes were received: the serial service's monotonic clock and the local date and time.
struct Arrival {
    int64_t milliseconds = 0;
    WallTime wall;
};

// When the bytes of one batch came off the device: the marks of its read, their local time
// counted back from the read's own (its Arrival, taken as the program read the batch). Without
// marks every byte has the read's time.
class BatchArrivals {
public:
    BatchArrivals(const Arrival& read, const std::vector<ReceiveMark>& marks)
        : read_(read), marks_(marks) {}

    // When the byte at offset came.
    Arrival at(size_t offset) const;
    // The offset of the first mark after offset, or SIZE_MAX.
    size_t nextMark(size_t offset) const;
    const Arrival& read() const { return read_; }

private:
    Arrival read_;
    const std::vector<ReceiveMark>& marks_;
};

// Writes stamps of one format, each followed by one blank. Each output (the screen, the log)
// has its own, so that its delta counts from its own stamp before.
class StampWriter {
public:
    static constexpr size_t longest = 32;

    StampWriter(StampFormat format, int64_t startMilliseconds)
        : format_(format), startMilliseconds_(startMilliseconds) {}

    // The stamp of a line that started at arrival, into text (longest bytes); its length.
    size_t write(const Arrival& arrival, char* text);

private:
    StampFormat format_;
    int64_t startMilliseconds_;
    // The first stamp's delta counts from the start.
    int64_t previousMilliseconds_ = -1;
};

// Where the lines of a byte stream start, the stream fed in pieces as it arrives: a line ends at
// CR LF, LF or CR, as the data screen moves for them. A stamp goes before the first byte of
// each line, also of an empty one; the LF of a CR LF belongs to the line it ends.
class LineStarts {
public:
    // Whether a line starts at byte; byte is then taken as seen.
    bool startsAt(uint8_t byte) {
        const bool starts = atLineStart_ && !(byte == '\n' && afterCr_);
        atLineStart_ = byte == '\r' || byte == '\n';
        afterCr_ = byte == '\r';
        return starts;
    }

    // The position of the next line start in bytes[from, count), or count; every byte before
    // it is taken as seen, the one at it too.
    size_t next(const uint8_t* bytes, size_t from, size_t count) {
        for (size_t i = from; i < count; ++i) {
            if (startsAt(bytes[i])) {
                return i;
            }
        }
        return count;
    }

    // Picks up the stream after lastByte (-1: before its first byte), for an output turned on
    // while the stream was not followed.
    void resumeAfter(int lastByte) {
        atLineStart_ = lastByte < 0 || lastByte == '\r' || lastByte == '\n';
        afterCr_ = lastByte == '\r';
    }

private:
    bool atLineStart_ = true;
    bool afterCr_ = false;
};
