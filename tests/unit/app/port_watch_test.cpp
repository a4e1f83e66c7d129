#include <chrono>
#include <functional>
#include <memory>
#include <poll.h>
#include <thread>
#include <vector>

#include "app/data_log.h"
#include "app/idle_wait.h"
#include "app/main_loop.h"
#include "app/port_watch.h"
#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"
#include "tests/unit/platform/serial/fake_network_server.h"
#include "tests/unit/platform/serial/serial_pty_pair.h"
#include "ui/status_bar.h"

namespace {

// COM2 at 19200,E,7,1 on the loopback service, logging to a file of the test's own.
class PortWatchTest : public TerminalTest {
protected:
    static constexpr int16_t com2 = 1;

    void SetUp() override {
        TerminalTest::SetUp();
        ASSERT_EQ(terminal.port.open(com2, 19200, 'E', 7, 1), 1);
        openLog(folder_.file("data.log").c_str(), LogMode::overwrite);
        ASSERT_NE(terminal.loggingActive, 0);
    }

    // The device is pulled out: what it has sent can still be read, then it is gone and no
    // device is at its path.
    void unplug() {
        serial_.loseDevice(com2);
        serial_.removeDevice(com2);
    }

    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            runPass();
        }
    }

    std::string row(int y) {
        const std::string text = console().rowText(y);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    std::string loggedSoFar() {
        closeLogAtExit();
        return folder_.read("data.log");
    }

    std::size_t openAttempts() const { return serial_.opens().size(); }

    TemporaryFolder folder_;
};

TEST_F(PortWatchTest, AnUnpluggedDeviceIsReopenedWithItsSettingsOnceItIsBack) {
    drawStatusBar();
    const std::string statusBar = row(25);

    serial_.receive(com2, "before");
    unplug();
    passes(3); // the batch; the idle pass that sees the loss; the annotation
    EXPECT_EQ(row(1), "before{COM2 lost}");
    EXPECT_EQ(describe(terminal.port.settings()), "COM2 19200,E,7,1 closed");
    leaveDataScreen();
    drawPortField(terminal.port.settings());
    returnToDataScreen();
    EXPECT_EQ(row(25), statusBar) << "the status bar keeps the settings";

    // While it is gone, the port is tried again once per interval, and the loop sleeps until then.
    const std::size_t attempts = openAttempts();
    clock_.advance(portRetryHundredths - 1);
    passes(3);
    EXPECT_EQ(openAttempts(), attempts);
    EXPECT_EQ(idleWait().milliseconds, 10);
    clock_.advance(1);
    passes(3);
    ASSERT_EQ(openAttempts(), attempts + 1);
    EXPECT_EQ(serial_.opens().back().status, serialNoDevice);

    serial_.restoreDevice(com2);
    clock_.advance(portRetryHundredths);
    passes(2); // the reopen; the annotation
    const LoopbackSerialService::OpenRecord reopened = serial_.opens().back();
    EXPECT_EQ(reopened.port, com2);
    EXPECT_EQ(reopened.baud, 19200);
    EXPECT_EQ(reopened.parity, 'E');
    EXPECT_EQ(reopened.dataBits, 7);
    EXPECT_EQ(reopened.stopBits, 1);
    EXPECT_EQ(describe(terminal.port.settings()), "COM2 19200,E,7,1 open");
    EXPECT_EQ(row(2), "{COM2 reopened}");
    EXPECT_EQ(msUntilPortRetry(), -1);

    serial_.receive(com2, "after");
    passes(1);
    EXPECT_EQ(row(3), "after");
    EXPECT_EQ(loggedSoFar(), "before{COM2 lost}\r\n{COM2 reopened}\r\nafter");
}

TEST_F(PortWatchTest, BytesQueuedWhenTheDeviceGoesComeBeforeTheLoss) {
    // They arrive between the pass's read and the look at the device.
    serial_.receive(com2, "late");
    unplug();
    watchPort();
    EXPECT_EQ(terminal.annotationText, "");
    passes(3);
    EXPECT_EQ(row(1), "late{COM2 lost}");
    EXPECT_EQ(loggedSoFar(), "late{COM2 lost}\r\n");
}

TEST_F(PortWatchTest, ADeviceThatHangsUpAgainAndAgainIsTriedOncePerInterval) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        serial_.loseDevice(com2); // still there: the open works, and it hangs up again
        passes(2);
        EXPECT_EQ(describe(terminal.port.settings()), "COM2 19200,E,7,1 closed");
        const std::size_t attempts = openAttempts();
        passes(5);
        EXPECT_EQ(openAttempts(), attempts) << "no tries before the interval is over";
        clock_.advance(portRetryHundredths);
        passes(2);
        EXPECT_EQ(openAttempts(), attempts + 1);
        EXPECT_EQ(describe(terminal.port.settings()), "COM2 19200,E,7,1 open");
    }
    EXPECT_EQ(row(1), "{COM2 lost}");
    EXPECT_EQ(row(2), "{COM2 reopened}");
    EXPECT_EQ(row(6), "{COM2 reopened}");
}

TEST_F(PortWatchTest, ClosingOrChangingThePortOnPurposeIsNoLoss) {
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* firstRow;
    };
    const Case cases[] = {
        {"closed", [] { terminal.port.close(); }, ""},
        {"reopened while lost",
         [this] {
             unplug();
             passes(2);
             serial_.restoreDevice(com2);
             terminal.port.open(com2, 19200, 'E', 7, 1);
         },
         "{COM2 lost}"},
        {"another line chosen while lost",
         [this] {
             unplug();
             passes(2);
             terminal.port.open(com2, 9600, 'N', 8, 1);
             serial_.restoreDevice(com2);
         },
         "{COM2 lost}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.act();
        const std::size_t attempts = openAttempts();
        for (int i = 0; i < 4; ++i) {
            clock_.advance(portRetryHundredths);
            passes(2);
        }
        EXPECT_EQ(openAttempts(), attempts) << "no reopen tries";
        EXPECT_EQ(row(1), c.firstRow);
        EXPECT_EQ(row(2), "");
        EXPECT_EQ(msUntilPortRetry(), -1);
        TearDown();
    }
}

TEST_F(PortWatchTest, ARunningScriptGoesOnAcrossTheLoss) {
    terminal.commandText = "ONE\rTWO\rTHREE\r";
    unplug();
    passes(1); // loss noticed, ONE taken while no device is there
    serial_.restoreDevice(com2);
    clock_.advance(portRetryHundredths);
    passes(1); // reopened, TWO taken
    EXPECT_EQ(serial_.written(com2), "TWO\r");
    EXPECT_EQ(terminal.commandText, "THREE\r");
}

TEST_F(PortWatchTest, AClockSetBackDoesNotHoldTheRetriesOff) {
    unplug();
    passes(2);
    const std::size_t attempts = openAttempts();
    clock_.advance(-60 * 100);
    EXPECT_EQ(msUntilPortRetry(), 0);
    passes(1);
    EXPECT_EQ(openAttempts(), attempts + 1);
}

TEST_F(PortWatchTest, APseudoTerminalNamedDirectlyIsNotReopenedOnceItsNumberIsGivenAgain) {
    terminal.port.close();
    doubles_.install(posixSerialService());
    PtyPair instrument;
    ASSERT_TRUE(instrument.ready());
    const std::string path = instrument.slavePath;
    ASSERT_TRUE(parsePortPathOption(("/COM2=" + path).c_str()));
    ASSERT_EQ(terminal.port.open(com2, 9600, 'N', 8, 1), 1);

    instrument.closeMaster();
    for (int i = 0; i < 1000 && terminal.portLost == 0; ++i) {
        passes(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(terminal.portLost, 1);
    // Another session's terminal: the system soon gives it the number that was freed.
    std::vector<std::unique_ptr<PtyPair>> others;
    while (others.size() < 20 && (others.empty() || others.back()->slavePath != path)) {
        others.push_back(std::make_unique<PtyPair>());
    }
    // Tests running beside this one may have taken the number first: then theirs is the other
    // session's terminal, and only the port's own state tells.
    const bool numberGivenAgain = others.back()->slavePath == path;

    clock_.advance(portRetryHundredths * 4);
    passes(4);
    keys_.push('x');
    passes(1);
    EXPECT_EQ(describe(terminal.port.settings()), "COM2 9600,N,8,1 closed");
    EXPECT_EQ(msUntilPortRetry(), -1) << "no retry is due, ever";
    if (numberGivenAgain) {
        pollfd sent{others.back()->master, POLLIN, 0};
        EXPECT_EQ(poll(&sent, 1, 100), 0) << "nothing reached the other session's terminal";
    }
    passes(1);
    EXPECT_EQ(row(1), "{COM2 lost}");
    clearPortPathOptions();
}

TEST_F(PortWatchTest, KeysAreHandledWhileALostNetworkPortIsConnectingAgain) {
    using namespace std::chrono_literals;
    terminal.port.close();
    doubles_.install(posixSerialService());
    FakeServer server(0);
    ASSERT_TRUE(
        parsePortPathOption(("/COM2=tcp:127.0.0.1:" + std::to_string(server.port())).c_str()));
    ASSERT_EQ(terminal.port.open(com2, 9600, 'N', 8, 1), 1);
    ASSERT_TRUE(server.accept());
    server.send("before");
    // From now on the server takes no connection: a connect waits for an answer until its bound.
    FullQueue queue(server);
    ASSERT_TRUE(queue.full());
    server.hangUp();
    const auto until = [this](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            clock_.advance(portRetryHundredths);
            passes(2);
            std::this_thread::sleep_for(5ms);
        }
        return done();
    };
    ASSERT_TRUE(until([] { return terminal.portLost != 0; }));
    passes(1);
    EXPECT_EQ(row(1), "before{COM2 lost}");

    // The retry's connect goes on behind the loop: keys are handled, retries come and go.
    clock_.advance(portRetryHundredths);
    passes(1);
    std::this_thread::sleep_for(300ms); // its first try is lost in the full queue
    keys_.pushExtended(key_codes::f4);
    clock_.advance(portRetryHundredths);
    passes(2);
    EXPECT_EQ(terminal.hexMode, 1);
    EXPECT_EQ(describe(terminal.port.settings()), "COM2 9600,N,8,1 closed");
    EXPECT_EQ(row(2), "");

    // Made meanwhile, the connection is taken up by a retry.
    queue.empty();
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(until([] { return terminal.port.settings().open != 0; }));
    passes(1);
    EXPECT_EQ(row(2), "{COM2 reopened}");
    server.send("after");
    ASSERT_TRUE(until([this] { return terminal.port.rxCount() == 0 && row(3) != ""; }));
    EXPECT_EQ(loggedSoFar(), "before{COM2 lost}\r\n{COM2 reopened}\r\nafter");
    clearPortPathOptions();
}

} // namespace
