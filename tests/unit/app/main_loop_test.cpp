/*
 * Drives the main loop against a loopback serial line, a queue of keys and a character-cell
 * screen, then checks what was drawn, sent, logged or left in the global terminal state. Bytes and
 * keys are queued first and the pass is run afterwards, so each expectation describes what that
 * pass found waiting. The cursor, the log buffer and the queued annotation and script text carry
 * over from one pass to the next within a test, which makes the order of the passes part of the
 * result. The tests at the end call the whole loop instead and pin down when it stops.
 */
#include "app/data_log.h"
#include "app/main_loop.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"

namespace {

using namespace std::string_literals;

class ReceiveTest : public TerminalTest {
protected:
    // One pass with these bytes waiting on the line.
    PassOutcome receive(const std::string& bytes) {
        serial_.receive(com1, bytes);
        return runPass();
    }
};

TEST_F(ReceiveTest, DisplayRulesForAsciiAndHex) {
    struct Case {
        const char* name;
        bool hex;
        std::string bytes;
        std::vector<std::string> rows; // the data screen's first rows afterwards
    };
    // The first literal is split after \x07 because the B would otherwise be read as another hex
    // digit, and its s suffix keeps the embedded NUL. In the CR and LF case, x overwrites A and
    // leaves the cursor in column 2, so after the LF y lands in column 2 of the next row. In the
    // BS case the first BS has no effect in column 1, and the last two go back over B and A, so Z
    // replaces A.
    const Case cases[] = {
        {"bell and NUL are blanks",
         false,
         "A\x07"
         "B\0C"s,
         {"A B C"}},
        {"CR to the first column, LF down", false, "ABCD\rx\ny", {"xBCD", " y"}},
        {"BS one left, not past the first column", false, "\bAB\b\bZ", {"ZB"}},
        {"CP437 glyph bytes drawn as they are", false, "\x10\xDB\xFF", {"\x10\xDB\xFF"}},
        {"HEX pairs for bell and NUL", true, "\x07\0"s, {"0700"}},
        {"HEX CR LF stays on the row", true, "A\r\nB", {"410D0A42"}},
        {"HEX high bytes upper case", true, "\xAB\xFF\x10", {"ABFF10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh screen and cursor. The framework has already run SetUp once, so
        // it has to bear a second call before the first TearDown.
        SetUp();
        terminal.hexMode = c.hex ? 1 : 0;
        const PassOutcome outcome = receive(c.bytes);
        EXPECT_TRUE(outcome.bytesReceived);
        for (size_t row = 0; row < c.rows.size(); ++row) {
            const std::string& expected = c.rows[row];
            // All 80 columns are compared, so a stray character to the right of the expected text
            // fails too.
            EXPECT_EQ(textAt(1, static_cast<int>(row) + 1, 80),
                      expected + blank(80 - static_cast<int>(expected.size())));
        }
        TearDown();
    }
}

TEST_F(ReceiveTest, HexWrapsAtTheRightEdgeAndScrollsAboveTheStatusBar) {
    console().window(1, 25, 80, 25);
    console().putText("STATUS");
    // The window is still the status row here. The data screen has to be restored before the
    // cursor is placed, or row 24 would be counted in the wrong window.
    returnToDataScreen();
    console().gotoXY(1, 24);
    terminal.hexMode = 1;
    // 41 bytes make 82 digits: 40 pairs fill row 24, and the last pair wraps. That scrolls the
    // full row up to 23 and leaves 5A at the start of row 24.
    receive(std::string(41, '\x5A'));
    std::string fullRow;
    for (int i = 0; i < 40; ++i) {
        fullRow += "5A";
    }
    EXPECT_EQ(textAt(1, 23, 80), fullRow);
    EXPECT_EQ(textAt(1, 24, 4), "5A  ");
    EXPECT_EQ(textAt(1, 25, 6), "STATUS");
}

TEST_F(ReceiveTest, ALineErrorColoursItsWholeBatchThenTheNextBatchIsNormal) {
    // Injected before the bytes are read, so this one status colours all three cells of the first
    // batch and is used up by the time the second one is drawn.
    serial_.injectLineStatus(com1, LineFraming);
    receive("bad");
    receive("ok");
    const uint8_t error = attribute(colourScheme.errorText, colourScheme.errorBack);
    const uint8_t normal = attribute(colourScheme.asciiText, colourScheme.dataBack);
    EXPECT_EQ(textAt(1, 1, 5), "badok");
    for (int x = 1; x <= 3; ++x) {
        EXPECT_EQ(attributeAt(x, 1), error) << x;
    }
    EXPECT_EQ(attributeAt(4, 1), normal);
    EXPECT_EQ(attributeAt(5, 1), normal);
    EXPECT_EQ(terminal.port.lineStatus(), 0);
}

TEST_F(ReceiveTest, ErrorColoursInMonochromeAndHexColoursInHexMode) {
    fillColourScheme(0);
    serial_.injectLineStatus(com1, LineParity);
    receive("e");
    EXPECT_EQ(attributeAt(1, 1), 0x70); // black on light grey
    terminal.hexMode = 1;
    fillColourScheme(1);
    // The byte 0x68 is drawn as the digits 6 and 8 after the e, so column 2 holds the first of
    // them.
    receive("h");
    EXPECT_EQ(attributeAt(2, 1), attribute(colourScheme.hexText, colourScheme.dataBack));
}

TEST_F(ReceiveTest, LastReceivedCharIsTheBatchsLastByteAsReceived) {
    receive("ab\x07");
    EXPECT_EQ(terminal.lastReceivedChar, 7);
    EXPECT_EQ(textAt(1, 1, 3), "ab ");
    runPass();
    EXPECT_EQ(terminal.lastReceivedChar, 7) << "an idle pass leaves it";
}

TEST_F(ReceiveTest, TheArrivalTimeIsNotedOnlyForABatch) {
    // Moves the clock away from any time noted earlier, so an arrival time that was not updated
    // differs from the present.
    serial_.advance(1500);
    runPass();
    EXPECT_NE(terminal.lastReceiveMs, serial_.clock().milliseconds());
    receive("x");
    EXPECT_EQ(terminal.lastReceiveMs, serial_.clock().milliseconds());
}

TEST_F(ReceiveTest, WithoutLoggingTheBufferStartsOverEveryPass) {
    receive("12345");
    EXPECT_EQ(terminal.logFill, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(terminal.logBuffer), 5), "12345");
    receive("ab");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(terminal.logBuffer), 2), "ab");
}

TEST_F(ReceiveTest, WhileLoggingAReadNeverPassesTheBufferEnd) {
    terminal.loggingActive = 1;
    // Leaves room for 10 bytes. Of the 25 waiting, 10 are read and drawn, and 15 stay on the line.
    terminal.logFill = TerminalState::logBufferSize - 10;
    receive(std::string(25, 'q'));
    EXPECT_EQ(serial_.waiting(com1), 15u);
    const char* tail =
        reinterpret_cast<const char*>(terminal.logBuffer) + terminal.logBufferSize - 10;
    EXPECT_EQ(std::string(tail, 10), std::string(10, 'q'));
    EXPECT_EQ(textAt(1, 1, 11), std::string(10, 'q') + " ");
}

TEST_F(ReceiveTest, WhileLoggingABatchReachesTheFileOnceTheLineIsQuiet) {
    TemporaryFolder folder;
    ASSERT_TRUE(terminal.logFile.open(folder.file("log").c_str(), LogFile::Mode::overwrite));
    terminal.loggingActive = 1;
    receive("first\r\n");
    receive("second");
    // The quiet time counts from the second batch. One millisecond short writes nothing; exactly
    // logQuietMs is enough, and both batches then go out together.
    serial_.advance(logQuietMs - 1);
    runPass();
    EXPECT_EQ(folder.read("log"), "") << "the line has not been quiet long enough";
    serial_.advance(1);
    runPass();
    EXPECT_EQ(folder.read("log"), "first\r\nsecond");
    EXPECT_EQ(terminal.logFill, 0);
}

TEST_F(ReceiveTest, OneReadTakesAtMost32000Bytes) {
    const std::string flood(40000, 'z');
    receive(flood);
    EXPECT_EQ(serial_.waiting(com1), 8000u);
}

TEST_F(ReceiveTest, AKeyAndItsEchoInOnePass) {
    keys_.push('R');
    serial_.receive(com1, "r");
    const PassOutcome outcome = runPass();
    EXPECT_TRUE(outcome.keyHandled);
    EXPECT_TRUE(outcome.bytesReceived);
    EXPECT_EQ(written(), "R");
    EXPECT_EQ(textAt(1, 1, 1), "r");
}

TEST_F(ReceiveTest, APassDrawsTheQueuedAnnotationBeforeTheBatch) {
    // Each annotation ends at its CR. The first is drawn in braces and followed by a new line, so
    // the batch starts on row 2.
    terminal.annotationText = "first\rsecond\r";
    serial_.receive(com1, "data");
    runPass();
    EXPECT_EQ(textAt(1, 1, 7), "{first}");
    EXPECT_EQ(textAt(1, 2, 5), "data ");
    EXPECT_TRUE(terminal.annotationText == "second\r") << "one annotation per pass";
}

TEST_F(ReceiveTest, ScriptLinesAreTakenOnlyInIdlePasses) {
    terminal.commandText = "one\rtwo\r";
    serial_.receive(com1, "busy");
    runPass();
    EXPECT_EQ(written(), "") << "a pass with a batch takes no script line";
    runPass();
    EXPECT_EQ(written(), "one\r");
    runPass();
    EXPECT_EQ(written(), "one\rtwo\r");
}

TEST_F(ReceiveTest, OnlyOneKeyIsTakenPerPass) {
    keys_.pushText("ab");
    runPass();
    EXPECT_EQ(written(), "a");
    runPass();
    EXPECT_EQ(written(), "ab");
}

TEST_F(ReceiveTest, TheLoopEndsAfterThePassThatSetExitRequested) {
    // The first pass sends x and the second takes Alt-X, so y is still queued when the loop ends.
    keys_.pushText("x");
    keys_.pushExtended(key_codes::altX);
    keys_.pushText("y");
    runMainLoop();
    EXPECT_EQ(written(), "x");
    EXPECT_EQ(keys_.queued(), 1u);
}

TEST_F(ReceiveTest, NoPassRunsWhenExitIsAlreadyRequested) {
    terminal.exitRequested = 1;
    keys_.pushText("x");
    runMainLoop();
    EXPECT_EQ(written(), "");
}

} // namespace
