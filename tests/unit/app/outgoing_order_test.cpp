/*
 * Checks the order and the timing of bytes when something new is sent while a paced send is still
 * queued: typed keys, a recalled command, script lines, Esc or a change of port. A test sets the
 * pacing, types while the clock stands still, then lets passFor() move the clock and run the main
 * loop, noting when each byte reached COM1. Offsets taken in SetUp() cut away what earlier cases
 * wrote, so the tables call SetUp() and TearDown() around each case. Expected times count from
 * that SetUp().
 */
#include "app/command_history.h"
#include "app/script_engine.h"
#include "tests/unit/app/outgoing_fixture.h"
#include "ui/status_bar.h"

namespace {

// What the operator sends while a paced send is still queued, on the loopback line and its
// clock, a pass each millisecond (each ten for the scripts, whose clock counts hundredths).
class OutgoingOrderTest : public OutgoingTest {
protected:
    // Port numbers count from zero, so COM2 is 1.
    static constexpr int16_t com2 = 1;

    void SetUp() override {
        OutgoingTest::SetUp();
        times_.clear();
        start_ = serialService().clock().milliseconds();
        // The cases of a table run on the same line: each looks at what it wrote.
        before_ = written().size();
        before2_ = serial_.written(com2).size();
    }

    // Starts from default settings each time, so nothing of an earlier case's map or pacing stays.
    // An empty outputMap skips the parser and leaves the map at its default.
    void pace(const Pacing& pacing, const char* outputMap = "") {
        OutgoingSettings settings;
        settings.pacing = pacing;
        std::string bad;
        EXPECT_TRUE(*outputMap == '\0' || parseLineEndMap(outputMap, settings.outputMap, bad));
        setOutgoingSettings(settings);
    }
    // Passes for that many milliseconds, noting when each byte went to COM1.
    void passFor(int64_t milliseconds, int32_t stepMs = 1) {
        // The clock moves before the pass, so a byte due at 100 ms is sent and noted in the pass
        // at 100. The hundredths clock moves only with steps of 10 ms or more; a smaller step
        // would be 0 hundredths in whole numbers.
        for (int64_t i = 0; i < milliseconds; i += stepMs) {
            serial_.advance(stepMs);
            if (stepMs >= 10) {
                clock_.advance(stepMs / 10);
            }
            runPass();
            noteTimes();
        }
    }
    // What this case wrote to COM1 and COM2.
    std::string sent() { return written().substr(before_); }
    std::string sent2() { return serial_.written(com2).substr(before2_); }
    void noteTimes() {
        // Gives the present time to each byte not yet noted, so it must run before the clock moves
        // on. Bytes written in the same pass share one time.
        while (times_.size() < sent().size()) {
            times_.push_back(elapsed());
        }
    }
    int64_t elapsed() { return serialService().clock().milliseconds() - start_; }
    // When the nth byte written went, from the test's start.
    int64_t timeOf(std::size_t index) { return index < times_.size() ? times_[index] : -1; }
    // The field is eight characters wide, which is why the expected texts are padded with blanks.
    std::string sendField() { return textAt(63, 25, 8); }

    std::vector<int64_t> times_;
    int64_t start_ = 0;
    std::size_t before_ = 0;
    std::size_t before2_ = 0;
};

// The fault: a key typed after a paced line went out between the line's bytes.
TEST_F(OutgoingOrderTest, AKeyTypedWhileALineIsQueuedGoesBehindItWithItsPacing) {
    struct Case {
        const char* name;
        Pacing pacing;
        const char* outputMap;
        const char* typed; // after line mode is left
        const char* sent;
        int64_t lastAt; // when the last byte typed went
        std::vector<int64_t> answersAt = {};
    };
    // With 20 ms a byte and 100 ms a line, "one" and its CR go at 0, 20, 40 and 60, the second
    // line from 160 to 220, then q at 320 and r at 340. In the answered case the '>' arrives at 80
    // and q goes at 81, a pass later. Unanswered, each of the two lines costs its full 300 ms,
    // which gives 600.
    const Case cases[] = {
        {"byte delay", {500, 0, -1, 2000}, "", "q", "one\rtwo\rq", 4000},
        {"line delay", {0, 100, -1, 2000}, "", "q", "one\rtwo\rq", 200},
        {"line delay and byte delay", {20, 100, -1, 2000}, "", "qr", "one\rtwo\rqr", 340},
        {"wait, answered", {0, 0, '>', 2000}, "", "q", "one\rtwo\rq", 81, {40, 80}},
        {"wait, timed out", {0, 0, '>', 300}, "", "q", "one\rtwo\rq", 600},
        {"the key is mapped as at once",
         {0, 100, -1, 2000},
         "crlf",
         "\r",
         "one\r\ntwo\r\n\r\n",
         200},
        {"unpaced, nothing is left queued", {0, 0, -1, 2000}, "", "q", "one\rtwo\rq", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        pace(c.pacing, c.outputMap);
        for (const int64_t at : c.answersAt) {
            serial_.receiveAt(com1, start_ + at, ">");
        }
        toggleLineMode();
        type("one\rtwo\r");
        press(key_codes::altL);
        type(c.typed);
        // Typing does not move the clock, so what has gone so far is noted at 0 here, before
        // passFor() advances it.
        noteTimes();
        passFor(5000);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(timeOf(sent().size() - 1), c.lastAt);
        TearDown();
    }
}

TEST_F(OutgoingOrderTest, TheCommandBufferLineGoesBehindAQueuedPaste) {
    terminal.typedLine = "ID";
    rememberLine();
    terminal.typedLine = "";
    pace({0, 100, -1, 2000});
    press(key_codes::pasteStart);
    type("A\rB\r");
    press(key_codes::pasteEnd);
    keys_.pushExtended(key_codes::up); // the command buffer, on the newest line
    keys_.push('\r');
    runPass();
    passFor(300);
    EXPECT_EQ(sent(), "A\rB\rID\r");
    EXPECT_EQ(timeOf(4), 200) << "after the paste's second line and its delay";
}

TEST_F(OutgoingOrderTest, EscStopsAPacedSendAndShowsItInTheSendField) {
    struct Case {
        const char* name;
        bool lineMode;
        const char* fieldAfter;
    };
    const Case cases[] = {{"a line", true, "LINE    "}, {"a paste", false, "END-BRK "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // At 500 ms a byte, one of six has gone at once (16%) and three after 1000 ms (50%). The
        // 3000 ms passed after Esc would be ample for the other three.
        pace({500, 0, -1, 2000});
        drawSendField(-1);
        if (c.lineMode) {
            toggleLineMode();
            type("hello\r");
        } else {
            press(key_codes::pasteStart);
            type("hello\r");
            press(key_codes::pasteEnd);
        }
        EXPECT_EQ(sendField(), "SND 16% ") << "the first of six bytes went";
        passFor(1000);
        EXPECT_EQ(sendField(), "SND 50% ");
        keys_.push(key_codes::escape);
        runPass();
        EXPECT_EQ(sendField(), c.fieldAfter);
        passFor(3000);
        EXPECT_EQ(sent(), "hel") << "nothing more goes, Esc neither";
        if (!c.lineMode) {
            type("x");
            EXPECT_EQ(sent(), "helx") << "a key goes at once again";
        }
        TearDown();
    }
}

TEST_F(OutgoingOrderTest, APortChangedOrOpenedAgainDropsWhatWasQueuedForIt) {
    struct Case {
        const char* name;
        void (*change)();
        int16_t newPort;
    };
    const Case cases[] = {
        {"$C to another port", [] { executeScriptLine("$C COM2:9600,N,8,1\r"); }, com2},
        {"the same port opened again", [] { terminal.port.open(com1, 9600, 'N', 8, 1); }, com1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // At 100 ms a byte, h goes at 0 and e at 100, so four bytes are still queued when the port
        // changes at 150.
        pace({100, 0, -1, 2000});
        drawSendField(-1);
        toggleLineMode();
        type("hello\r");
        passFor(150);
        // Both changes must empty the queue, even when the port number stays the same: the rest of
        // "hello" must appear on neither line.
        c.change();
        press(key_codes::altL);
        type("q");
        passFor(1000);
        EXPECT_EQ(sent(), c.newPort == com1 ? "heq" : "he");
        EXPECT_EQ(sent2(), c.newPort == com2 ? "q" : "") << "the key went at once, on the new line";
        EXPECT_EQ(sendField(), "END-BRK ");
        TearDown();
    }
}

TEST_F(OutgoingOrderTest, AScriptLineWaitsForTheQueueAndKeepsItsOwnPacing) {
    pace({0, 200, -1, 2000});
    toggleLineMode();
    type("A\rB\r");
    // The script starts while "B" is still held back until 200. $d uses up the pass at 200, ONE
    // goes at 210, and TWO 300 ms later at 510, not 200 ms later as the pacing of typed lines
    // would have it.
    terminal.commandText = "$d 3\rONE\rTWO\r";
    passFor(1000, 10);
    EXPECT_EQ(sent(), "A\rB\rONE\rTWO\r");
    EXPECT_EQ(timeOf(4), 210) << "the pass after the queue emptied ($d took the one before)";
    EXPECT_EQ(timeOf(8), 510) << "the next after the script's own 0.3 s";
}

} // namespace
