#include "serial/ymodem_port_line.h"
#include "tests/unit/serial/loopback_port_fixture.h"

namespace {

// The window's frame goes out only when the line has been quiet a moment, never between the
// blocks of a running transfer; the byte is read either way.
using YmodemPortLineTest = OpenLoopbackPortTest;

TEST_F(YmodemPortLineTest, QuietHookRunsOnlyAfterTheLineWasSilent) {
    struct Case {
        const char* name;
        int32_t timeout;
        int64_t arrival; // -1: nothing arrives
        int result;
        int quietCalls;
    };
    const Case cases[] = {
        {"byte already waiting", 1000, 0, 'A', 0},
        {"byte within the quiet moment", 1000, 20, 'A', 0},
        {"byte after it", 1000, 21, 'A', 1},
        {"byte at the deadline", 1000, 1000, 'A', 1},
        {"nothing at all", 1000, -1, serialNoData, 1},
        {"short wait never counts as quiet", 20, -1, serialNoData, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int quietCalls = 0;
        YmodemPortLine line(port_, [&quietCalls] { ++quietCalls; });
        const int64_t start = now();
        if (c.arrival >= 0) {
            service_.receiveAt(0, start + c.arrival, "A");
        }
        EXPECT_EQ(line.readByte(c.timeout), c.result);
        EXPECT_EQ(quietCalls, c.quietCalls);
        EXPECT_LE(now() - start, c.timeout);
        service_.advance(5000);
        port_.flushInput();
    }
}

} // namespace
