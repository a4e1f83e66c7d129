/*
 * Checks what leaves the port when keys are typed in line mode, pasted, echoed or mapped. Typed
 * text collects in the input row on screen row 24 and goes out on Enter with the configured line
 * end, after its escapes have been turned into bytes. The settings and the terminal's state are
 * shared with the main loop, so each test sets them before it types. Expectations compare the
 * bytes written with the rows and colours shown and, for received data, with the log buffer.
 */
#include "tests/unit/app/outgoing_fixture.h"

namespace {

// The terminal in line mode (or with the echo and maps of what goes out), keys typed into it.
class LineModeTest : public OutgoingTest {
protected:
    std::string inputRow() { return console().rowText(24); }
};

TEST_F(LineModeTest, ALineGoesOutWholeOnEnterWithItsLineEnd) {
    struct Case {
        const char* name;
        const char* lineEnd;
    };
    const Case cases[] = {{"CR", "\r"}, {"LF", "\n"}, {"CR LF", "\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh terminal, because toggleLineMode() flips the mode and would
        // switch it off again in the second case. The framework calls SetUp and TearDown around
        // the test as well, so both must bear being called twice in a row.
        SetUp();
        OutgoingSettings settings;
        settings.lineEnd = c.lineEnd;
        setOutgoingSettings(settings);
        toggleLineMode();
        // Only what is written from here on belongs to this case.
        const size_t before = written().size();
        type("*IDN?");
        EXPECT_EQ(written().substr(before), "") << "nothing goes while the line is typed";
        EXPECT_EQ(inputRow().substr(0, 6), "*IDN? ");
        type("\r");
        EXPECT_EQ(written().substr(before), std::string("*IDN?") + c.lineEnd);
        EXPECT_EQ(inputRow(), blank(80)) << "the row is empty for the next line";
        TearDown();
    }
}

TEST_F(LineModeTest, TheRowIsEditedBeforeItGoes) {
    toggleLineMode();
    // With | as the cursor the row goes RA|ED, R|ED after the backspace, RE|D, REA|D, then |EAD
    // after Home and Del, and R|EAD. The "!" is typed at the end and taken back before Enter.
    type("RAED");
    press(key_codes::left);
    press(key_codes::left);
    type("\b");
    press(key_codes::right);
    type("A");
    press(key_codes::home);
    press(key_codes::del);
    type("R");
    press(key_codes::end);
    type("!\b\r");
    EXPECT_EQ(written(), "READ\r");
}

TEST_F(LineModeTest, EscapesAreSentAsBytesAndAMalformedOneHoldsTheLine) {
    toggleLineMode();
    // The doubled backslashes put the escapes into the row as plain characters. \x06 and <ACK>
    // both become the byte 6, and \r becomes a CR in front of the one that Enter adds, which makes
    // five bytes.
    type("A\\x06<ACK>\\r");
    type("\r");
    EXPECT_EQ(written(), "A\x06\x06\r\r");

    type("B\\xZ1\r");
    EXPECT_EQ(written().size(), 5u) << "a malformed escape sends nothing";
    EXPECT_EQ(inputRow().substr(0, 6), "B\\xZ1 ") << "the line stays to be mended";
    const uint8_t error = attribute(colourScheme.errorText, colourScheme.errorBack);
    const uint8_t normal = attribute(colourScheme.lineText, colourScheme.lineBack);
    // Only the backslash and the x in columns 2 and 3 are marked, not the B before them or the Z
    // after them.
    EXPECT_EQ(attributeAt(1, 24), normal);
    EXPECT_EQ(attributeAt(2, 24), error);
    EXPECT_EQ(attributeAt(3, 24), error);
    EXPECT_EQ(attributeAt(4, 24), normal);

    // Left puts the cursor between Z and 1, the backspace removes the Z and the 4 takes its place.
    // The row then reads B\x41, which goes out as the two bytes "BA" and a CR.
    press(key_codes::left);
    type("\b4");
    type("\r");
    EXPECT_EQ(written().substr(5), "B\x41\r");
}

TEST_F(LineModeTest, UpAndDownWalkTheHistoryAndComeBackToTheDraft) {
    toggleLineMode();
    type("ID\r");
    type("READ\r");
    type("LOG 3\r");
    type("HE");
    press(key_codes::up);
    EXPECT_EQ(inputRow().substr(0, 6), "LOG 3 ");
    press(key_codes::up);
    press(key_codes::up);
    EXPECT_EQ(inputRow().substr(0, 3), "ID ");
    press(key_codes::up);
    EXPECT_EQ(inputRow().substr(0, 3), "ID ") << "no further than the oldest line";
    // From the oldest line three steps down pass READ and LOG 3 and end at the unfinished "HE",
    // which is kept while the history is shown.
    press(key_codes::down);
    press(key_codes::down);
    press(key_codes::down);
    EXPECT_EQ(inputRow().substr(0, 3), "HE ") << "the line being typed comes back";
    press(key_codes::up);
    press(key_codes::up);
    type("\r");
    EXPECT_EQ(written(), "ID\rREAD\rLOG 3\rREAD\r");
    // The history is a ring of ten slots, and historyHead is the one after the newest line. Adding
    // 9 steps back by one without going below zero: with the head at 0 the newest line is in slot
    // 9.
    EXPECT_TRUE(terminal.commandHistory[(terminal.historyHead + 9) % 10] == "READ");
    EXPECT_TRUE(terminal.commandHistory[(terminal.historyHead + 8) % 10] == "LOG 3")
        << "the line sent again is the newest, once";
}

TEST_F(LineModeTest, TheDataScreenMakesRoomAndTakesItsRowBack) {
    console().gotoXY(1, 24);
    console().putText("last row");
    toggleLineMode();
    EXPECT_EQ(textAt(1, 23, 8), "last row") << "the data moved up a row";
    EXPECT_EQ(textAt(63, 25, 8), "LINE    ");
    // The cursor moved up with the text and stands on row 23, now the last row of the data area,
    // so this line end scrolls the data instead of entering the input row.
    console().putText("\r\nnew");
    EXPECT_EQ(textAt(1, 23, 3), "new") << "data stays above the input row";
    type("abc");
    EXPECT_EQ(textAt(1, 24, 3), "abc");

    toggleLineMode();
    EXPECT_EQ(textAt(1, 24, 3), "   ");
    EXPECT_EQ(textAt(63, 25, 8), "END-BRK ");
    type("x");
    EXPECT_EQ(written(), "x") << "keys go out at once again";
}

TEST_F(LineModeTest, EndAndUpAreTheRowsWhileFunctionKeysKeepTheirCommands) {
    toggleLineMode();
    type("A");
    // Outside line mode End sends a BREAK, as the END-BRK field of the status row says.
    press(key_codes::end);
    press(key_codes::up);
    EXPECT_TRUE(serial_.breaks(com1).empty()) << "End moves in the row, no BREAK";
    press(key_codes::f4);
    EXPECT_EQ(terminal.hexMode, 1);
}

TEST_F(LineModeTest, TheEchoShowsWhatWentOutInItsColourAndNeverInTheLog) {
    terminal.localEcho = 1;
    terminal.loggingActive = 1; // no file: only the buffer is looked at
    type("ID\r");
    const uint8_t echo = attribute(colourScheme.echoText, colourScheme.dataBack);
    EXPECT_EQ(textAt(1, 1, 2), "ID");
    EXPECT_EQ(attributeAt(1, 1), echo);
    EXPECT_EQ(console().whereY(), 2) << "the line end is a new line";
    serial_.receive(com1, "OK\r\n");
    runPass();
    EXPECT_EQ(textAt(1, 2, 2), "OK");
    EXPECT_EQ(attributeAt(1, 2), attribute(colourScheme.asciiText, colourScheme.dataBack));
    // The length comes from logFill, which counts the bytes used in the buffer. An exact match
    // also shows that the echoed "ID" was not put there.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(terminal.logBuffer),
                          static_cast<size_t>(terminal.logFill)),
              "OK\r\n")
        << "the log buffer holds what was received";
}

TEST_F(LineModeTest, TheOutputMapChangesWhatGoesOutAndTheInputMapWhatIsShown) {
    OutgoingSettings settings;
    std::string bad;
    ASSERT_TRUE(parseLineEndMap("crlf,bsdel", settings.outputMap, bad));
    ASSERT_TRUE(parseLineEndMap("igncr,lfcrlf", settings.inputMap, bad));
    setOutgoingSettings(settings);
    type("A\b\r");
    // The backspace leaves as 0x7F and the single CR as CR LF.
    EXPECT_EQ(written(), "A\x7F\r\n");
    terminal.loggingActive = 1; // no file: only the buffer is looked at
    serial_.receive(com1, "one\rtwo\n");
    runPass();
    // igncr drops the received CR, so "two" follows "one" directly instead of overwriting it, and
    // lfcrlf makes the LF return to column 1 as well.
    EXPECT_EQ(textAt(1, 1, 7), "onetwo ") << "the CR went";
    EXPECT_EQ(console().whereX(), 1) << "the LF is a new line";
    EXPECT_EQ(console().whereY(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(terminal.logBuffer),
                          static_cast<size_t>(terminal.logFill)),
              "one\rtwo\n")
        << "the log keeps the bytes as they came";
}

TEST_F(LineModeTest, APasteGoesOutPacedPastTheInputRow) {
    OutgoingSettings settings;
    settings.pacing.lineDelayMs = 50;
    setOutgoingSettings(settings);
    toggleLineMode();
    type("typed");
    keys_.pushExtended(key_codes::pasteStart);
    keys_.pushText("ab\rc");
    keys_.pushExtended(key_codes::up); // not text: no part of the paste
    keys_.pushText("d\r");
    keys_.pushExtended(key_codes::pasteEnd);
    // The clock stands still during these passes, so the delay after the first CR cannot run out
    // and "cd" is held back however many passes it takes.
    while (keys_.keyWaiting()) {
        runPass();
    }
    EXPECT_EQ(written(), "ab\r");
    serial_.advance(49);
    runPass();
    EXPECT_EQ(written(), "ab\r");
    serial_.advance(1);
    runPass();
    EXPECT_EQ(written(), "ab\rcd\r");
    EXPECT_EQ(inputRow().substr(0, 6), "typed ") << "the row keeps what was typed";
}

TEST_F(LineModeTest, APasteLongerThanItsHoldGoesOutInPiecesAndNothingIsDropped) {
    OutgoingSettings settings;
    settings.pacing.lineDelayMs = 50;
    setOutgoingSettings(settings);
    // That is 4194307 bytes without a line end, so the line delay never comes into play and only
    // the size of the paste is tested.
    const std::string text = std::string(4 * 1024 * 1024, 'a') + "end";
    keys_.pushExtended(key_codes::pasteStart);
    keys_.pushText(text.c_str());
    while (keys_.keyWaiting()) {
        runPass();
    }
    EXPECT_FALSE(written().empty()) << "the held piece goes before the paste ends";
    keys_.pushExtended(key_codes::pasteEnd);
    for (int pass = 0; pass < 1000 && written().size() < text.size(); ++pass) {
        runPass();
    }
    // Compared inside EXPECT_TRUE, so that a failure prints the two sizes and not megabytes of
    // text.
    EXPECT_TRUE(written() == text) << written().size() << " bytes of " << text.size();
}

TEST_F(LineModeTest, WithoutOptionsKeysGoOutAsTheyAre) {
    type("A\b\r");
    EXPECT_EQ(written(), "A\b\r");
    EXPECT_EQ(textAt(1, 1, 3), "   ") << "no echo";
}

} // namespace
