/*
 * Drives the terminal from the keyboard side: a test queues keys, runs passes of the main loop and
 * then looks at the bytes written to the line, the terminal's state and the screen. A pass takes
 * one key command, and an extended key's two codes go together. Keys for a prompt have to be
 * queued before the pass that opens it, because the prompt reads them within that pass. Scripts
 * and received data are handled by the same passes, which lets the tests check how keys and
 * scripts affect each other.
 */
#include "app/key_commands.h"
#include "app/main_loop.h"
#include "app/script_engine.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"

namespace {

using KeyCommandTest = TerminalTest;

TEST_F(KeyCommandTest, CharacterKeysGoToTheLineAsTheyAre) {
    struct Case {
        const char* name;
        int key;
        uint8_t waitCharacter;
        std::string sent;
        uint8_t waitAfter;
    };
    // Esc has two meanings: with a wait pending it ends the wait and sends nothing, otherwise it
    // is sent as byte 1B. Any other key is sent while the wait stays as it was.
    const Case cases[] = {
        {"a letter", 'A', 0, "A", 0},
        {"CR", 13, 0, "\r", 0},
        {"BS with nothing typed", 8, 0, "\b", 0},
        {"Ctrl-C is a character", 3, 0, "\x03", 0},
        {"a high byte", 0xE9, 0, "\xE9", 0},
        {"Esc without a wait", 27, 0, "\x1B", 0},
        {"Esc cancels a wait and is not sent", 27, '>', "", 0},
        {"another key leaves the wait", 'x', '>', "x", '>'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh terminal, so a character typed in one row is not part of the typed
        // line in the next.
        SetUp();
        terminal.waitCharacter = c.waitCharacter;
        // Output is compared from this point on, so only what this row's key sent counts.
        const size_t before = written().size();
        keys_.push(c.key);
        runPass();
        EXPECT_EQ(written().substr(before), c.sent);
        EXPECT_EQ(terminal.waitCharacter, c.waitAfter);
        TearDown();
    }
}

TEST_F(KeyCommandTest, TypedCharactersAreRememberedAsALineAtCr) {
    // Six keys need six passes. The backspace is sent like any key but also takes X out of the
    // remembered line, which leaves ABC.
    keys_.pushText("ABX\bC\r");
    for (int i = 0; i < 6; ++i) {
        runPass();
    }
    EXPECT_EQ(written(), "ABX\bC\r") << "every key reaches the instrument";
    EXPECT_TRUE(terminal.commandHistory[0] == "ABC");
    EXPECT_TRUE(terminal.typedLine == "");
    keys_.pushText("\r");
    runPass();
    // An empty line stored by the second CR would have moved ABC on to this slot.
    EXPECT_TRUE(terminal.commandHistory[1] == "") << "CR alone stores nothing";
}

// The keyboard reads a character as a chord's 8-bit Alt form only for a key that has a command.
TEST_F(KeyCommandTest, KeysWithoutACommandSendNothingAndChangeNothing) {
    const int unbound[] = {key_codes::f7,    key_codes::f9,   key_codes::f10,  key_codes::pageDown,
                           key_codes::home,  key_codes::down, key_codes::left, key_codes::right,
                           key_codes::altA,  key_codes::altZ, key_codes::altI, key_codes::altTab,
                           key_codes::insert};
    for (int scanCode : {key_codes::f1, key_codes::f8, key_codes::altF1, key_codes::altF10,
                         key_codes::altS, key_codes::altX, key_codes::ctrlPageDown}) {
        EXPECT_TRUE(extendedKeyHasCommand(scanCode)) << scanCode;
    }
    // With text on the screen, a key that clears or redraws it makes the cells differ.
    console().putText("data");
    const std::vector<Cell> before = console().frame().cells;
    for (int scanCode : unbound) {
        SCOPED_TRACE(scanCode);
        keys_.pushExtended(scanCode);
        runPass();
        EXPECT_EQ(written(), "");
        EXPECT_EQ(terminal.exitRequested, 0);
        EXPECT_EQ(terminal.hexMode, 0);
        EXPECT_TRUE(console().frame().cells == before);
        // A second code left in the queue would be taken as a typed character in the next pass and
        // sent to the line.
        EXPECT_EQ(keys_.queued(), 0u) << "both codes of the key are taken";
        EXPECT_FALSE(extendedKeyHasCommand(scanCode));
    }
}

TEST_F(KeyCommandTest, F4SwitchesHexModeAndItsStatusField) {
    keys_.pushExtended(key_codes::f4);
    runPass();
    EXPECT_EQ(terminal.hexMode, 1);
    EXPECT_EQ(textAt(27, 25, 5), " HEX ");
    serial_.receive(com1, "\r\n");
    runPass();
    // In hex mode CR and LF are shown as digits and do not move the cursor to a new line.
    EXPECT_EQ(textAt(1, 1, 4), "0D0A");
    keys_.pushExtended(key_codes::f4);
    runPass();
    EXPECT_EQ(terminal.hexMode, 0);
    EXPECT_EQ(textAt(27, 25, 5), "ASCII");
    EXPECT_EQ(written(), "");
}

TEST_F(KeyCommandTest, F8ClearsTheDataScreenButNotTheStatusBar) {
    // The status bar is row 25, outside the data window. After writing there the test has to
    // return to the data screen, or the received lines would be drawn in the status row.
    console().window(1, 25, 80, 25);
    console().putText("STATUS");
    returnToDataScreen();
    serial_.receive(com1, "line one\r\nline two");
    runPass();
    keys_.pushExtended(key_codes::f8);
    runPass();
    for (int y = 1; y <= 24; ++y) {
        EXPECT_EQ(textAt(1, y, 80), blank(80)) << y;
    }
    EXPECT_EQ(textAt(1, 25, 6), "STATUS");
    serial_.receive(com1, "new");
    runPass();
    EXPECT_EQ(textAt(1, 1, 3), "new") << "the cursor is at the top left";
}

TEST_F(KeyCommandTest, AltFunctionKeysRunTheirScriptFromTheProgramDirectory) {
    TemporaryFolder folder;
    folder.write("ALT-F3.SCR", "three\n");
    folder.write("ALT-F10.SCR", "ten\n");
    terminal.programDirectory = (folder.path() + "/").c_str();
    // The codes of the Alt function keys follow one another, so altF1 plus 2 is Alt-F3.
    keys_.pushExtended(key_codes::altF1 + 2);
    runPass();
    EXPECT_EQ(terminal.scriptActive, 1);
    EXPECT_EQ(written(), "three\r") << "the key's pass was idle and took the first line";
    keys_.pushExtended(key_codes::altF10);
    runPass();
    EXPECT_EQ(written(), "three\rten\r");
}

TEST_F(KeyCommandTest, EscLetsAWaitingScriptGoOnWithoutSendingEsc) {
    TemporaryFolder folder;
    folder.write("WAIT.SCR", "$W 62\nnext\n");
    startScript(folder.file("WAIT.SCR").c_str());
    runPass();
    // The script's $W 62 waits for character 62, which is '>'.
    EXPECT_EQ(terminal.waitCharacter, 62);
    // A further pass shows that the wait holds: without it the script would send its next line
    // here.
    runPass();
    EXPECT_EQ(written(), "");
    keys_.push(27);
    runPass();
    EXPECT_EQ(written(), "next\r");
}

TEST_F(KeyCommandTest, EndSendsABreakOf700Milliseconds) {
    keys_.pushExtended(key_codes::end);
    runPass();
    // The whole list is compared, so a second break or one sent on another occasion would fail as
    // well.
    EXPECT_EQ(serial_.breaks(com1), std::vector<uint16_t>{700});
    EXPECT_EQ(written(), "");
}

TEST_F(KeyCommandTest, CtrlPgUpAndAltSAskForFilesToSend) {
    for (int scanCode : {key_codes::ctrlPageUp, key_codes::altS}) {
        SCOPED_TRACE(scanCode);
        // Taken anew for each key, so the screen must return to what it was just before that
        // prompt opened.
        const std::vector<Cell> before = console().frame().cells;
        keys_.pushExtended(scanCode);
        // Queued ahead of the pass, since the prompt waits for its answer inside it.
        keys_.push(key_codes::escape);
        runPass();
        // The prompt took the Esc: it never reached the line.
        EXPECT_EQ(written(), "");
        EXPECT_EQ(keys_.queued(), 0u);
        EXPECT_TRUE(console().frame().cells == before);
    }
}

TEST_F(KeyCommandTest, AltXRequestsTheEndWithoutSendingAnything) {
    keys_.pushExtended(key_codes::altX);
    runPass();
    // The key only sets a request. The pass still finishes normally, which is why the state can be
    // checked here.
    EXPECT_EQ(terminal.exitRequested, 1);
    EXPECT_EQ(written(), "");
}

} // namespace
