/*
 * Checks how the time stamps of log lines are written and how a received byte gets its time. A
 * writer turns an arrival, given as monotonic milliseconds and a wall time, into text in one of
 * four formats. A batch of received bytes works out each byte's arrival from the time of the read
 * and from marks that tie offsets to times. Fixed times are passed in, so no result depends on the
 * real clock.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/line_stamps.h"

namespace {

std::string stamp(StampWriter& writer, int64_t milliseconds, const WallTime& wall) {
    // The writer returns the length of the stamp, so the string is built from that and needs no
    // terminating zero. The buffer must hold StampWriter::longest characters.
    char text[StampWriter::longest];
    return std::string(text, writer.write({milliseconds, wall}, text));
}

TEST(StampWriterTest, EachFormatAgainstAFixedClock) {
    struct Case {
        StampFormat format;
        std::vector<int64_t> arrivals; // on the monotonic clock; the run started at 1000
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {StampFormat::time, {1000}, {"12:34:56.789 "}},
        {StampFormat::iso, {1000}, {"2027-01-02T12:34:56.789 "}},
        {StampFormat::elapsed, {1000, 13345, 3601000}, {"0.000 ", "12.345 ", "3600.000 "}},
        {StampFormat::delta, {1250, 1500, 1500, 2505}, {"0.250 ", "0.250 ", "0.000 ", "1.005 "}},
    };
    const WallTime wall{2027, 1, 2, 12, 34, 56, 789};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.front());
        // One writer serves the whole case, because delta measures from the previous stamp. Its
        // first one counts from the start, 1250 - 1000 = 0.250, and the last is 2505 - 1500 =
        // 1.005. Elapsed stays in seconds past the hour: 3601000 - 1000 gives 3600.000.
        StampWriter writer(c.format, 1000);
        for (size_t i = 0; i < c.arrivals.size(); ++i) {
            EXPECT_EQ(stamp(writer, c.arrivals[i], wall), c.expected[i]);
        }
    }
}

TEST(StampWriterTest, FieldsArePaddedAndNothingIsNegative) {
    StampWriter time(StampFormat::time, 0);
    EXPECT_EQ(stamp(time, 0, {2027, 1, 2, 0, 5, 9, 7}), "00:05:09.007 ");
    StampWriter iso(StampFormat::iso, 0);
    EXPECT_EQ(stamp(iso, 0, {987, 3, 4, 23, 59, 59, 999}), "0987-03-04T23:59:59.999 ");
    // A clock behind the start (only a test's can be) gives 0, not a minus sign or garbage.
    StampWriter elapsed(StampFormat::elapsed, 5000);
    EXPECT_EQ(stamp(elapsed, 10, {}), "0.000 ");
}

// A byte's local time is counted back from the read's by its mark, across the calendar.
TEST(BatchArrivalsTest, EachByteTakesTheTimeOfItsMark) {
    struct Case {
        const char* name;
        WallTime read; // at 10000 on the monotonic clock
        int64_t mark;  // the second mark's time; the first is at 9990, from offset 0
        WallTime expected;
    };
    const Case cases[] = {
        {"within the second", {2027, 1, 2, 12, 34, 56, 789}, 9500, {2027, 1, 2, 12, 34, 56, 289}},
        {"across minutes", {2027, 1, 2, 12, 0, 0, 100}, 9000, {2027, 1, 2, 11, 59, 59, 100}},
        {"back over midnight and the year",
         {2027, 1, 1, 0, 0, 0, 200},
         9500,
         {2026, 12, 31, 23, 59, 59, 700}},
        {"back to a leap day", {2028, 3, 1, 0, 0, 0, 0}, 9999, {2028, 2, 29, 23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks are looked up by offset, not by time: offset 7 takes the mark at 5 even where that
        // mark is the earlier one. In the first case it lies 10000 - 9500 = 500 ms before the
        // read, so 56.789 becomes 56.289.
        const std::vector<ReceiveMark> marks{{0, 9990}, {5, c.mark}};
        const BatchArrivals arrivals({10000, c.read}, marks);
        const WallTime at = arrivals.at(7).wall;
        EXPECT_EQ(arrivals.at(7).milliseconds, c.mark);
        // Compared as lists of numbers, so that a failure prints the fields.
        EXPECT_EQ((std::vector<int>{at.year, at.month, at.dayOfMonth, at.hour, at.minute, at.second,
                                    at.millisecond}),
                  (std::vector<int>{c.expected.year, c.expected.month, c.expected.dayOfMonth,
                                    c.expected.hour, c.expected.minute, c.expected.second,
                                    c.expected.millisecond}));
        EXPECT_EQ(arrivals.at(4).milliseconds, 9990) << "before the second mark";
    }
    const std::vector<ReceiveMark> none;
    const BatchArrivals unmarked({10000, {2027, 1, 2, 12, 34, 56, 789}}, none);
    EXPECT_EQ(unmarked.at(3).milliseconds, 10000) << "without marks, the read's time";
    EXPECT_EQ(unmarked.at(3).wall.millisecond, 789);
}

} // namespace
