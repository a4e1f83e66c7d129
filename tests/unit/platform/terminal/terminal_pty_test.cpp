#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/terminal/console.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_session.h"
#include "platform/time/activity_wait.h"
#include "platform/time/monotonic_time.h"
#include "tests/unit/support/fake_monotonic_clock.h"

namespace {

// A pseudo-terminal: the program's side is the slave, the test plays the terminal on the master.
class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
    }
    void TearDown() override {
        if (slave_ >= 0) {
            close(slave_);
        }
        if (master_ >= 0) {
            close(master_);
        }
    }

    void type(const std::string& bytes) const {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Everything the program has written so far.
    std::string output() const {
        std::string bytes;
        pollfd readable{master_, POLLIN, 0};
        char buffer[4096];
        while (poll(&readable, 1, 50) > 0) {
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<size_t>(count));
        }
        return bytes;
    }

    int master_ = -1;
    int slave_ = -1;
};

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag;
}

TEST_F(PtyTest, SessionTakesRawModeAndGivesTheTerminalBackAsFound) {
    termios original{};
    ASSERT_EQ(tcgetattr(slave_, &original), 0);
    {
        TerminalSession session(slave_, slave_, TerminalCapabilities{});
        ASSERT_TRUE(session.active()) << session.error();
        termios raw{};
        ASSERT_EQ(tcgetattr(slave_, &raw), 0);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
        // A terminal that answers nothing: after the questions, nothing is asked of it.
        EXPECT_EQ(output(), std::string(terminalQuestions) + "\x1b[?2004h\x1b[?1049h");
        EXPECT_EQ(session.altForm(), TerminalSession::AltForm::unknown);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(sameModes(after, original));
    // The screen cleared in the default colours before the alternate screen is left; the
    // cursor style is the terminal's own, untouched.
    EXPECT_EQ(output(), "\x1b[0m\x1b[?2004l\x1b[H\x1b[2J\x1b[?1049l\x1b[?25h");
    restoreTerminal(); // nothing left to restore: no second leave sequence
    EXPECT_EQ(output(), "");
}

// The terminal's answers decide what the session asks for, what it turns back at the end, and
// whether Alt comes as 8-bit forms: only a terminal that still has the modes off after the
// request sends those.
TEST_F(PtyTest, SessionAsksForEscapePrefixedAltWhereItIsOffAndTurnsItBackOff) {
    struct Case {
        const char* name;
        std::string answers;
        const char* requests;
        // The answers to the Alt modes asked again after the requests; none when not asked.
        const char* answersAfterRequest;
        TerminalSession::AltForm altForm;
        const char* normalCursor;
        const char* leaveStart;
    };
    using Form = TerminalSession::AltForm;
    const Case cases[] = {
        {"xterm with its default resources",
         "\x1b[?1036;2$y\x1b[?1039;2$y\x1bP1$r2 q\x1b\\\x1b[?64;1;2c", "\x1b[?1036h\x1b[?1039h",
         "\x1b[?1036;1$y\x1b[?1039;1$y\x1b[?64;1;2c", Form::escape, "\x1b[2 q",
         "\x1b[0m\x1b[?2004l\x1b[?1036l\x1b[?1039l"},
        {"an xterm that does not take the request",
         "\x1b[?1036;2$y\x1b[?1039;2$y\x1bP1$r2 q\x1b\\\x1b[?64;1;2c", "\x1b[?1036h\x1b[?1039h",
         "\x1b[?1036;2$y\x1b[?1039;2$y\x1b[?64;1;2c", Form::eightBit, "\x1b[2 q",
         "\x1b[0m\x1b[?2004l\x1b[?1036l\x1b[?1039l"},
        {"no answer after the request", "\x1b[?1036;2$y\x1b[?1039;4$y\x1b[?62c", "\x1b[?1036h", "",
         Form::unknown, "\x1b[0 q", "\x1b[0m\x1b[?2004l\x1b[?1036l\x1b[H"},
        {"meta already sends Esc", "\x1b[?1036;1$y\x1b[?1039;2$y\x1b[?62c", "\x1b[?1039h", nullptr,
         Form::escape, "\x1b[0 q", "\x1b[0m\x1b[?2004l\x1b[?1039l"},
        {"modes not known, a blinking bar",
         "\x1b[?1036;0$y\x1b[?1039;0$y\x1bP1$r5 q\x1b\\\x1b[?62c", "", nullptr, Form::unknown,
         "\x1b[5 q", "\x1b[0m\x1b[?2004l\x1b[H"},
        {"only device attributes", "\x1b[?1;2c", "", nullptr, Form::unknown, "\x1b[0 q",
         "\x1b[0m\x1b[?2004l\x1b[H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The terminal: it answers once it has read all the questions of a round.
        std::string requested;
        std::thread terminal([&] {
            auto readUntil = [&](std::string_view questions) {
                std::string asked;
                char buffer[256];
                while (asked.find(questions) == std::string::npos) {
                    const ssize_t count = read(master_, buffer, sizeof buffer);
                    if (count <= 0) {
                        return std::string();
                    }
                    asked.append(buffer, static_cast<size_t>(count));
                }
                return asked.substr(0, asked.find(questions));
            };
            readUntil(terminalQuestions);
            type(c.answers);
            if (c.answersAfterRequest != nullptr) {
                requested = readUntil(altModeQuestions);
                type(c.answersAfterRequest);
            }
        });
        std::string leave;
        {
            TerminalSession session(slave_, slave_, TerminalCapabilities{});
            terminal.join();
            ASSERT_TRUE(session.active());
            EXPECT_EQ(session.altForm(), c.altForm);
            // What the program wrote after the first questions, less the second ones.
            EXPECT_EQ(requested + output(), std::string(c.requests) + "\x1b[?2004h\x1b[?1049h");
            EXPECT_EQ(session.normalCursor(), c.normalCursor);
            // The display shows its block cursor when the program ends: the terminal gets its
            // own style back first.
            noteCursorStyled(true);
        }
        EXPECT_EQ(output().substr(0, std::strlen(c.normalCursor) + std::strlen(c.leaveStart)),
                  std::string(c.normalCursor) + c.leaveStart);
    }
}

// The answers' tail comes after the session has stopped waiting for it: the keyboard keeps it
// out of the keys, and what is typed after it comes through.
TEST_F(PtyTest, LateAnswersReachTheKeyboardAsNoKeys) {
    const std::string answers = "\x1b[?1036;2$y\x1b[?1039;2$y\x1bP1$r2 q\x1b\\\x1b[?64;1;2c";
    std::thread terminal([&] {
        std::string asked;
        char buffer[256];
        while (asked.find(terminalQuestions) == std::string::npos) {
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) {
                return;
            }
            asked.append(buffer, static_cast<size_t>(count));
        }
        type("a" + answers.substr(0, 13));
    });
    TerminalSession session(slave_, slave_, TerminalCapabilities{});
    terminal.join();
    ASSERT_TRUE(session.active());
    EXPECT_EQ(session.altForm(), TerminalSession::AltForm::unknown) << "no answer in time";
    TerminalKeyboard keys(slave_, systemMonotonicClock(), {}, session.takeAnswerReader());
    type(answers.substr(13, 17));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(keys.readKey(), 'a') << "typed before the answers";
    type(answers.substr(30) + "b");
    EXPECT_EQ(keys.readKey(), 'b');
    EXPECT_FALSE(keys.keyWaiting());
}

TEST_F(PtyTest, LinuxConsoleSessionClearsInsteadOfLeavingAnAlternateScreen) {
    {
        TerminalSession session(slave_, slave_, capabilitiesFor("linux", nullptr));
        ASSERT_TRUE(session.active());
        EXPECT_EQ(output(), "");
    }
    EXPECT_EQ(output(), "\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
}

// A session that cannot show its screen refuses before it changes anything: no mode, no byte.
TEST_F(PtyTest, SessionRefusesWhatCannotShowItsScreen) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    struct Case {
        const char* name;
        int input;
        int output;
        TerminalCapabilities capabilities;
        const char* error;
    };
    const Case cases[] = {
        {"input from a pipe", pipeEnds[0], slave_, TerminalCapabilities{},
         "standard input is not a terminal"},
        {"output into a pipe", slave_, pipeEnds[1], TerminalCapabilities{},
         "standard output is not a terminal"},
        {"TERM=dumb", slave_, slave_, capabilitiesFor("dumb", nullptr),
         "the terminal (TERM=dumb) cannot place the cursor; a full-screen terminal is needed"},
    };
    termios original{};
    ASSERT_EQ(tcgetattr(slave_, &original), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalSession session(c.input, c.output, c.capabilities);
        EXPECT_FALSE(session.active());
        EXPECT_EQ(session.error(), c.error);
        termios now{};
        ASSERT_EQ(tcgetattr(slave_, &now), 0);
        EXPECT_TRUE(sameModes(now, original));
    }
    EXPECT_EQ(output(), "");
    pollfd piped{pipeEnds[0], POLLIN, 0};
    EXPECT_EQ(poll(&piped, 1, 0), 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST_F(PtyTest, KeyboardDecodesTypedBytesAndHoldsALoneEscape) {
    TerminalSession session(slave_, slave_, TerminalCapabilities{});
    TerminalKeyboard keys(slave_, systemMonotonicClock());
    EXPECT_EQ(keys.pollDescriptor(), slave_);
    EXPECT_FALSE(keys.keyWaiting());
    type("a\x1b[21;3~\x7f");
    EXPECT_EQ(keys.readKey(), 'a');
    EXPECT_EQ(keys.readKey(), 0);
    EXPECT_EQ(keys.readKey(), 0x71);
    EXPECT_TRUE(keys.keyWaiting());
    EXPECT_EQ(keys.readKey(), 8);

    type("\x1b");
    EXPECT_FALSE(keys.keyWaiting());
    const int pending = keys.msUntilPendingKey();
    EXPECT_GE(pending, 0);
    EXPECT_LE(pending, KeyDecoder::escapeTimeoutMs);
    EXPECT_EQ(keys.readKey(), 27); // given out by the timeout, not by more input
    EXPECT_EQ(keys.msUntilPendingKey(), -1);
}

// The decoder is told the time by the keyboard's clock: a lone Esc comes out once that clock has
// passed the escape time, and not before, however much real time goes by.
TEST_F(PtyTest, KeyboardTimesALoneEscapeByItsClock) {
    TerminalSession session(slave_, slave_, TerminalCapabilities{});
    FakeMonotonicClock clock(5000);
    TerminalKeyboard keys(slave_, clock);
    type("\x1b");
    pollfd readable{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 1000), 1);

    EXPECT_FALSE(keys.keyWaiting());
    EXPECT_EQ(keys.msUntilPendingKey(), KeyDecoder::escapeTimeoutMs);
    clock.advance(KeyDecoder::escapeTimeoutMs - 1);
    EXPECT_FALSE(keys.keyWaiting());
    EXPECT_EQ(keys.msUntilPendingKey(), 1);
    clock.advance(1);
    EXPECT_TRUE(keys.keyWaiting());
    EXPECT_EQ(keys.readKey(), 27);
}

TEST_F(PtyTest, HungUpTerminalEndsTheProgramInsteadOfSpinning) {
    close(master_); // the terminal goes away under the program
    master_ = -1;
    // The termination flag is program-wide: this runs in a child of its own, which the alarm
    // ends should the keyboard wait after all.
    EXPECT_EXIT(
        {
            alarm(5);
            TerminalKeyboard keys(slave_, systemMonotonicClock());
            const bool waiting = keys.keyWaiting();
            const int key = keys.readKey();
            std::exit(waiting && key == 27 && terminationRequested() && keys.pollDescriptor() == -1
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PtyTest, TerminationSignalCutsAWaitForAKeyShort) {
    EXPECT_EXIT(
        {
            installSignalHandlers();
            TerminalKeyboard keys(slave_, systemMonotonicClock());
            ualarm(100000, 0);
            std::signal(SIGALRM, [](int) { kill(getpid(), SIGTERM); });
            const int key = keys.readKey();
            std::exit(key == 27 && terminationRequested() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The main loop sleeps without a time-out: a signal taken after it last looked at the flags,
// just before its sleep began, must still end that sleep (the bound only keeps a fault from
// hanging the test).
TEST_F(PtyTest, ASignalBeforeAnUntimedWaitStillEndsIt) {
    EXPECT_EXIT(
        {
            installSignalHandlers();
            const int wake[] = {signalWakeDescriptor()};
            clearSignalWakes();
            const bool quietAfterClear = !waitForActivity(wake, 0);
            raise(SIGWINCH);
            const bool ended = waitForActivity(wake, 5000);
            clearSignalWakes();
            std::exit(quietAfterClear && ended && takeRedrawRequest() && !waitForActivity(wake, 0)
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PtyTest, DisplaySendsOnlyWhatChangedAndRedrawsAfterAResize) {
    TerminalDisplay display(slave_, TerminalCapabilities{}, systemMonotonicClock());
    Console screen;
    screen.attach(display);
    screen.present(true);
    const std::string first = output();
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);

    screen.gotoXY(1, 1);
    screen.putText("hi");
    screen.present(true);
    EXPECT_EQ(output(), "\x1b[1;1H\x1b[0;37;40mhi\x1b[1;3H");
    screen.present(true);
    EXPECT_EQ(output(), "");

    winsize smaller{};
    smaller.ws_col = 40;
    smaller.ws_row = 10;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &smaller), 0);
    installSignalHandlers();
    kill(getpid(), SIGWINCH);
    screen.present(true);
    const std::string redraw = output();
    EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(redraw.find("Terminal too small"), std::string::npos);
}

// Frames asked for within the interval of the display's own clock are put off; one after it,
// or a forced one, goes out.
TEST_F(PtyTest, DisplayCoalescesFramesByItsClock) {
    FakeMonotonicClock clock(1000);
    TerminalDisplay display(slave_, TerminalCapabilities{}, clock);
    Console screen;
    screen.attach(display);
    screen.present(true);
    output();

    screen.gotoXY(1, 1);
    screen.putText("a");
    clock.advance(TerminalDisplay::frameIntervalMs - 1);
    screen.present(false);
    EXPECT_EQ(output(), "");
    clock.advance(1);
    screen.present(false);
    EXPECT_EQ(output(), "\x1b[1;1H\x1b[0;37;40ma\x1b[1;2H");

    screen.putText("b");
    screen.present(false);
    EXPECT_EQ(output(), "");
    screen.present(true);
    EXPECT_EQ(output(), "\x1b[1;2H\x1b[0;37;40mb\x1b[1;3H");
}

} // namespace
