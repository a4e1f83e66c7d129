/*
 * Checks how Clock puts a time stamp together from separate date and time reads, and in which
 * order it sets them. ScriptedSystemTime answers from prepared queues and logs the calls, so a
 * midnight between two reads can be staged and the exact sequence compared. The last tests cover
 * the TimeSource base class and the fake clock that other tests can move by hand.
 */
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/unit/support/fake_time_source.h"
#include "util/clock.h"

namespace {

// Answers the reads from queues, and records every call.
class ScriptedSystemTime : public SystemTimeService {
public:
    // A queue needs at least one entry before its read is called, since front() on an empty deque
    // is undefined.
    std::deque<SystemDate> dates;
    std::deque<SystemTimeOfDay> times;
    std::vector<std::string> calls;
    // Makes both setters report failure; the calls are still logged.
    bool refuse = false;

    SystemDate readDate() override {
        calls.push_back("readDate");
        SystemDate date = dates.front();
        // The last entry stays in the queue and answers further reads, so a test with an
        // unchanging date needs to give it once.
        if (dates.size() > 1) {
            dates.pop_front();
        }
        return date;
    }
    SystemTimeOfDay readTime() override {
        calls.push_back("readTime");
        SystemTimeOfDay time = times.front();
        if (times.size() > 1) {
            times.pop_front();
        }
        return time;
    }
    bool setDate(const SystemDate& d) override {
        calls.push_back("setDate " + std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                        std::to_string(d.dayOfMonth));
        return !refuse;
    }
    bool setTime(const SystemTimeOfDay& t) override {
        calls.push_back("setTime " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
                        std::to_string(t.second) + "." + std::to_string(t.hundredths));
        return !refuse;
    }
};

TEST(ClockNow, ReadsDateTimeDate) {
    ScriptedSystemTime system;
    system.dates = {{1995, 6, 15}};
    system.times = {{12, 34, 56, 78}};
    Clock clock(system);
    const TimeStamp now = clock.now();
    EXPECT_EQ(now.day(), 728839);
    // Hundredths of a second since midnight: 12:34:56 is 45296 seconds, times 100 plus 78 gives
    // 4529678.
    EXPECT_EQ(now.timeOfDay(), 4529678);
    EXPECT_EQ(system.calls, (std::vector<std::string>{"readDate", "readTime", "readDate"}));
}

// The day of the month goes from 31 to 1 between the two date reads, so the first time is dropped
// and read again. Pairing 1 January with 23:59:59.99 would give a stamp almost a day too late.
TEST(ClockNow, AcrossMidnightTakesTheNewDateWithATimeReadAfterIt) {
    ScriptedSystemTime system;
    system.dates = {{1994, 12, 31}, {1995, 1, 1}};
    system.times = {{23, 59, 59, 99}, {0, 0, 0, 2}};
    Clock clock(system);
    const TimeStamp now = clock.now();
    EXPECT_EQ(system.calls,
              (std::vector<std::string>{"readDate", "readTime", "readDate", "readTime"}));
    EXPECT_EQ(now.year(), 1995);
    EXPECT_EQ(now.month(), 1);
    EXPECT_EQ(now.dayOfMonth(), 1);
    EXPECT_STREQ(now.timeText(), "00:00:00.02");
}

// Both dates have day 5, so the time is not read again. The result takes the second date, month 2,
// with the first time, hour 10; a second time read would have given 11.
TEST(ClockNow, ChangeOfMonthOnlyIsNotAChangeOfDay) {
    // Only the day of the month is compared between the two reads.
    ScriptedSystemTime system;
    system.dates = {{1995, 1, 5}, {1995, 2, 5}};
    system.times = {{10, 0, 0, 0}, {11, 0, 0, 0}};
    Clock clock(system);
    const TimeStamp now = clock.now();
    EXPECT_EQ(system.calls, (std::vector<std::string>{"readDate", "readTime", "readDate"}));
    EXPECT_EQ(now.month(), 2);
    EXPECT_EQ(now.hour(), 10);
}

// The first call sets the hour to 0 and keeps the minutes and smaller parts. With the clock just
// after midnight, the date cannot roll over between setting the date and setting the real time.
TEST(ClockSet, MidnightFirstThenDateThenTime) {
    ScriptedSystemTime system;
    system.refuse = true; // refusals change nothing
    Clock clock(system);
    clock.set(TimeStamp(1995, 6, 15, 12, 34, 56, 78));
    EXPECT_EQ(system.calls, (std::vector<std::string>{"setTime 0:34:56.78", "setDate 1995-6-15",
                                                      "setTime 12:34:56.78"}));
}

// The stamp passed to set is dropped, and now() still answers with TimeStamp(0, 0).
TEST(TimeSourceBase, GivesTheStartOfTheCalendarAndSetsNothing) {
    TimeSource source;
    source.set(TimeStamp(5, 5));
    EXPECT_TRUE(source.now() == TimeStamp(0, 0));
}

// The step is in hundredths: 23:59:59.99 plus 2 is 00:00:00.01 on the next day, which carries into
// 1995. A negative step goes back across the same midnight.
TEST(FakeTimeSource, AdvancesOnlyWhenTold) {
    FakeTimeSource fake(TimeStamp(1994, 12, 31, 23, 59, 59, 99));
    TimeSource& source = fake;
    const TimeStamp start = source.now();
    EXPECT_TRUE(source.now() == start);
    fake.advance(2);
    EXPECT_STREQ(source.now().timeText(), "00:00:00.01");
    EXPECT_EQ(source.now().year(), 1995);
    fake.advance(-2);
    EXPECT_TRUE(source.now() == start);
    source.set(TimeStamp(0, 0));
    EXPECT_TRUE(fake.current == TimeStamp(0, 0));
}

} // namespace
