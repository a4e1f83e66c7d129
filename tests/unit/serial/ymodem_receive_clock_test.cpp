// The YMODEM receive on a port times its send deadlines by the serial service's monotonic clock:
// on the loopback service that is the fake clock its idle waits move, so 30 s and 60 s pass in
// no time and each deadline falls where that clock puts it. A wall clock of the receive's own
// would not move with it: the guard below then ends the transfer with Escape and the messages
// no longer match.

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/queue_keyboard.h"
#include "tests/unit/serial/loopback_port_fixture.h"
#include "tests/unit/serial/ymodem_test_support.h"

namespace {

class YmodemReceiveClockTest : public OpenLoopbackPortTest {
protected:
    void SetUp() override {
        OpenLoopbackPortTest::SetUp();
        seams_.install(keys_).install(recordPause);
        pauses().clear();
        // Not at 0, so that nothing can take the clock's reading for a length of time.
        service_.advance(7400000);
    }

    static std::vector<int32_t>& pauses() {
        static std::vector<int32_t> lengths;
        return lengths;
    }
    static void recordPause(int32_t milliseconds) { pauses().push_back(milliseconds); }

    struct Shown {
        std::string text;
        int64_t atMs; // since the receive began, by the service's clock
    };

    // Runs the receive; atMs and its action, when given, run once the service's clock has gone
    // that far into it.
    void receive(std::optional<int64_t> atMs = std::nullopt,
                 const std::function<void()>& action = {}) {
        const int64_t start = now();
        port_.receiveYmodem(
            [&](const char* text) {
                shown_.push_back({text, now() - start});
            },
            [&](const TransferProgress&) {
                if (atMs && now() - start >= *atMs) {
                    action();
                    atMs.reset();
                }
                // Far past both deadlines: the wait is not timed by this clock.
                if (now() - start > 200000 && !keys_.keyWaiting()) {
                    keys_.push(27);
                }
            });
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const Shown& s : shown_) {
            result.push_back(s.text);
        }
        return result;
    }

    QueueKeyboard keys_;
    std::vector<Shown> shown_;
    TestDoubles seams_;
};

TEST_F(YmodemReceiveClockTest, SendDeadlinesFallWhereTheServicesClockPutsThem) {
    service_.limitWrites(0, 0); // the sender's side never takes a byte

    receive();

    ASSERT_EQ(texts(), sendTimeoutMessages());

    // Each deadline ends the wait within one try (a tenth of a second) after it is reached.
    const Shown& controlTimeout = shown_[6];
    const Shown& cancelTimeout = shown_.back();
    EXPECT_GE(controlTimeout.atMs, 30000);
    EXPECT_LT(controlTimeout.atMs, 30100);
    EXPECT_GE(cancelTimeout.atMs - controlTimeout.atMs, 60000);
    EXPECT_LT(cancelTimeout.atMs - controlTimeout.atMs, 60100);
    // The seconds left count down by the same clock: 25 s left after 4 to 5 s.
    EXPECT_GT(shown_[0].atMs, 4000);
    EXPECT_LE(shown_[0].atMs, 5000);

    EXPECT_EQ(service_.written(0), "");
    EXPECT_EQ(pauses(), std::vector<int32_t>{1000});
}

TEST_F(YmodemReceiveClockTest, RoomJustBeforeTheDeadlineLetsTheControlByteThrough) {
    service_.limitWrites(0, 0);

    receive(29900, [this] { service_.limitWrites(0, SIZE_MAX); });

    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_[5].text, "0 sec left to WriteChar");
    for (const Shown& s : shown_) {
        EXPECT_NE(s.text, "Timeout error sending buffer") << "at " << s.atMs << " ms";
        EXPECT_NE(s.text, "Transfer aborted...") << "at " << s.atMs << " ms";
    }
    // The C went out; the silent sender then ends the receive with the cancel sequence.
    const std::string written = service_.written(0);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[0], 'C');
    EXPECT_EQ(written.substr(written.size() - 20),
              std::string(10, '\x18') + std::string(10, '\x08'));
}

} // namespace
