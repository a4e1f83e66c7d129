/*
 * Tests how long the main loop may sleep when a pass finds nothing to do. Each test sets fields of
 * the global terminal and a fake clock, then reads idleWait: 0 means that a pass can have work
 * now, -1 that no deadline is set, and a positive number is the milliseconds to the nearest one.
 * Pauses are kept in hundredths of a second, so their values are ten times larger in the answer.
 */
#include "app/data_log.h"
#include "app/idle_wait.h"
#include "app/main_loop.h"
#include "tests/unit/app/terminal_fixture.h"

namespace {

class IdleWaitTest : public TerminalTest {
protected:
    // A pause running for the given hundredths from now.
    void pauseFor(int32_t hundredths) {
        terminal.pauseActive = 1;
        // The deadline is a point in time, not a count, so moving the fake clock brings it nearer.
        terminal.pauseDeadline = clock_.current + TimeStamp(hundredths, 0);
    }
};

TEST_F(IdleWaitTest, APassThatCanHaveWorkNeverWaits) {
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so a case reaches its
        // state through the parameters or the global terminal.
        void (*arrange)(QueueKeyboard& queue, FakeTimeSource& time);
    };
    // Two cases sit exactly on the limit: a pause whose deadline equals the present time has
    // ended, and a log that has been quiet for exactly logQuietMs is due.
    const Case cases[] = {
        {"a key waiting", [](QueueKeyboard& queue, FakeTimeSource&) { queue.push('a'); }},
        {"an annotation queued",
         [](QueueKeyboard&, FakeTimeSource&) { terminal.annotationText = "note\r"; }},
        {"a command-line line to take",
         [](QueueKeyboard&, FakeTimeSource&) { terminal.commandText = "$B\r"; }},
        {"a running script", [](QueueKeyboard&, FakeTimeSource&) { terminal.scriptActive = 1; }},
        {"a pause that has ended",
         [](QueueKeyboard&, FakeTimeSource& time) {
             terminal.scriptActive = 1;
             terminal.pauseActive = 1;
             terminal.pauseDeadline = time.current;
         }},
        {"the awaited character came",
         [](QueueKeyboard&, FakeTimeSource&) {
             terminal.scriptActive = 1;
             terminal.waitCharacter = '>';
             terminal.lastReceivedChar = '>';
         }},
        {"a log flush due",
         [](QueueKeyboard&, FakeTimeSource&) {
             terminal.loggingActive = 1;
             terminal.logFill = 10;
             terminal.lastReceiveMs = serialService().clock().milliseconds() - logQuietMs;
         }},
        {"the end requested", [](QueueKeyboard&, FakeTimeSource&) { terminal.exitRequested = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fixture of its own inside the one test; otherwise the work arranged by
        // an earlier case would make the later ones pass.
        SetUp();
        c.arrange(keys_, clock_);
        EXPECT_EQ(idleWait().milliseconds, 0);
        TearDown();
    }
}

TEST_F(IdleWaitTest, NothingDueWaitsWithoutATimeOut) {
    EXPECT_EQ(idleWait().milliseconds, -1);
    terminal.scriptActive = 1;
    terminal.waitCharacter = '>';
    terminal.lastReceivedChar = '<';
    EXPECT_EQ(idleWait().milliseconds, -1) << "a wait ends only by a byte";
    terminal.loggingActive = 1;
    EXPECT_EQ(idleWait().milliseconds, -1) << "an empty log buffer";
}

TEST_F(IdleWaitTest, ASleepEndsAtTheNearestDeadline) {
    terminal.scriptActive = 1;
    pauseFor(7);
    EXPECT_EQ(idleWait().milliseconds, 70);

    terminal.loggingActive = 1;
    terminal.logFill = 1;
    // With 10 ms of the quiet time gone, 10 ms are left, which is less than the pause's 70.
    terminal.lastReceiveMs = serial_.clock().milliseconds() - 10;
    EXPECT_EQ(idleWait().milliseconds, 10) << "the log's idle flush is nearer";
    EXPECT_EQ(idleWait().besidesLogFlush, 70) << "a device's rest is cut short by the pause only";

    pauseFor(3000);
    // Logging goes off first, or the flush would still be the nearest deadline.
    terminal.loggingActive = 0;
    EXPECT_EQ(idleWait().milliseconds, 30000) << "a long pause keeps its own deadline";
}

TEST_F(IdleWaitTest, APauseAcrossMidnightCountsTheDay) {
    // Ten hundredths after 23:59:59.95 is 00:00:00.05 of the next day. Compared by the time of day
    // alone, that deadline would seem long past and the answer would be 0.
    clock_.set(TimeStamp(1995, 6, 15, 23, 59, 59, 95));
    // A line waiting to be taken is work, but the pause holds it back.
    terminal.commandText = "x\r";
    pauseFor(10);
    EXPECT_EQ(idleWait().milliseconds, 100);
}

TEST_F(IdleWaitTest, ThePassAfterTheDeadlineTakesTheScriptLine) {
    terminal.commandText = "ID\r";
    pauseFor(5);
    runPass();
    EXPECT_EQ(written(), "");
    // The wait is in milliseconds and the clock moves in hundredths: 50 / 10 gives the 5 of the
    // pause.
    clock_.advance(idleWait().milliseconds / 10);
    EXPECT_EQ(idleWait().milliseconds, 0);
}

} // namespace
