/*
 * Converts between calendar dates and a day number with hundredths of a second. Construction from
 * values, addition and subtraction end in normalised, which carries whole days out of the time,
 * saturates the day and has computeBreakdown fill in the calendar fields. The breakdown only
 * places the day in a four-year block, so year() combines it with the block number. Comparison
 * relies on the time of day being in range.
 */
#include "util/time_stamp.h"

#include <limits>

namespace {

constexpr int64_t daysPerBlock = 1461; // four years, one of them leap
// 1 January 1970 to 1 January 1972: day 0 of a block falls on the leap year of the 1970 block.
constexpr int64_t blockOffset = 730;
// 10000 years: negative days are shifted by this much before the block mapping.
constexpr int64_t negativeShift = 3652500;

constexpr int16_t daysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Plain division rounds towards zero; here -1 by 12 gives -1, and floorMod then gives 11.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t floorMod(int64_t a, int64_t b) {
    return a - b * floorDiv(a, b);
}

bool isLeapYear(int64_t year) {
    return floorMod(year, 4) == 0;
}

// Day number of 1 January of year: every year before it, with one more day for each leap year.
int64_t firstDayOfYear(int64_t year) {
    // For 1980 this is 722700 + 495 = 723195. The + 3 makes leap year 0 count from year 1 on.
    return 365 * year + floorDiv(year + 3, 4);
}

int32_t saturated(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

void putTwoDigits(char* out, int16_t value) {
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

} // namespace

TimeStamp::TimeStamp(int32_t timeOfDay, int32_t day) : TimeStamp(normalised(timeOfDay, day)) {}

TimeStamp::TimeStamp(int16_t year, int16_t month, int16_t dayOfMonth, int16_t hour, int16_t minute,
                     int16_t second, int16_t hundredths)
    : TimeStamp() {
    // Month 14 of 1999 has index 13, which gives year 2000 and month index 1, February.
    const int64_t monthIndex = int64_t{month} - 1;
    const int64_t fullYear = year + floorDiv(monthIndex, 12);
    const int64_t monthOfYear = floorMod(monthIndex, 12);
    // dayOfMonth is added unchecked, so 30 February 2000 gives day 730560, which is 1 March.
    const int64_t day = firstDayOfYear(fullYear) +
                        daysBeforeMonth[isLeapYear(fullYear) ? 1 : 0][monthOfYear] + dayOfMonth - 1;
    const int64_t timeOfDay = ((int64_t{hour} * 60 + minute) * 60 + second) * 100 + hundredths;
    *this = normalised(timeOfDay, day);
}

TimeStamp TimeStamp::normalised(int64_t timeOfDay, int64_t day) {
    // Floor division: a time before midnight moves into the day before, and an exact negative
    // multiple of a day gives time of day 0.
    day += floorDiv(timeOfDay, hundredthsPerDay);
    timeOfDay = floorMod(timeOfDay, hundredthsPerDay);
    // Raw is needed here: the default constructor itself runs through normalised and would recurse
    // without end.
    TimeStamp stamp{Raw{}};
    stamp.dayNumber_ = saturated(day);
    stamp.hundredthsOfDay_ = static_cast<int32_t>(timeOfDay);
    stamp.computeBreakdown();
    return stamp;
}

void TimeStamp::computeBreakdown() {
    // The shift is 2500 whole blocks, so the place in the cycle is kept; year() takes the 10000
    // years off again.
    const int64_t shiftedDay = dayNumber_ >= 0 ? int64_t{dayNumber_} : dayNumber_ + negativeShift;
    const int64_t block = floorDiv(shiftedDay + blockOffset, daysPerBlock);
    blockCount_ = static_cast<int32_t>(block);
    int64_t dayInBlock = shiftedDay + blockOffset - daysPerBlock * block; // 0 .. 1460

    // Must come before the loop below, which reduces dayInBlock to a day of the year.
    breakdown_.weekday = static_cast<int16_t>((dayInBlock + 4) % 7); // 1 January 1970: Thursday
    int16_t yearOfBlock = 0;
    while (true) {
        const int64_t yearLength = yearOfBlock == 2 ? 366 : 365; // 1972 is the leap year
        if (dayInBlock < yearLength) {
            break;
        }
        dayInBlock -= yearLength;
        ++yearOfBlock;
    }
    breakdown_.yearsSince1900 = static_cast<int16_t>(70 + yearOfBlock);
    breakdown_.dayOfYear = static_cast<int16_t>(dayInBlock);
    const int16_t(&monthStarts)[12] = daysBeforeMonth[yearOfBlock == 2 ? 1 : 0];
    // Searched from December down; monthStarts[0] is 0, so the search stops at January at the
    // latest. Day 59 is 29 February in the leap year and 1 March in the others.
    int16_t month = 11;
    while (monthStarts[month] > dayInBlock) {
        --month;
    }
    breakdown_.month = month;
    breakdown_.dayOfMonth = static_cast<int16_t>(dayInBlock - monthStarts[month] + 1);

    const int32_t seconds = hundredthsOfDay_ / 100;
    breakdown_.hour = static_cast<int16_t>(seconds / 3600);
    breakdown_.minute = static_cast<int16_t>(seconds / 60 % 60);
    breakdown_.second = static_cast<int16_t>(seconds % 60);
    breakdown_.daylightSaving = 0;
}

int32_t TimeStamp::year() const {
    // Day 0 falls in block 0 with yearsSince1900 = 72, hence the 72. Day -1 has block 2500 and 71:
    // 71 + 10000 - 10072 = -1.
    const int64_t shift = dayNumber_ >= 0 ? 72 : 10072;
    return saturated(breakdown_.yearsSince1900 + 4 * int64_t{blockCount_} - shift);
}

const char* TimeStamp::timeText() const {
    putTwoDigits(text_, hour());
    text_[2] = ':';
    putTwoDigits(text_ + 3, minute());
    text_[5] = ':';
    putTwoDigits(text_ + 6, second());
    text_[8] = '.';
    putTwoDigits(text_ + 9, hundredths());
    text_[11] = '\0';
    return text_;
}

TimeStamp operator+(const TimeStamp& a, const TimeStamp& b) {
    return TimeStamp::normalised(int64_t{a.hundredthsOfDay_} + b.hundredthsOfDay_,
                                 int64_t{a.dayNumber_} + b.dayNumber_);
}

TimeStamp operator-(const TimeStamp& a, const TimeStamp& b) {
    // A negative time borrows a day: day 10 at 01:00 minus day 9 at 23:00 gives -7920000 and 1
    // day, normalised to 720000 and 0 days, two hours.
    return TimeStamp::normalised(int64_t{a.hundredthsOfDay_} - b.hundredthsOfDay_,
                                 int64_t{a.dayNumber_} - b.dayNumber_);
}

bool operator<(const TimeStamp& a, const TimeStamp& b) {
    return a.dayNumber_ < b.dayNumber_ ||
           (a.dayNumber_ == b.dayNumber_ && a.hundredthsOfDay_ < b.hundredthsOfDay_);
}

bool operator==(const TimeStamp& a, const TimeStamp& b) {
    // The breakdown follows from these two fields and text_ is only working space, so neither is
    // compared.
    return a.dayNumber_ == b.dayNumber_ && a.hundredthsOfDay_ == b.hundredthsOfDay_;
}
