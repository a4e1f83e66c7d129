/*
 * Checks how a script is found by name, started, chained and aborted, how the prompt for its name
 * behaves, and how queued annotations are drawn. The tests take the place of the main loop:
 * scriptStep runs one pass, clock_ moves only when advanced, and sent() hands over what went out
 * since it was last asked. Keys are queued before a call that reads them, and keys_ notes the
 * message on show at its reads. The suites are aliases of one fixture and work on the same global
 * terminal, so tests that loop over cases clear what one case leaves for the next.
 */
#include <algorithm>
#include <filesystem>

#include "app/annotation.h"
#include "tests/unit/app/script_fixture.h"

namespace {

using ScriptStart = ScriptTest;

TEST_F(ScriptStart, NamesAreUsedAsGivenWithTheDefaultExtensionWhenTheyHaveNoDot) {
    writeFile("TEST.SCR", "FROM TEST.SCR\n");
    writeFile("TEST", "FROM TEST\n");
    writeFile("lower.scr", "FROM lower.scr\n");
    writeFile("notes.txt", "FROM notes.txt\n");
    std::filesystem::create_directories(folder_ / "v1.2");
    writeFile("v1.2/RUN", "FROM v1.2/RUN\n");
    struct Case {
        const char* name;
        std::string firstLine;
    };
    // TEST and TEST.SCR both exist, and the bare name must pick the one with the extension. LOWER
    // finds lower.scr, so case may differ. In v1.2/RUN the dot of the folder already counts as a
    // dot in the name, so no extension is added.
    const std::vector<Case> cases = {
        {"TEST", "FROM TEST.SCR\r"},       {"notes.txt", "FROM notes.txt\r"},
        {"LOWER.SCR", "FROM lower.scr\r"}, {"LOWER", "FROM lower.scr\r"},
        {"v1.2/RUN", "FROM v1.2/RUN\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startScript(c.name);
        EXPECT_EQ(terminal.scriptActive, 1);
        scriptStep();
        EXPECT_EQ(sent(), c.firstLine);
    }
    EXPECT_TRUE(keys_.messages.empty());
}

TEST_F(ScriptStart, AMissingScriptNamesItAsPassedAndResetsTheScriptState) {
    // With the default extension the name adir leads to this folder, which must count as missing
    // although something of that name exists.
    std::filesystem::create_directories(folder_ / "adir.SCR");
    const std::string longName(70, 'n');
    struct Case {
        std::string name;
        std::string message;
    };
    // A long name keeps its last 42 characters behind three dots: 14 characters before the name,
    // 45 for it and 16 after it make 75, the limit checked below.
    const std::vector<Case> cases = {
        {"NOPE", "Script File: \"NOPE\" does not exist"},
        {"", "Script File: \"\" does not exist"},
        {"adir", "Script File: \"adir\" does not exist"},
        {"/dev/./null", "Script File: \"/dev/./null\" does not exist"},
        {longName,
         "Script File: \"..." + longName.substr(longName.size() - 42) + "\" does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A script that has turned on semicolons, pacing and a wait, so that the failed start has
        // something to reset. Four passes get it as far as the wait, with the line A still unsent.
        runFile("$F\n$d 5\n$W 62\nA\n");
        for (int pass = 0; pass < 4; ++pass) {
            clock_.advance(100);
            scriptStep();
        }
        // Without a wait in force here, the zero expected after the failed start would prove
        // nothing.
        ASSERT_NE(terminal.waitCharacter, 0);
        keys_.messages.clear();
        // The message stays until a key is read; an empty queue afterwards shows that both codes
        // of F1 were taken.
        keys_.pushExtended(key_codes::f1);
        startScript(c.name.c_str());
        EXPECT_EQ(keys_.queued(), 0u);
        ASSERT_FALSE(keys_.messages.empty());
        EXPECT_EQ(keys_.messages.front(), c.message);
        EXPECT_LE(keys_.messages.front().size(), 75u);
        EXPECT_EQ(terminal.scriptActive, 0);
        EXPECT_EQ(terminal.pauseActive, 0);
        EXPECT_EQ(terminal.sendSemicolons, 0);
        EXPECT_EQ(terminal.pacingInterval, 0);
        EXPECT_EQ(terminal.waitCharacter, 0);
        EXPECT_EQ(scriptField(), "Script");
        scriptStep();
        EXPECT_EQ(sent(), "") << "the old script is abandoned";
    }
}

TEST_F(ScriptStart, AChainedScriptKeepsPacingAndSemicolons) {
    // The semicolon in B;b goes out because the $F of the first script still holds in the second.
    // NOT SENT stands after $G and must not appear, since control does not come back to the first
    // script.
    writeFile("NEXT.SCR", "B;b\nC\n");
    runFile("$F\n$d 5\nA\n$G   NEXT\nNOT SENT\n");
    std::string all;
    for (int pass = 0; pass < 40; ++pass) {
        scriptStep();
        clock_.advance(10);
        all += sent();
    }
    EXPECT_EQ(all, "A\rB;b\rC\r");
    EXPECT_EQ(terminal.scriptActive, 0);
    EXPECT_TRUE(keys_.messages.empty());
}

TEST_F(ScriptStart, StartingKeepsThePromptName) {
    writeFile("OTHER.SCR", "X\n");
    terminal.scriptFileName = "FIRST.SCR";
    startScript("OTHER");
    // startScript leaves the name the prompt will offer next as it was; promptScript is what
    // replaces it.
    EXPECT_EQ(terminal.scriptFileName, "FIRST.SCR");
    EXPECT_EQ(scriptField(), "SCRIPT");
    EXPECT_TRUE(scriptFieldBlinks());
}

// The F2 prompt: the name popup spans columns 20 to 60, rows 9 to 12; its field is row 10.
using ScriptPrompt = ScriptTest;

TEST_F(ScriptPrompt, ANameTypedIntoThePromptStartsThatScript) {
    writeFile("GO.SCR", "GONE\n");
    terminal.scriptFileName = "GO";
    // The popup is gone once promptScript returns, so its rows are copied while a key is awaited.
    // Offset 19 and length 41 are columns 20 to 60.
    class LookingKeyboard : public QueueKeyboard {
    public:
        std::vector<std::string> rows;
        int readKey() override {
            for (int row = 9; row <= 11; ++row) {
                rows.push_back(console().rowText(row).substr(19, 41));
            }
            return QueueKeyboard::readKey();
        }
    } looking;
    // Declared after the keyboard and so destroyed before it, which keeps the installed keyboard
    // alive for as long as this object.
    TestDoubles lookingKeys;
    lookingKeys.install(looking);
    looking.push(key_codes::enter);
    promptScript();
    ASSERT_EQ(looking.rows.size(), 3u);
    std::string top = "\xC9" + std::string(39, '\xCD') + "\xBB";
    std::string bottom = "\xC8" + std::string(39, '\xCD') + "\xBC";
    // The titles replace as many frame characters as they are long, so the row stays 41 wide: 24
    // from offset 8 here, 16 from offset 12 in the bottom row.
    EXPECT_EQ(looking.rows[0], top.replace(8, 24, " Enter Script File Name "));
    EXPECT_EQ(looking.rows[1], "\xBA GO" + std::string(35, ' ') + " \xBA");
    EXPECT_EQ(looking.rows[2], bottom.replace(12, 16, " <ESC> to abort "));
    EXPECT_EQ(terminal.scriptActive, 1);
    EXPECT_EQ(terminal.scriptFileName, "GO.SCR");
    EXPECT_EQ(scriptField(), "SCRIPT");
    scriptStep();
    EXPECT_EQ(sent(), "GONE\r");
}

// The prompt's text is what its field shows; the script's path is that name in UTF-8, and the
// prompt offers a path back only as a text that gives the same path.
TEST_F(ScriptPrompt, NamesAreTheFilesTheFieldShows) {
    writeFile("\xC3\xA9T\xC3\xA9.SCR", "SUMMER\n");
    // A decoy named with the screen's own bytes: it would be opened if the typed text were used as
    // a path without conversion. Byte 82 is the é of the console's character set, C3 A9 the same
    // letter in UTF-8.
    writeFile("\x82T\x82.SCR", "NOT THIS\n");
    class FieldKeyboard : public QueueKeyboard {
    public:
        std::vector<std::string> fields;
        int readKey() override {
            fields.push_back(console().rowText(10).substr(21, 37));
            return QueueKeyboard::readKey();
        }
    } looking;
    TestDoubles lookingKeys;
    lookingKeys.install(looking);
    struct Case {
        const char* name;
        std::string scriptFileName; // the path the prompt starts from
        std::string shown;          // what its field starts with
        std::string typed;
    };
    const std::vector<Case> cases = {
        {"typed", "", "", "\x82T\x82"},
        {"a path from the command line, taken as it is", "\xC3\xA9T\xC3\xA9.SCR", "\x82T\x82.SCR",
         ""},
        {"a path the field cannot show starts it empty", "\xE4\xB8\xAD.SCR", "", "\x82T\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.scriptFileName = c.scriptFileName.c_str();
        looking.fields.clear();
        looking.pushText(c.typed.c_str());
        looking.push(key_codes::enter);
        promptScript();
        ASSERT_FALSE(looking.fields.empty());
        // The first read comes before any typed character has reached the field, so it shows the
        // name on offer, padded to the 37 columns of the field.
        EXPECT_EQ(looking.fields.front(), c.shown + std::string(37 - c.shown.size(), ' '));
        EXPECT_EQ(terminal.scriptActive, 1);
        EXPECT_EQ(terminal.scriptFileName, "\xC3\xA9T\xC3\xA9.SCR");
        scriptStep();
        EXPECT_EQ(sent(), "SUMMER\r");
        // With a script still active the next promptScript would ask whether to abort it and not
        // for a name.
        terminal.scriptInput.close();
        terminal.scriptActive = 0;
    }
}

TEST_F(ScriptPrompt, ThePromptRestoresTheScreenAndTheDataCursor) {
    console().gotoXY(7, 4);
    console().putText("data under the prompt");
    const int cursorX = console().whereX();
    const int cursorY = console().whereY();
    const std::vector<Cell> before = console().frame().cells;
    keys_.push(key_codes::escape);
    promptScript();
    // The whole frame is compared, so a change outside the popup fails too; the cursor's position
    // and shape are checked separately.
    EXPECT_EQ(console().frame().cells, before);
    EXPECT_EQ(console().whereX(), cursorX);
    EXPECT_EQ(console().whereY(), cursorY);
    EXPECT_EQ(console().cursorShape(), startCursorShape);
}

TEST_F(ScriptPrompt, AbandonedEmptyOrMissingNamesStartNothing) {
    std::filesystem::create_directories(folder_ / "folder.d");
    const std::string missing = "Script File does not exist";
    struct Case {
        const char* name;
        std::string typed;
        int finalKey;
        bool missingShown;
    };
    // folder.d has a dot and is taken as it stands, so it names the folder itself and is reported
    // like a missing file.
    const std::vector<Case> cases = {
        {"Esc", "", key_codes::escape, false},
        {"Esc after typing", "GO", key_codes::escape, false},
        {"Enter on an empty name", "", key_codes::enter, false},
        {"a missing file", "MISSING", key_codes::enter, true},
        {"a folder", "folder.d", key_codes::enter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.scriptFileName = "";
        keys_.messages.clear();
        keys_.pushText(c.typed.c_str());
        keys_.push(c.finalKey);
        // Only the message about a missing file needs a key to close it. Queued for the other
        // cases, F1 would be left over and the check for an empty queue would fail.
        if (c.missingShown) {
            keys_.pushExtended(key_codes::f1);
        }
        promptScript();
        EXPECT_EQ(keys_.queued(), 0u);
        EXPECT_EQ(keys_.emptyReads, 0);
        // Both codes of the extended key are read while the message is up.
        EXPECT_EQ(std::count(keys_.messages.begin(), keys_.messages.end(), missing),
                  c.missingShown ? 2 : 0);
        EXPECT_EQ(terminal.scriptActive, 0);
        EXPECT_FALSE(terminal.scriptInput.isOpen());
        // A name that could not be opened is not kept for the next prompt.
        EXPECT_EQ(terminal.scriptFileName, "");
        EXPECT_EQ(scriptField(), "Script");
    }
}

TEST_F(ScriptPrompt, ARunningScriptIsAbortedOnlyByY) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        bool aborted;
    };
    // A code of 0 announces an extended key, so the y after it is the second half of that key and
    // no answer. It must still be taken from the queue, or it would pass for a later key.
    const std::vector<Case> cases = {
        {"y", {'y'}, true},
        {"Y", {'Y'}, true},
        {"n", {'n'}, false},
        {"Esc", {key_codes::escape}, false},
        {"an extended key is read whole", {0, 'y'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the previous case left of its script.
        terminal.pacingInterval = 0;
        terminal.waitCharacter = 0;
        // Three passes bring this script to its wait, which gives the values a refused abort must
        // leave alone: semicolons on, pacing 5, paused, waiting for character 62.
        runFile("$F\n$d 5\n$W 62\nNEXT\n");
        for (int pass = 0; pass < 3; ++pass) {
            clock_.advance(100);
            scriptStep();
        }
        keys_.messages.clear();
        for (const int key : c.keys) {
            keys_.push(key);
        }
        promptScript();
        EXPECT_EQ(keys_.queued(), 0u);
        EXPECT_EQ(keys_.messages.front(), "Abort Script File?  (Y/N)");
        EXPECT_EQ(terminal.scriptActive, c.aborted ? 0 : 1);
        EXPECT_EQ(terminal.scriptInput.isOpen(), !c.aborted);
        EXPECT_EQ(terminal.sendSemicolons, c.aborted ? 0 : 1);
        EXPECT_EQ(terminal.pacingInterval, c.aborted ? 0 : 5);
        EXPECT_EQ(terminal.pauseActive, c.aborted ? 0 : 1);
        // A wait the aborted script left is discarded with the redraw of the field.
        EXPECT_EQ(terminal.waitCharacter, c.aborted ? 0 : 62);
        EXPECT_EQ(scriptField(), c.aborted ? "Script" : " WAIT ");
    }
}

using Annotation = ScriptTest;

TEST_F(Annotation, DrawsOneQueuedTextPerCallInWhiteOnTheBackgroundInForce) {
    console().textBackground(1);
    console().textColor(10);
    const uint8_t attributeBefore = console().attribute();
    console().gotoXY(3, 2);
    // Each command only adds its text to annotationText, closed by a CR; drawing is left to
    // drawAnnotation.
    executeScriptLine("$P Start\r");
    executeScriptLine("$T\r");
    EXPECT_EQ(sent(), "") << "annotations are not sent";

    drawAnnotation();
    // Braces are put around the text and the space after $P is kept, which makes eight characters
    // in columns 3 to 10. The CR that ends the text in the queue is not drawn.
    EXPECT_EQ(console().rowText(2).substr(2, 8), "{ Start}");
    for (int x = 3; x <= 10; ++x) {
        SCOPED_TRACE(x);
        // Background 1 in the high four bits and white, 15, in the low four give 1F; the text
        // colour 10 set above is not used.
        EXPECT_EQ(console().cellAt(x, 2).attribute, 0x1F);
    }
    EXPECT_EQ(console().whereX(), 1) << "CR LF after the text";
    EXPECT_EQ(console().whereY(), 3);
    EXPECT_EQ(console().attribute(), attributeBefore);
    // The first text has left the queue and the time from $T is still there with its CR, ready for
    // the next call.
    EXPECT_EQ(terminal.annotationText, "12:00:00.00\r");

    drawAnnotation();
    EXPECT_EQ(console().rowText(3).substr(0, 13), "{12:00:00.00}");
    EXPECT_EQ(terminal.annotationText, "");
    const std::vector<Cell> screen = console().frame().cells;
    drawAnnotation();
    EXPECT_EQ(console().frame().cells, screen) << "nothing queued, nothing drawn";
}

} // namespace
