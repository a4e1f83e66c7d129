/*
 * Checks TimeStamp, a day number with a time of day in hundredths of a second, against worked
 * cases, its own round trips and the C library. In its calendar every fourth year is a leap year,
 * without exception for centuries, and day 0 is 1 January of year 0. Days therefore repeat in
 * blocks of 1461: the breakdown places a day in the block 1970 to 1973 and counts the blocks
 * apart. The helpers leap and daysInMonth state the same rule for the loops over dates, also below
 * year 0.
 */
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

#include "util/time_stamp.h"

namespace {

struct Moment {
    int32_t year;
    int16_t month;
    int16_t dayOfMonth;
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t hundredths;
};

void expectMoment(const TimeStamp& t, const Moment& m) {
    EXPECT_EQ(t.year(), m.year);
    EXPECT_EQ(t.month(), m.month);
    EXPECT_EQ(t.dayOfMonth(), m.dayOfMonth);
    EXPECT_EQ(t.hour(), m.hour);
    EXPECT_EQ(t.minute(), m.minute);
    EXPECT_EQ(t.second(), m.second);
    EXPECT_EQ(t.hundredths(), m.hundredths);
}

// There is no century rule, so 1900 and 2100 are leap years. Adding 4 keeps the remainder of a
// negative year from being negative: -1 gives 3 and -4 gives 0.
bool leap(int64_t year) {
    return ((year % 4) + 4) % 4 == 0;
}

// The month counts from 1 to 12; any other value would read outside the table.
int daysInMonth(int64_t year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : lengths[month - 1];
}

TEST(TimeStampNormalisation, Cases) {
    struct Case {
        int32_t timeOfDay;
        int32_t day;
        int32_t expectedTime;
        int32_t expectedDay;
    };
    // The time is brought into 0 to 8639999 and whole days are carried, rounding down: -8640001 on
    // day 5 is two days back plus 8639999, so day 3. INT32_MIN holds 248 whole days and 4763648
    // more, which gives day -249 and time 8640000 - 4763648 = 3876352.
    const Case cases[] = {
        {0, 0, 0, 0},
        {8640000, 0, 0, 1},
        {8639999, 0, 8639999, 0},
        {-1, 0, 8639999, -1},
        {-8640000, 5, 0, 4},
        {-8640001, 5, 8639999, 3},
        {17280000, 3, 0, 5},
        {17280001, 3, 1, 5},
        {200, 0, 200, 0},
        {INT32_MAX, 0, INT32_MAX % 8640000, INT32_MAX / 8640000},
        {INT32_MIN, 0, 8640000 - 2147483648LL % 8640000, -(2147483648LL / 8640000) - 1},
        {0, INT32_MAX, 0, INT32_MAX},
        {0, INT32_MIN, 0, INT32_MIN},
        {8640000, INT32_MAX, 0, INT32_MAX},  // saturates instead of overflowing
        {-1, INT32_MIN, 8639999, INT32_MIN}, // likewise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timeOfDay) + " on day " + std::to_string(c.day));
        const TimeStamp t(c.timeOfDay, c.day);
        EXPECT_EQ(t.timeOfDay(), c.expectedTime);
        EXPECT_EQ(t.day(), c.expectedDay);
    }
}

TEST(TimeStampBreakdown, KnownDays) {
    struct Case {
        int32_t timeOfDay;
        int32_t day;
        Moment expected;
    };
    // Day numbers follow from the block length: 1 January 2000 is 2000 / 4 * 1461 = 730500. 29
    // February 2100 exists and lies 59 days after 525 * 1461 = 767025. Year 0 has 366 days, so day
    // 366 opens year 1, while year -1 is a common year and starts at -365.
    const Case cases[] = {
        {0, 0, {0, 1, 1, 0, 0, 0, 0}},
        {8640000, 0, {0, 1, 2, 0, 0, 0, 0}},
        {-1, 0, {-1, 12, 31, 23, 59, 59, 99}},
        {0, 365, {0, 12, 31, 0, 0, 0, 0}},
        {0, 366, {1, 1, 1, 0, 0, 0, 0}},
        {0, 731, {2, 1, 1, 0, 0, 0, 0}},
        {0, 723195, {1980, 1, 1, 0, 0, 0, 0}},
        {0, 730500, {2000, 1, 1, 0, 0, 0, 0}},
        {0, 730559, {2000, 2, 29, 0, 0, 0, 0}},
        {0, 767084, {2100, 2, 29, 0, 0, 0, 0}},
        {4529678, 728839, {1995, 6, 15, 12, 34, 56, 78}},
        {0, -365, {-1, 1, 1, 0, 0, 0, 0}},
        {0, -1461, {-4, 1, 1, 0, 0, 0, 0}},
        {0, -1462, {-5, 12, 31, 0, 0, 0, 0}},
        {0, -3652500, {-10000, 1, 1, 0, 0, 0, 0}},
        {0, -3652501, {-10001, 12, 31, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day) + " time " + std::to_string(c.timeOfDay));
        expectMoment(TimeStamp(c.timeOfDay, c.day), c.expected);
    }
}

TEST(TimeStampBreakdown, BlockFieldsOfTheWorkedExample) {
    const TimeStamp t(4529678, 728839);
    // 728839 + 730 = 729569, which is 499 blocks of 1461 days and 530 days more. Day 530 after 1
    // January 1970 is 15 June 1971, and the year comes back as 71 - 72 + 4 * 499 = 1995. The month
    // in calendar() counts from 0, the one from month() counts from 1.
    EXPECT_EQ(t.blocks(), 499);
    EXPECT_EQ(t.calendar().yearsSince1900, 71);
    EXPECT_EQ(t.calendar().month, 5);
    EXPECT_EQ(t.calendar().dayOfMonth, 15);
    EXPECT_EQ(t.calendar().daylightSaving, 0);
    // 1971-06-15, the block date, was a Tuesday and the 166th day of its year.
    EXPECT_EQ(t.calendar().weekday, 2);
    EXPECT_EQ(t.calendar().dayOfYear, 165);
}

TEST(TimeStampBreakdown, DayZeroIsTheLeapYearOfTheBlock) {
    const TimeStamp t(0, 0);
    // A block begins with two common years, so day 0 is 730 days into its block, on 1 January
    // 1972.
    EXPECT_EQ(t.calendar().yearsSince1900, 72);
    EXPECT_EQ(t.blocks(), 0);
    const TimeStamp lastOfBlock(0, 1460);
    EXPECT_EQ(lastOfBlock.calendar().yearsSince1900, 71); // 31 December 1971 of the next block
    EXPECT_EQ(lastOfBlock.year(), 3);
    EXPECT_EQ(lastOfBlock.month(), 12);
    EXPECT_EQ(lastOfBlock.dayOfMonth(), 31);
}

TEST(TimeStampCalendar, FromADate) {
    struct Case {
        Moment date;
        int32_t day;
        int32_t timeOfDay;
    };
    // Month 0 is the December before, so month -11 of year 4 is January of year 3, day 366 + 365 +
    // 365 = 1096. In the last row the hours alone make 32767 * 360000 hundredths, more than 32
    // bits hold, so the sum needs 64 bits before it is split into days and time.
    const Case cases[] = {
        {{1995, 6, 15, 12, 34, 56, 78}, 728839, 4529678},
        {{0, 1, 1, 0, 0, 0, 0}, 0, 0},
        {{1980, 1, 1, 0, 0, 0, 0}, 723195, 0},
        {{2000, 1, 1, 0, 0, 0, 0}, 730500, 0},
        {{2000, 2, 29, 0, 0, 0, 0}, 730559, 0},
        {{2100, 2, 29, 0, 0, 0, 0}, 767084, 0},
        {{1994, 12, 31, 23, 59, 59, 99}, 728673, 8639999},
        // Out-of-range fields roll over into the next larger unit.
        {{1994, 13, 1, 0, 0, 0, 0}, 728674, 0},
        {{1995, 1, 0, 0, 0, 0, 0}, 728673, 0},
        {{1995, 0, 1, 0, 0, 0, 0}, 728674 - 31, 0},
        {{2000, 3, 0, 0, 0, 0, 0}, 730559, 0},
        {{1994, 12, 31, 24, 0, 0, 0}, 728674, 0},
        {{1995, 1, 1, 0, 0, 0, -1}, 728673, 8639999},
        {{1995, 1, 1, 0, 0, 60, 0}, 728674, 6000},
        {{1995, 1, 1, 0, 0, 0, 100}, 728674, 100},
        {{1995, 1, 1, -1, 0, 0, 0}, 728673, 8640000 - 360000},
        {{3, 13, 1, 0, 0, 0, 0}, 1461, 0},
        {{0, 25, 1, 0, 0, 0, 0}, 731, 0},
        {{4, -11, 1, 0, 0, 0, 0}, 1096, 0},
        // Below year 0: -1 to -3 are common years, -4 a leap year.
        {{-1, 1, 1, 0, 0, 0, 0}, -365, 0},
        {{-1, 12, 31, 0, 0, 0, 0}, -1, 0},
        {{-4, 1, 1, 0, 0, 0, 0}, -1461, 0},
        {{-4, 2, 29, 0, 0, 0, 0}, -1461 + 59, 0},
        {{-10000, 1, 1, 0, 0, 0, 0}, -3652500, 0},
        // The largest fields stay exact.
        {{32767, 1, 1, 0, 0, 0, 0}, 365 * 32767 + 8192, 0},
        {{2000, 1, 1, 32767, 32767, 32767, 32767},
         730500 + (32767LL * 360000 + 32767LL * 6000 + 32767LL * 100 + 32767) / 8640000,
         (32767LL * 360000 + 32767LL * 6000 + 32767LL * 100 + 32767) % 8640000},
    };
    for (const Case& c : cases) {
        const Moment& m = c.date;
        SCOPED_TRACE(std::to_string(m.year) + "-" + std::to_string(m.month) + "-" +
                     std::to_string(m.dayOfMonth) + " " + std::to_string(m.hour) + ":" +
                     std::to_string(m.minute) + ":" + std::to_string(m.second) + "." +
                     std::to_string(m.hundredths));
        const TimeStamp t(static_cast<int16_t>(m.year), m.month, m.dayOfMonth, m.hour, m.minute,
                          m.second, m.hundredths);
        EXPECT_EQ(t.day(), c.day);
        EXPECT_EQ(t.timeOfDay(), c.timeOfDay);
    }
}

// Every day from 1899 to 2101: built from its date, it is the day after the one before and
// breaks down into the same date again.
TEST(TimeStampCalendar, EveryDayFrom1899To2101RoundTrips) {
    int32_t expectedDay = TimeStamp(1899, 1, 1, 0, 0, 0, 0).day();
    // That is 365 days for each year from 0 to 1898 and one more for each of the 475 leap years
    // among them.
    EXPECT_EQ(expectedDay, 365 * 1899 + 475);
    int weekday = TimeStamp(0, expectedDay).calendar().weekday;
    for (int16_t year = 1899; year <= 2101; ++year) {
        for (int16_t month = 1; month <= 12; ++month) {
            for (int16_t day = 1; day <= daysInMonth(year, month); ++day) {
                const TimeStamp t(year, month, day, 12, 0, 0, 0);
                ASSERT_EQ(t.day(), expectedDay) << year << "-" << month << "-" << day;
                ASSERT_EQ(t.year(), year);
                ASSERT_EQ(t.month(), month);
                ASSERT_EQ(t.dayOfMonth(), day);
                ASSERT_EQ(t.hour(), 12);
                // The weekday is the block date's: it starts again on Thursday, 1 January 1970.
                const bool blockStart =
                    t.calendar().yearsSince1900 == 70 && t.calendar().dayOfYear == 0;
                // A block is 208 weeks and 5 days long, so the weekday cannot run on across its
                // edge: 31 December 1973 was a Monday, and the next block starts on a Thursday.
                ASSERT_EQ(t.calendar().weekday, blockStart ? 4 : weekday);
                weekday = t.calendar().weekday;
                ASSERT_GE(t.calendar().yearsSince1900, 70);
                ASSERT_LE(t.calendar().yearsSince1900, 73);
                ++expectedDay;
                weekday = (weekday + 1) % 7;
            }
        }
    }
    EXPECT_EQ(TimeStamp(1980, 1, 1, 0, 0, 0, 0).day(), 723195);
}

TEST(TimeStampCalendar, FarYearsRoundTrip) {
    const int16_t years[] = {0,    1,    2,    3,    4,    5,     99,     100,    400,   1000,
                             1582, 1970, 1972, 3000, 9999, 10000, 20000,  32764,  32767, -1,
                             -2,   -3,   -4,   -5,   -100, -9999, -10000, -20000, -32768};
    for (const int16_t year : years) {
        for (int16_t month = 1; month <= 12; ++month) {
            for (int16_t day = 1; day <= daysInMonth(year, month); ++day) {
                const TimeStamp t(year, month, day, 23, 59, 59, 99);
                ASSERT_EQ(t.year(), year) << year << "-" << month << "-" << day;
                ASSERT_EQ(t.month(), month) << year << "-" << month << "-" << day;
                ASSERT_EQ(t.dayOfMonth(), day) << year << "-" << month << "-" << day;
                // The day after the last of a month, such as 32 January, relies on the roll-over.
                // At the end of year 32767 the date falls in a year that a 16-bit argument cannot
                // name, but its day number must still be exact.
                const TimeStamp next(year, month, static_cast<int16_t>(day + 1), 0, 0, 0, 0);
                ASSERT_EQ(next.day(), t.day() + 1);
            }
        }
        SCOPED_TRACE(year);
        EXPECT_EQ(TimeStamp(static_cast<int16_t>(year), 12, 31, 0, 0, 0, 0).calendar().dayOfYear,
                  leap(year) ? 365 : 364);
    }
}

// Across the whole range of day numbers, a day's breakdown built back into a date gives the day.
TEST(TimeStampCalendar, DayNumbersRoundTripThroughTheirDates) {
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Years -32768 to 32767 (the dates a 16-bit year can name).
        const int32_t day = static_cast<int32_t>(seed % 23936000u) - 11968000;
        const TimeStamp t(static_cast<int32_t>(seed % 8640000u), day);
        ASSERT_GE(t.year(), -32768) << day;
        ASSERT_LE(t.year(), 32767) << day;
        const TimeStamp back(static_cast<int16_t>(t.year()), t.month(), t.dayOfMonth(), t.hour(),
                             t.minute(), t.second(), t.hundredths());
        ASSERT_EQ(back.day(), t.day());
        ASSERT_EQ(back.timeOfDay(), t.timeOfDay());
    }
}

TEST(TimeStampArithmetic, Cases) {
    const TimeStamp lastMoment(1994, 12, 31, 23, 59, 59, 99);
    const TimeStamp deadline = lastMoment + TimeStamp(2, 0);
    expectMoment(deadline, {1995, 1, 1, 0, 0, 0, 1});

    // 100 - 8639900 is -8639800, so one of the 10 - 9 days is borrowed: 0 days and 8640000 -
    // 8639800 = 200 remain.
    const TimeStamp difference = TimeStamp(100, 10) - TimeStamp(8639900, 9);
    EXPECT_EQ(difference.day(), 0);
    EXPECT_EQ(difference.timeOfDay(), 200);

    // A negative length carries its sign in the day alone, and the time stays in 0 to 8639999: one
    // day and 100 hundredths back is day -2 plus 8639900.
    const TimeStamp backwards = TimeStamp(0, 9) - TimeStamp(100, 10);
    EXPECT_EQ(backwards.day(), -2);
    EXPECT_EQ(backwards.timeOfDay(), 8640000 - 100);

    const TimeStamp days = TimeStamp(5, 20) - TimeStamp(5, 17);
    EXPECT_EQ(days.day(), 3);
    EXPECT_EQ(days.timeOfDay(), 0);
}

TEST(TimeStampArithmetic, AddingThenSubtractingGivesTheStampBack) {
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed;
    };
    for (int i = 0; i < 20000; ++i) {
        const TimeStamp a(static_cast<int32_t>(next() % 8640000u),
                          static_cast<int32_t>(next() % 2000000u) - 1000000);
        // Halving limits the time to about 124 days either way. It is often negative or longer
        // than a day, so the constructor has to normalise it before the sum is made.
        const TimeStamp b(static_cast<int32_t>(next()) / 2,
                          static_cast<int32_t>(next() % 20000u) - 10000);
        const TimeStamp sum = a + b;
        ASSERT_TRUE(sum - b == a) << a.day() << " " << a.timeOfDay() << " / " << b.day() << " "
                                  << b.timeOfDay();
        ASSERT_TRUE((a - b) + b == a);
        ASSERT_GE(sum.timeOfDay(), 0);
        ASSERT_LT(sum.timeOfDay(), TimeStamp::hundredthsPerDay);
        ASSERT_TRUE(a - a == TimeStamp(0, 0));
        // The sum is later than a exactly when b is not a negative or zero length, so both
        // comparisons must give the same answer.
        ASSERT_EQ(a < sum, TimeStamp(0, 0) < b);
    }
}

TEST(TimeStampComparison, Cases) {
    struct Case {
        TimeStamp a;
        TimeStamp b;
        bool less;
        bool equal;
    };
    // The day decides first, and the time counts only between equal days, so the last hundredth of
    // day 4 comes before the start of day 5. Normalised values are compared, which makes 8640000
    // on day 0 equal to 0 on day 1.
    const Case cases[] = {
        {TimeStamp(0, 5), TimeStamp(8639999, 4), false, false},
        {TimeStamp(8639999, 4), TimeStamp(0, 5), true, false},
        {TimeStamp(7, 3), TimeStamp(7, 3), false, true},
        {TimeStamp(6, 3), TimeStamp(7, 3), true, false},
        {TimeStamp(8, 3), TimeStamp(7, 3), false, false},
        {TimeStamp(0, -1), TimeStamp(0, 0), true, false},
        {TimeStamp(8640000, 0), TimeStamp(0, 1), false, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a >= c.b, !c.less);
    }
}

TEST(TimeStampComparison, ElapsedTimeEqualToTheLengthCountsAsReached) {
    const TimeStamp last(4529678, 728839);
    const TimeStamp quiet(2, 0);
    EXPECT_FALSE(last + TimeStamp(1, 0) - last >= quiet);
    EXPECT_TRUE(last + TimeStamp(2, 0) - last >= quiet);
    EXPECT_TRUE(last + TimeStamp(3, 0) - last >= quiet);
    // A moment a day later is a length of one whole day, also when the time of day is smaller.
    EXPECT_TRUE(TimeStamp(0, 728840) - last >= quiet);
}

TEST(TimeStampText, Cases) {
    struct Case {
        TimeStamp stamp;
        const char* text;
    };
    const Case cases[] = {
        {TimeStamp(0, 0), "00:00:00.00"},
        {TimeStamp(1995, 6, 15, 12, 34, 56, 78), "12:34:56.78"},
        {TimeStamp(2000, 1, 1, 9, 5, 3, 7), "09:05:03.07"},
        {TimeStamp(-1, 0), "23:59:59.99"},
        {TimeStamp(100, 0), "00:00:01.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* text = c.stamp.timeText();
        EXPECT_STREQ(text, c.text);
        // Hours, minutes, seconds and hundredths have two digits each, with leading zeros, and
        // three separators make 11 characters. The date does not appear.
        EXPECT_EQ(strlen(text), 11u);
    }
}

TEST(TimeStampText, BuiltInTheStampsOwnBuffer) {
    const TimeStamp a(4529678, 728839);
    const TimeStamp b(0, 0);
    // Both pointers are held at once, because a buffer shared by all stamps would let this call
    // overwrite the text of a.
    const char* textA = a.timeText();
    const char* textB = b.timeText();
    EXPECT_NE(textA, textB);
    EXPECT_EQ(a.timeText(), textA);
    EXPECT_STREQ(textA, "12:34:56.78");
    TimeStamp copy = a;
    EXPECT_STREQ(copy.timeText(), "12:34:56.78");
    copy = b;
    EXPECT_STREQ(copy.timeText(), "00:00:00.00");
    EXPECT_STREQ(textA, "12:34:56.78");
}

} // namespace

namespace {

// The block mapping leaves the month and day arithmetic to the C library's UTC breakdown; the
// arithmetic here has to give the same fields for every day of the block.
TEST(TimeStampBreakdown, AgreesWithTheCLibraryForEveryDayOfTheBlock) {
    for (int32_t dayInBlock = 0; dayInBlock < 1461; ++dayInBlock) {
        // The factor spreads the times over the day. The product reaches 1460 * 7919 = 11561740,
        // more than one day, so the remainder keeps the stamp from moving to the next day.
        const int32_t timeOfDay = (dayInBlock * 7919) % TimeStamp::hundredthsPerDay;
        // Day 0 is the first day of the block's leap year, 730 days into the block.
        const TimeStamp t(timeOfDay, dayInBlock - 730 + 1461 * 100);
        // The block starts on 1 January 1970, so the day in the block is also the day count of the
        // C library's clock. That clock runs in whole seconds, and the hundredths are dropped.
        const time_t seconds = static_cast<time_t>(dayInBlock) * 86400 + timeOfDay / 100;
        struct tm expected {};
        ASSERT_NE(gmtime_r(&seconds, &expected), nullptr);
        const TimeStamp::Calendar& c = t.calendar();
        SCOPED_TRACE(dayInBlock);
        ASSERT_EQ(c.second, expected.tm_sec);
        ASSERT_EQ(c.minute, expected.tm_min);
        ASSERT_EQ(c.hour, expected.tm_hour);
        ASSERT_EQ(c.dayOfMonth, expected.tm_mday);
        ASSERT_EQ(c.month, expected.tm_mon);
        ASSERT_EQ(c.yearsSince1900, expected.tm_year);
        ASSERT_EQ(c.weekday, expected.tm_wday);
        ASSERT_EQ(c.dayOfYear, expected.tm_yday);
        ASSERT_EQ(c.daylightSaving, 0);
        ASSERT_EQ(t.blocks(), 100);
    }
}

// Construction from a date through the C library, as the block rule describes it: the block
// year at the same place of the leap-year cycle, converted to days by timegm.
int64_t dayThroughTheCLibrary(int year, int month, int dayOfMonth) {
    // From year 0 on this equals year / 4: 1995 gives 728673 / 1461 = 498. The division rounds
    // towards zero, so the result holds only for years that are not negative.
    const int blocks = (365 * year + year / 4) / 1461;
    struct tm date {};
    // 1995 - 4 * 498 + 72 is 75, so 1995 becomes 1975, the third year after the leap year 1972.
    // timegm carries a month or day outside its range into the next unit.
    date.tm_year = year - 4 * blocks + 72;
    date.tm_mon = month - 1;
    date.tm_mday = dayOfMonth;
    const time_t seconds = timegm(&date);
    // Day 0 stands for 1 January 1972, which is 730 days after the start of 1970.
    return static_cast<int64_t>(seconds) / 86400 + 1461LL * blocks - 730;
}

TEST(TimeStampCalendar, AgreesWithTheCLibraryIncludingOutOfRangeFields) {
    // Steps of 7 give the remainders 0, 3, 2 and 1 by 4 in turn, so leap years and all three kinds
    // of common year come up.
    for (int16_t year = 0; year <= 3000; year = static_cast<int16_t>(year + 7)) {
        for (int16_t month = 0; month <= 14; ++month) {
            for (int16_t day = -1; day <= 33; ++day) {
                const TimeStamp t(year, month, day, 0, 0, 0, 0);
                ASSERT_EQ(t.day(), dayThroughTheCLibrary(year, month, day))
                    << year << "-" << month << "-" << day;
            }
        }
    }
}

} // namespace
