#pragma once

#include <cstdint>

// The local date and time to the millisecond, for what stamps received data and names log
// files by it. Like the rest of the program's dates it carries no time zone.
struct WallTime {
    int16_t year = 0;
    int16_t month = 1; // 1 to 12
    int16_t dayOfMonth = 1;
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;
    int16_t millisecond = 0;

    bool sameDay(const WallTime& other) const {
        return year == other.year && month == other.month && dayOfMonth == other.dayOfMonth;
    }
    // The time that many milliseconds later (earlier when negative), across days, months and
    // years as the calendar has them.
    WallTime shiftedBy(int64_t milliseconds) const;
};

// The machine's is platform's localWallClock(); tests give their own.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallTime now() = 0;
};
