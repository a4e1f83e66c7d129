#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/line_stamps.h"

namespace {

std::string stamp(StampWriter& writer, int64_t milliseconds, const WallTime& wall) {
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

} // namespace
