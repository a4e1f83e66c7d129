#pragma once

#include <cstdint>

// A moment, or a length of time: a day number and the hundredths of a second since midnight,
// with its calendar breakdown computed at construction.
//
// Day 0 is 1 January of year 0 of a calendar in which every year divisible by 4 is a leap year
// (no century rule): 1 January 1980 is day 723195, 1 January 2000 is day 730500. No time zone
// and no daylight-saving rule is ever applied.
//
// A length of time is TimeStamp(hundredths, 0); the difference of two moments is a length whose
// day field counts the whole days in it.
class TimeStamp {
public:
    static constexpr int32_t hundredthsPerDay = 8640000;

    // The broken-down time of the block date: the date at the same place of the four-year cycle
    // in 1970 to 1973, as the C library's struct tm would hold it.
    struct Calendar {
        int16_t second = 0;
        int16_t minute = 0;
        int16_t hour = 0;
        int16_t dayOfMonth = 1;     // 1 to 31
        int16_t month = 0;          // 0 to 11
        int16_t yearsSince1900 = 0; // 70 to 73
        int16_t weekday = 0;        // of the block date, 0 = Sunday
        int16_t dayOfYear = 0;      // 0 to 365
        int16_t daylightSaving = 0; // always 0
    };

    // (0, 0): 1 January of year 0, midnight.
    TimeStamp() : TimeStamp(0, 0) {}
    // Normalised: timeOfDay ends in 0 .. 8639999, the whole days of it moved into day.
    TimeStamp(int32_t timeOfDay, int32_t day);
    // From a calendar date (month 1 to 12) and time. Out-of-range months, days, hours, minutes,
    // seconds and hundredths roll over into the next larger unit; years below 0 follow the
    // same every-fourth-year rule (-4 is a leap year, -1 to -3 are not).
    TimeStamp(int16_t year, int16_t month, int16_t dayOfMonth, int16_t hour, int16_t minute,
              int16_t second, int16_t hundredths);

    int32_t day() const { return dayNumber_; }
    int32_t timeOfDay() const { return hundredthsOfDay_; }
    int32_t blocks() const { return blockCount_; }
    const Calendar& calendar() const { return breakdown_; }

    // The calendar year (negative before year 0).
    int32_t year() const;
    int16_t month() const { return static_cast<int16_t>(breakdown_.month + 1); }
    int16_t dayOfMonth() const { return breakdown_.dayOfMonth; }
    int16_t hour() const { return breakdown_.hour; }
    int16_t minute() const { return breakdown_.minute; }
    int16_t second() const { return breakdown_.second; }
    int16_t hundredths() const { return static_cast<int16_t>(hundredthsOfDay_ % 100); }

    // "HH:MM:SS.hh" (11 characters), built in this stamp's own buffer: valid until the next
    // timeText on the same stamp or the stamp's end.
    const char* timeText() const;

    friend TimeStamp operator+(const TimeStamp& a, const TimeStamp& b);
    friend TimeStamp operator-(const TimeStamp& a, const TimeStamp& b);
    friend bool operator<(const TimeStamp& a, const TimeStamp& b);
    friend bool operator==(const TimeStamp& a, const TimeStamp& b);
    friend bool operator>=(const TimeStamp& a, const TimeStamp& b) { return !(a < b); }

private:
    struct Raw {};
    explicit TimeStamp(Raw) : dayNumber_(0), hundredthsOfDay_(0), blockCount_(0), text_() {}
    // Days and hundredths beyond the 32-bit ranges saturate instead of overflowing.
    static TimeStamp normalised(int64_t timeOfDay, int64_t day);
    void computeBreakdown();

    int32_t dayNumber_;
    int32_t hundredthsOfDay_;
    int32_t blockCount_;
    Calendar breakdown_;
    mutable char text_[40];
};
