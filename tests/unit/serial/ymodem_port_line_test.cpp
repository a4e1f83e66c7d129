/*
 * Runs the port side of YMODEM over a loopback serial service with a fake clock. The first test
 * times single byte reads and counts the calls of the hook that runs when the line is quiet. The
 * second runs whole transfers through a port, sending and receiving, and watches the port's flow
 * control from inside the status and progress callbacks. Flow control has to be set before the
 * port is opened, and it is checked before, during and after each transfer.
 */
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "platform/terminal/queue_keyboard.h"
#include "serial/line_control.h"
#include "serial/ymodem_engine.h"
#include "serial/ymodem_port_line.h"
#include "tests/unit/serial/loopback_port_fixture.h"
#include "tests/unit/serial/ymodem_test_support.h"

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
    // The quiet moment is 20 ms long and includes its last millisecond: a byte at 20 comes in
    // time, one at 21 finds the hook already run. A read whose whole timeout is 20 ms ends without
    // calling it.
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
        // The clock runs on from case to case, so arrivals and limits are reckoned from a fresh
        // start.
        const int64_t start = now();
        if (c.arrival >= 0) {
            service_.receiveAt(0, start + c.arrival, "A");
        }
        EXPECT_EQ(line.readByte(c.timeout), c.result);
        EXPECT_EQ(quietCalls, c.quietCalls);
        // The quiet moment is part of the timeout and not added to it: a read of 1000 ms may not
        // take 1020.
        EXPECT_LE(now() - start, c.timeout);
        // Moves past the latest arrival, 1000 ms, and then empties the input, so that a byte a
        // failed case left unread cannot satisfy the next one.
        service_.advance(5000);
        port_.flushInput();
    }
}

// A transfer is binary: on a run with XON/XOFF flow control the port has none while a transfer
// runs, in either direction, and XON/XOFF again after it, however it ends. Other flow control is
// left as it is.
class BinaryTransferFlowTest : public LoopbackPortTest {
protected:
    void SetUp() override {
        LoopbackPortTest::SetUp();
        // The queued keyboard lets a case press Esc in advance, and the empty function stands in
        // for the pause, so no real time is spent in it.
        seams_.install(keys_).install([](int32_t) {});
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a transfer opens it.
        std::ofstream(file_, std::ios::binary) << std::string(3000, 'x');
    }
    void TearDown() override {
        // The line control is set through a free function and not held by the fixture, so it is
        // put back here for the tests that follow.
        setLineControl({});
        std::remove(file_.c_str());
    }

    const std::string file_ = ::testing::TempDir() + "quirno-binary-flow.bin";
    QueueKeyboard keys_;
    // Declared after keys_ and therefore destroyed before the keyboard it was given.
    TestDoubles seams_;
};

TEST_F(BinaryTransferFlowTest, SoftwareFlowControlIsOffForTheTransferAndBackAfterIt) {
    // An empty header alone ends a batch, so a receive completes without any file. The string is
    // built from iterators because the block contains NULs.
    const std::string emptyHeader = [] {
        const Bytes block = ymodemEndOfBatch();
        return std::string(block.begin(), block.end());
    }();
    const std::string cancel(5, '\x18');
    struct Case {
        const char* name;
        SerialFlow flow; // of the run
        bool send;
        std::string arriving; // on the line as the transfer starts
        bool escape;          // Esc waits at the keyboard
        int16_t result;
        SerialFlow during;
    };
    const Case cases[] = {
        {"receive to its end", SerialFlow::xonXoff, false, emptyHeader, false, ymodemCompleted,
         SerialFlow::none},
        {"receive from no sender", SerialFlow::xonXoff, false, "", false, ymodemFailed,
         SerialFlow::none},
        {"receive cancelled by the sender", SerialFlow::xonXoff, false, cancel, false, ymodemFailed,
         SerialFlow::none},
        {"receive ended by Esc", SerialFlow::xonXoff, false, "", true, ymodemAborted,
         SerialFlow::none},
        {"send to no receiver", SerialFlow::xonXoff, true, "", false, ymodemFailed,
         SerialFlow::none},
        {"send cancelled by the receiver", SerialFlow::xonXoff, true, cancel, false, ymodemFailed,
         SerialFlow::none},
        {"send ended by Esc", SerialFlow::xonXoff, true, "", true, ymodemAborted, SerialFlow::none},
        {"RTS/CTS stays on", SerialFlow::rtsCts, false, cancel, false, ymodemFailed,
         SerialFlow::rtsCts},
        {"RTS/CTS stays on while sending", SerialFlow::rtsCts, true, cancel, false, ymodemFailed,
         SerialFlow::rtsCts},
        {"no flow control, none asked for", SerialFlow::none, false, emptyHeader, false,
         ymodemCompleted, SerialFlow::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to come before open: the assertion after it expects the opened port to have
        // this flow control already.
        setLineControl({c.flow, true, true, {}});
        ComPort port;
        ASSERT_EQ(port.open(0, 9600, 'N', 8, 1), 1);
        ASSERT_EQ(service_.flow(0), c.flow);
        service_.receive(0, c.arriving);
        if (c.escape) {
            keys_.push(27);
        }
        // Collects each flow control seen by a callback. Comparing with a set of one value fails
        // if the setting changed between callbacks, and also if no callback ran at all.
        std::set<SerialFlow> during;
        const auto status = [&](const char*) { during.insert(service_.flow(0)); };
        const auto progress = [&](const TransferProgress&) { during.insert(service_.flow(0)); };

        const int16_t result = c.send ? port.sendYmodem({file_}, status, progress)
                                      : port.receiveYmodem(status, progress);

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(during, std::set<SerialFlow>{c.during});
        // Looked at while the port is still open, so the setting must come back with the end of
        // the transfer and not with close.
        EXPECT_EQ(service_.flow(0), c.flow) << "after the transfer";
        port.close();
    }
}

} // namespace
