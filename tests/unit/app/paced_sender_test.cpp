/*
 * Tests the paced sender alone, without the terminal or a real clock. The fixture supplies the
 * time, a sink that records each byte with the moment it was taken, and a limit on how many bytes
 * the sink accepts. A test sets the pacing, queues text and calls runUntil(), which steps the
 * sender only when msUntilDue() returns 0, so a wrong due time shows up as a wrong sending time.
 * Times start at 1000.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/paced_sender.h"

namespace {

// A line that notes when each byte went, on a clock the test moves a millisecond at a time,
// stepping the sender as the main loop would.
class PacedSenderTest : public ::testing::Test {
protected:
    struct Sent {
        int64_t atMs;
        char byte;
    };

    // Accepts no more than room allows and returns the number taken, which is how the sender
    // learns that the rest must be kept. Room is used up and does not grow back unless a test sets
    // it.
    PacedSender::Sink sink = [this](const char* bytes, std::size_t count) {
        const std::size_t taken = std::min(count, room);
        for (std::size_t i = 0; i < taken; ++i) {
            sent.push_back({nowMs, bytes[i]});
        }
        room -= taken;
        return taken;
    };

    // Runs the clock on to untilMs, stepping only when the sender says something is due.
    void runUntil(int64_t untilMs) {
        for (; nowMs <= untilMs; ++nowMs) {
            if (sender.msUntilDue(nowMs) == 0) {
                sender.step(nowMs, sink);
            }
        }
        // The loop leaves nowMs one past the end. Setting it back lets a test hand in received
        // bytes at untilMs and have the next run look at that same millisecond again.
        nowMs = untilMs;
    }

    std::string sentText() const {
        std::string text;
        for (const Sent& s : sent) {
            text += s.byte;
        }
        return text;
    }
    // Gives the time of the nth such byte, or -1 if there were fewer; nth goes down only on a
    // match.
    int64_t sentAt(char byte, int nth = 1) const {
        for (const Sent& s : sent) {
            if (s.byte == byte && --nth == 0) {
                return s.atMs;
            }
        }
        return -1;
    }

    PacedSender sender;
    std::vector<Sent> sent;
    std::size_t room = 1 << 20;
    int64_t nowMs = 1000;
};

TEST_F(PacedSenderTest, UnpacedBytesGoInOneStep) {
    sender.queue("ab\rcd\r\n");
    EXPECT_EQ(sender.msUntilDue(nowMs), 0);
    sender.step(nowMs, sink);
    EXPECT_EQ(sentText(), "ab\rcd\r\n");
    EXPECT_TRUE(sender.idle());
    // An idle sender answers -1, which differs from 0, "due now".
    EXPECT_EQ(sender.msUntilDue(nowMs), -1);
}

TEST_F(PacedSenderTest, DelaysBetweenBytesAndAfterLines) {
    struct Case {
        const char* name;
        int32_t charDelay;
        int32_t lineDelay;
        // When a, b, CR, c, LF and d went, from the start.
        std::vector<int64_t> times;
    };
    // With both delays, a, b and CR go at 0, 5 and 10; c waits 40 after the CR, not 45, and goes
    // at 50; LF follows at 55 and d at 95.
    const Case cases[] = {
        {"byte delay", 5, 0, {0, 5, 10, 15, 20, 25}},
        {"line delay", 0, 40, {0, 0, 0, 40, 40, 80}},
        {"both: the line delay stands in for the byte delay", 5, 40, {0, 5, 10, 50, 55, 95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The cases share one fixture, so a fresh sender is needed to drop the last case's pacing
        // and any delay still running.
        sender = PacedSender();
        sent.clear();
        nowMs = 1000;
        sender.setPacing({c.charDelay, c.lineDelay, -1, 2000});
        sender.queue("ab\rc\nd");
        runUntil(1200);
        ASSERT_EQ(sentText(), "ab\rc\nd");
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(sent[i].atMs - 1000, c.times[i]) << "byte " << i;
        }
    }
}

TEST_F(PacedSenderTest, CrLfEndsOneLineNotTwo) {
    sender.setPacing({0, 30, -1, 2000});
    sender.queue("a\r\nb");
    runUntil(1100);
    EXPECT_EQ(sentAt('\n'), 1000) << "the LF goes with its CR";
    EXPECT_EQ(sentAt('b'), 1030);
}

TEST_F(PacedSenderTest, TheNextLineWaitsForTheAwaitedByteOrItsTimeOut) {
    sender.setPacing({0, 0, '>', 100});
    sender.queue("one\rtwo\rthree\r");
    // The first line ends in a CR, so the sender stops there although more is queued and the sink
    // has room.
    sender.step(nowMs, sink);
    EXPECT_EQ(sentText(), "one\r");

    runUntil(1020);
    const uint8_t echo[] = {'o', 'n', 'e'};
    sender.received(echo, sizeof echo);
    runUntil(1030);
    EXPECT_EQ(sentText(), "one\r") << "bytes before the awaited one do not end the wait";
    const uint8_t prompt[] = {'\r', '\n', '>', ' '};
    sender.received(prompt, sizeof prompt);
    runUntil(1031);
    EXPECT_EQ(sentAt('t'), 1030);

    // The second line went at 1030, which starts a new wait of 100 ms. The 'h' occurs only in
    // "three", so it marks the third line.
    runUntil(1200);
    EXPECT_EQ(sentAt('h'), 1130) << "no prompt: the wait ends after its time-out";
}

TEST_F(PacedSenderTest, ThePromptAndTheLineDelayBothMustBeThrough) {
    sender.setPacing({0, 50, '>', 1000});
    sender.queue("a\rb");
    // The prompt comes at 1010, well before the line delay ends at 1050; the later of the two
    // decides.
    runUntil(1010);
    const uint8_t prompt[] = {'>'};
    sender.received(prompt, 1);
    runUntil(1100);
    EXPECT_EQ(sentAt('b'), 1050);
}

TEST_F(PacedSenderTest, AFullLineKeepsTheRestForLater) {
    room = 3;
    sender.queue("abcdef");
    sender.step(nowMs, sink);
    EXPECT_EQ(sentText(), "abc");
    EXPECT_EQ(sender.unsent(), 3u);
    // The sender is due again at once: a full line is no pacing delay, so the caller may retry
    // whenever it likes.
    EXPECT_EQ(sender.msUntilDue(nowMs), 0);
    room = 10;
    sender.step(nowMs, sink);
    EXPECT_EQ(sentText(), "abcdef");
}

TEST_F(PacedSenderTest, CancelDropsTheRestAndEndsAWait) {
    sender.setPacing({0, 0, '>', 2000});
    sender.queue("a\rb\r");
    sender.step(nowMs, sink);
    // The CR of "a" has begun a wait of up to 2000 ms, so cancel() has both queued bytes and a
    // running wait to clear.
    sender.cancel();
    EXPECT_TRUE(sender.idle());
    sender.queue("c");
    EXPECT_EQ(sender.msUntilDue(nowMs), 0) << "what comes next does not wait for the old prompt";
    sender.step(nowMs, sink);
    EXPECT_EQ(sentText(), "a\rc");
}

} // namespace
