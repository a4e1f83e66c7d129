/*
 * Reads the machine's real clock, through Clock and directly through localSystemTime, and checks
 * that the values lie in their ranges. The exact time cannot be known here, so only bounds are
 * tested.
 */
#include <gtest/gtest.h>

#include "platform/time/system_time.h"
#include "util/clock.h"

namespace {

TEST(ClockNow, TheMachinesClockGivesAPlausibleMoment) {
    Clock clock(localSystemTime());
    const TimeStamp first = clock.now();
    const TimeStamp second = clock.now();
    EXPECT_GE(first.year(), 2000);
    EXPECT_TRUE(second >= first || first - second < TimeStamp(360000, 0)); // a clock step back
}

TEST(LocalSystemTime, ReadsAPlausibleLocalDateAndTime) {
    SystemTimeService& system = localSystemTime();
    const SystemDate date = system.readDate();
    const SystemTimeOfDay time = system.readTime();
    EXPECT_GE(date.year, 2000);
    EXPECT_GE(date.month, 1);
    EXPECT_LE(date.month, 12);
    EXPECT_GE(date.dayOfMonth, 1);
    EXPECT_LE(date.dayOfMonth, 31);
    EXPECT_GE(time.hour, 0);
    EXPECT_LE(time.hour, 23);
    EXPECT_GE(time.minute, 0);
    EXPECT_LE(time.minute, 59);
    EXPECT_GE(time.second, 0);
    // A leap second is counted as 60, so the upper bound is one more than for minutes.
    EXPECT_LE(time.second, 60);
    EXPECT_GE(time.hundredths, 0);
    EXPECT_LE(time.hundredths, 99);
}

} // namespace
