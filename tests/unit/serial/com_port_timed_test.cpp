/*
 * Checks how long ComPort's timed calls wait, using the loopback service's clock, which moves only
 * in idle waits or when a test advances it. Bytes are scheduled for a given time, then a call is
 * made, and both its result and the clock are compared. No real time passes, so the expected waits
 * are exact to the millisecond.
 */
#include <cstring>

#include "tests/unit/serial/loopback_port_fixture.h"

namespace {

using TimedComPortTest = OpenLoopbackPortTest;

TEST_F(TimedComPortTest, ReadCharWaitsForALateByteOrTheDeadline) {
    struct Case {
        const char* name;
        int32_t timeout;
        int64_t arrival; // -1: nothing arrives
        int16_t result;
        int64_t waited;
    };
    // The deadline itself still counts: with a time-out of 1000, a byte at 1000 is read and one at
    // 1001 is not. -1 waits without limit, while -5 does not wait.
    const Case cases[] = {
        {"byte already waiting", 1000, 0, 'A', 0},
        {"byte within the time-out", 1000, 400, 'A', 400},
        {"byte at the deadline", 1000, 1000, 'A', 1000},
        {"byte after the deadline", 1000, 1001, serialNoData, 1000},
        {"nothing at all", 1000, -1, serialNoData, 1000},
        {"no limit, late byte", -1, 123456, 'A', 123456},
        {"negative time-out tries once", -5, 3, serialNoData, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the byte that came too late for the case before, which would otherwise answer
        // this one at once.
        port_.flushInput();
        int64_t start = now();
        if (c.arrival >= 0) {
            service_.receiveAt(0, start + c.arrival, "A");
        }
        EXPECT_EQ(port_.readChar(c.timeout), c.result);
        EXPECT_EQ(now() - start, c.waited);
        service_.advance(5000); // past any late byte of this case
    }
}

TEST_F(TimedComPortTest, ReadCollectsPiecesUntilTheCountIsReached) {
    service_.receive(0, "abcd");
    service_.receiveAt(0, 300, "efg");
    service_.receiveAt(0, 700, "hijXYZ");
    char buffer[16] = {};
    EXPECT_EQ(port_.read(buffer, 10, 1000), 10);
    EXPECT_EQ(std::string(buffer, 10), "abcdefghij");
    EXPECT_EQ(now(), 700);
    // The piece at 700 held six bytes and the first read needed three, so "XYZ" was left. This
    // read then waits its full 1000, from 700 to 1700.
    EXPECT_EQ(port_.read(buffer, 10, 1000), 3) << "short of count at the deadline";
    EXPECT_EQ(std::string(buffer, 3), "XYZ");
    EXPECT_EQ(now(), 1700);
}

TEST_F(TimedComPortTest, ReadEndsAtOnceOnAnErrorOfTheService) {
    service_.receive(0, "ab");
    service_.failReads(0, serialIoError);
    char buffer[4];
    EXPECT_EQ(port_.read(buffer, 4, 60000), 0);
    EXPECT_EQ(now(), 0);
}

TEST_F(TimedComPortTest, WritesRetryWhileTheQueueIsFullUntilTheDeadline) {
    service_.limitWrites(0, 2);
    // Two bytes are taken, the other three are retried until 500; the result is still 0.
    EXPECT_EQ(port_.write("12345", 5, 500), 0);
    EXPECT_EQ(now(), 500);
    EXPECT_EQ(service_.written(0), "12") << "the part taken stays taken";

    service_.limitWrites(0, 0);
    EXPECT_EQ(port_.writeChar('z', 250), serialTransmitFull);
    EXPECT_EQ(now(), 750);

    service_.limitWrites(0, 100);
    EXPECT_EQ(port_.write("345", 3, 500), 3);
    EXPECT_EQ(port_.writeChar('z', -1), 0);
    EXPECT_EQ(service_.written(0), "12345z");
    EXPECT_EQ(now(), 750) << "no waiting when there is room";
}

TEST_F(TimedComPortTest, WritesStopAtOnceOnAnErrorThatIsNotBusy) {
    // Unlike a full queue, a lost device ends the retries, so the long time-out is never used.
    service_.loseDevice(0);
    EXPECT_EQ(port_.writeChar('a', 30000), serialDeviceLost);
    EXPECT_EQ(port_.write("abc", 3, 30000), 0);
    EXPECT_EQ(now(), 0);
}

} // namespace
