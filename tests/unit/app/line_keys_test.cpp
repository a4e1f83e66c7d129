/*
 * Checks the keys that change or show COM1's modem lines, first on a loopback serial service whose
 * clock the tests move by hand, then over a socket to a small RFC 2217 server. Keys are queued,
 * passes of the main loop take them up, and the effect is read back from the port's output
 * changes, the console and the log file. Timing matters for the pulse: a press drops DTR and sets
 * a deadline, and a later pass raises the line once the clock has reached it.
 */
#include <unistd.h>

#include "app/data_log.h"
#include "app/idle_wait.h"
#include "app/line_keys.h"
#include "app/main_loop.h"
#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"
#include "tests/unit/platform/serial/fake_network_server.h"
#include "tests/unit/ui/ui_screen_fixture.h"

namespace {

// Alt-D, Alt-R, Alt-P and Alt-M through the main loop, on COM1 of the loopback service, with a
// keyboard that keeps the screen each popup showed.
class LineKeysTest : public StartedTerminalTest<ScreenshotKeyboard> {
protected:
    // A key (and the key that answers its window, if it opens one), then the passes that draw
    // and log what it queued.
    void press(int scanCode, bool answered = false) {
        keys_.pushExtended(scanCode);
        if (answered) {
            keys_.push(' ');
        }
        runPass();
        runPass();
    }
    // The text row of a message window (row 12 of 25) as the last screenshot shows it.
    std::string messageShown() const {
        // The keyboard keeps a screenshot for each code read, so the last one dates from the
        // reading of the answer, with the window still up. At least one key must have been read,
        // since back() needs an element.
        const std::vector<Cell>& screen = keys_.screens.back();
        std::string row;
        for (int x = 1; x <= Console::columns; ++x) {
            row += static_cast<char>(
                screen[static_cast<size_t>(11 * Console::columns + x - 1)].character);
        }
        const std::size_t first = row.find_first_not_of(' ');
        // The text sits between a border and one space on each side. With borders at 31 and 47 it
        // starts at 33 and is 47 - 31 - 3 = 13 characters long, as "Port not open" is.
        return row.substr(first + 2, row.find_last_not_of(' ') - first - 3);
    }
};

TEST_F(LineKeysTest, TogglesAndThePulseChangeTheLinesAndAreAnnotated) {
    TemporaryFolder folder;
    // The log's name is relative, so the working directory decides where it is created; the last
    // line of the test leaves the folder again.
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    openLog("line.log", LogMode::overwrite);
    serial_.receive(com1, "before");
    runPass();

    press(key_codes::altD);
    press(key_codes::altR);
    press(key_codes::altD);
    press(key_codes::altP);
    serial_.advance(dtrPulseMilliseconds);
    runPass();
    runPass();
    press(key_codes::altR);
    closeLogAtExit();

    const uint16_t dtr = serialModemDtr;
    const uint16_t rts = serialModemRts;
    // Both lines start raised. Alt-D leaves RTS alone, Alt-R leaves nothing, Alt-D brings DTR
    // back, the pulse gives 0 and then DTR, and the last Alt-R restores both.
    EXPECT_EQ(serial_.outputChanges(com1), (std::vector<uint16_t>{rts, 0, dtr, 0, dtr, dtr | rts}))
        << "the pulse drops DTR and raises it again";
    EXPECT_TRUE(pauses().empty()) << "the pulse is a deadline, not a pause";
    EXPECT_EQ(folder.read("line.log"),
              "before{DTR off}\r\n{RTS off}\r\n{DTR on}\r\n{DTR pulse}\r\n{RTS on}\r\n")
        << "what came before a change is logged before it";
    EXPECT_EQ(textAt(1, 2, 9), "{RTS off}");
    EXPECT_EQ(textAt(1, 5, 9), "{RTS on} ");
    EXPECT_EQ(console().cellAt(2, 2).attribute & 0x0F, 15) << "in the annotations' white";
    EXPECT_EQ(serial_.written(com1), "") << "nothing goes to the instrument";
    EXPECT_EQ(keys_.screens.size(), 2u * 5) << "only the keys' own two codes: no window";
    ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(LineKeysTest, APulseEndsOnItsDeadlineAndPressesWhileItRunsAreTakenUpInIt) {
    const uint16_t both = serialModemDtr | serialModemRts;
    // The counter hides the fixture's press() here. The keys are pushed directly, so that all 50
    // wait in the queue before the first pass runs.
    for (int press = 0; press < 50; ++press) {
        keys_.pushExtended(key_codes::altP);
    }
    keys_.push('x');
    // One pass for each of the 50 presses and one for the 'x'.
    for (int pass = 0; pass < 51; ++pass) {
        runPass();
    }
    EXPECT_EQ(written(), "x") << "the key after the presses goes out in the next pass";
    EXPECT_EQ(serial_.outputChanges(com1), std::vector<uint16_t>{serialModemRts});
    EXPECT_TRUE(pauses().empty());
    EXPECT_EQ(idleWait().milliseconds, dtrPulseMilliseconds) << "the loop sleeps until its end";

    // The line never goes quiet: the end comes all the same.
    serial_.advance(dtrPulseMilliseconds - 1);
    serial_.receive(com1, "data");
    runPass();
    EXPECT_EQ(serial_.outputChanges(com1).size(), 1u);
    EXPECT_EQ(idleWait().milliseconds, 1);
    // The clock now stands exactly on the deadline, which already counts as reached. Data arrives
    // in the same pass, so the end of the pulse cannot depend on a quiet line.
    serial_.advance(1);
    serial_.receive(com1, "more");
    runPass();
    runPass();
    EXPECT_EQ(serial_.outputChanges(com1), (std::vector<uint16_t>{serialModemRts, both}));
    EXPECT_EQ(textAt(1, 1, 20), "data{DTR pulse}     ") << "one pulse, annotated once";
    // With the pulse over no deadline is left, and -1 stands for a wait without a time limit.
    EXPECT_EQ(idleWait().milliseconds, -1);

    press(key_codes::altP);
    EXPECT_EQ(serial_.outputChanges(com1).back(), serialModemRts) << "a new pulse after it";
}

TEST_F(LineKeysTest, TheModemLinesWindowShowsInputsAndOutputs) {
    serial_.setModemInputs(com1, serialModemCts | serialModemDcd);
    press(key_codes::altD);
    // This has to be a copy, because the frame itself changes when the window is drawn over it.
    const std::vector<Cell> before = console().frame().cells;
    press(key_codes::altM, true);
    EXPECT_EQ(messageShown(), "CTS on  DSR off  DCD on  RI off  |  DTR off  RTS on");
    EXPECT_TRUE(console().frame().cells == before) << "the data screen is put back";
    // The inputs are now the exact opposite of the first set, so each of the four labels is seen
    // both on and off, while the outputs stay as Alt-D left them.
    serial_.setModemInputs(com1, serialModemDsr | serialModemRi);
    press(key_codes::altM, true);
    EXPECT_EQ(messageShown(), "CTS off  DSR on  DCD off  RI on  |  DTR off  RTS on");
}

TEST_F(LineKeysTest, APortWithoutModemLinesOrNotOpenSaysSoAndChangesNothing) {
    struct Case {
        const char* name;
        bool open;
        const char* message;
    };
    const Case cases[] = {
        {"a pseudo-terminal", true, "Modem lines not available on this port"},
        {"a closed port", false, "Port not open"},
    };
    // The cases share one terminal and their order counts: the port is still open in the first and
    // is closed for the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serial_.removeModemLines(com1);
        if (!c.open) {
            terminal.port.close();
        }
        for (int scanCode : {key_codes::altD, key_codes::altR, key_codes::altP, key_codes::altM}) {
            SCOPED_TRACE(scanCode);
            keys_.screens.clear();
            press(scanCode, true);
            ASSERT_EQ(keys_.screens.size(), 3u) << "the key's two codes, then the answer";
            EXPECT_EQ(messageShown(), c.message);
            EXPECT_EQ(terminal.annotationText.length(), 0);
            EXPECT_EQ(textAt(1, 1, 5), "     ") << "no annotation drawn";
        }
        EXPECT_TRUE(serial_.outputChanges(com1).empty());
        EXPECT_TRUE(pauses().empty()) << "no pulse without the line";
        EXPECT_EQ(serial_.written(com1), "");
    }
}

// Alt-P on COM1 mapped to an RFC 2217 server of the test's own, on the real serial service.
class DtrPulseOnRfc2217Test : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        // The port is closed before the service is exchanged, so that the later open is made on
        // the new service. The path option must be parsed before that open, which looks COM1 up in
        // it.
        terminal.port.close();
        doubles_.install(posixSerialService());
        const std::string name = "/COM1=rfc2217:127.0.0.1:" + std::to_string(server_.port());
        ASSERT_TRUE(parsePortPathOption(name.c_str()));
        ASSERT_EQ(terminal.port.open(com1, 9600, 'N', 8, 1), 1);
        ASSERT_TRUE(server_.accept());
        // The opening exchange is read off by exact byte counts. Anything left unread would turn
        // up in front of the pulse's bytes in the test.
        server_.receive(9);                            // the client's offers
        server_.send(std::string{'\xFF', '\xFD', 44}); // DO COM-PORT-OPTION
        server_.receive(42);                           // the line-state mask and the line
    }
    void TearDown() override {
        terminal.port.close();
        clearPortPathOptions();
        TerminalTest::TearDown();
    }

    FakeServer server_;
};

TEST_F(DtrPulseOnRfc2217Test, FiftyPressesAreOnePulseAndTheNextKeyGoesOutBeforeItEnds) {
    for (int press = 0; press < 50; ++press) {
        keys_.pushExtended(key_codes::altP);
    }
    keys_.push('x');
    for (int pass = 0; pass < 51; ++pass) {
        runPass();
    }
    EXPECT_TRUE(pauses().empty());
    // Both are Telnet subnegotiations for option 44 (0x2C) with the RFC 2217 command SET-CONTROL
    // (5), where 9 lowers DTR and 8 raises it. Reading seven bytes and one more shows the 'x'
    // directly behind a single drop.
    const std::string dtrOff = "\xFF\xFA\x2C\x05\x09\xFF\xF0";
    const std::string dtrOn = "\xFF\xFA\x2C\x05\x08\xFF\xF0";
    EXPECT_EQ(server_.receive(dtrOff.size() + 1), dtrOff + "x");
    // The passes go on until the pulse's end has come on the service's clock.
    const int64_t end = serialService().clock().milliseconds() + dtrPulseMilliseconds;
    // A negative dtrPulseEndMs means that no pulse is running. The extra 5000 ms only keep a pulse
    // that never ends from hanging the test.
    while (terminal.dtrPulseEndMs >= 0 && serialService().clock().milliseconds() <= end + 5000) {
        runPass();
        usleep(1000);
    }
    // One byte more than the sequence is asked for, so that a second raise would show as a surplus
    // byte.
    EXPECT_EQ(server_.receive(dtrOn.size() + 1, 500), dtrOn) << "raised once, and nothing more";
}

} // namespace
