/*
 * Turns arrival times into stamp text and works out when each byte of a batch arrived.
 * BatchArrivals gives the Arrival for an offset, and StampWriter formats it through small helpers
 * that write at a pointer and return the position after their last character. The text gets no
 * terminating zero, so the returned length is its only end.
 */
#include "app/line_stamps.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Collects digits from the last to the first, pads with zeros and copies them out reversed: 7 at
// width 3 gives 007. A value wider than width is written in full.
char* digits(char* out, int64_t value, int width) {
    if (value < 0) {
        value = 0;
    }
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 20);
    while (count < width) {
        reversed[count++] = '0';
    }
    while (count > 0) {
        *out++ = reversed[--count];
    }
    return out;
}

// Seconds with three decimals; a negative length (the clock cannot go back, but a test's may)
// is written as 0.
char* seconds(char* out, int64_t milliseconds) {
    if (milliseconds < 0) {
        milliseconds = 0;
    }
    // 12345 gives 12, a point and 345; 50 gives 0.050.
    out = digits(out, milliseconds / 1000, 1);
    *out++ = '.';
    return digits(out, milliseconds % 1000, 3);
}

char* timeOfDay(char* out, const WallTime& wall) {
    out = digits(out, wall.hour, 2);
    *out++ = ':';
    out = digits(out, wall.minute, 2);
    *out++ = ':';
    out = digits(out, wall.second, 2);
    *out++ = '.';
    return digits(out, wall.millisecond, 3);
}

} // namespace

size_t StampWriter::write(const Arrival& arrival, char* text) {
    char* out = text;
    switch (format_) {
    case StampFormat::time:
        out = timeOfDay(out, arrival.wall);
        break;
    case StampFormat::iso:
        out = digits(out, arrival.wall.year < 0 ? 0 : arrival.wall.year, 4);
        *out++ = '-';
        out = digits(out, arrival.wall.month, 2);
        *out++ = '-';
        out = digits(out, arrival.wall.dayOfMonth, 2);
        *out++ = 'T';
        out = timeOfDay(out, arrival.wall);
        break;
    case StampFormat::elapsed:
        out = seconds(out, arrival.milliseconds - startMilliseconds_);
        break;
    case StampFormat::delta: {
        const int64_t since =
            previousMilliseconds_ < 0 ? startMilliseconds_ : previousMilliseconds_;
        out = seconds(out, arrival.milliseconds - since);
        break;
    }
    }
    // Kept for every format, though only delta reads it.
    previousMilliseconds_ = arrival.milliseconds;
    *out++ = ' ';
    return static_cast<size_t>(out - text);
}

Arrival BatchArrivals::at(size_t offset) const {
    // Needs marks in rising offset order. With marks at 0 and 10, offset 9 takes the first and
    // offset 10 the second.
    auto after =
        std::upper_bound(marks_.begin(), marks_.end(), offset,
                         [](size_t value, const ReceiveMark& mark) { return value < mark.offset; });
    if (after == marks_.begin()) {
        return read_;
    }
    const int64_t milliseconds = std::prev(after)->milliseconds;
    // A mark at 990 in a batch read at 1000 shifts the local time by -10 ms.
    return {milliseconds, read_.wall.shiftedBy(milliseconds - read_.milliseconds)};
}

size_t BatchArrivals::nextMark(size_t offset) const {
    for (const ReceiveMark& mark : marks_) {
        if (mark.offset > offset) {
            return mark.offset;
        }
    }
    return SIZE_MAX;
}
