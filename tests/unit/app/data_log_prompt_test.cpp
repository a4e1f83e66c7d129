/*
 * Drives toggleLog with queued keys and openLog with names as a script gives them, then checks the
 * file on disk, the log field, the tones and the screen left behind. The keyboard double keeps a
 * picture of the screen for its key reads, so a message that is gone when the call returns can
 * still be examined. The fixture prepares one test, not one table row, so rows that share files,
 * tones or pictures put them back themselves. Text is written straight through terminal.logFile,
 * and the log is closed before the file is read back.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "data_log_fixture.h"
#include "platform/terminal/keyboard.h"

namespace {

using DataLogPromptTest = DataLogTest;
using Tones = std::vector<RecordingSpeaker::Tone>;
using Lines = std::vector<std::string>;

// Expected once when a log starts; an abandoned prompt or a file that cannot be opened stays
// silent.
const RecordingSpeaker::Tone startTone{1200, 100};
// Expected when toggleLog ends a running log, but not when openLog replaces one log with another.
const RecordingSpeaker::Tone stopTone{600, 100};

// An extended key arrives as two codes, this one first, so a case has to queue both.
constexpr int extended = key_codes::extended;

// The message row of a message window, screenRows / 2, as the screen showed it at a key read.
std::string messageRow(const std::vector<Cell>& screen) {
    // Screen coordinates count from 1 and the cells from 0. With 25 rows the message row is 12,
    // and its first cell is (12 - 1) * 80 + 0 = 880.
    std::string row;
    for (int x = 1; x <= Console::columns; ++x) {
        row.push_back(static_cast<char>(
            screen[static_cast<size_t>(screenRows / 2 - 1) * 80 + static_cast<size_t>(x - 1)]
                .character));
    }
    return row;
}

// Looks for a part of the row, so the frame and the padding around the text do not matter. An
// empty text is found in any row and would prove nothing.
bool showed(const std::vector<Cell>& screen, const std::string& text) {
    return messageRow(screen).find(text) != std::string::npos;
}

// Each row is one full dialogue: the keys typed, whether logging is on afterwards, and what the
// file holds once "new" has been written.
TEST_F(DataLogPromptTest, AnswersToTheNamePrompt) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        bool logging;
        std::string file;     // the file logged to, or that must be left alone
        std::string expected; // its contents after "new" was logged
        std::string message;  // shown while the program waited for the last key, if any
    };
    // QUIRNO.LOG and old.log hold "old" when each case starts; new.log does not exist.
    const Case cases[] = {
        {"CR on the empty field appends to the default file",
         {'\r'},
         true,
         "QUIRNO.LOG",
         "oldnew",
         ""},
        {"a new name is created",
         {'n', 'e', 'w', '.', 'l', 'o', 'g', '\r'},
         true,
         "new.log",
         "new",
         ""},
        {"Y empties an existing file",
         {'o', 'l', 'd', '.', 'l', 'o', 'g', '\r', 'Y'},
         true,
         "old.log",
         "new",
         "File exists, overwrite?  (Y/N)"},
        {"y empties it too",
         {'o', 'l', 'd', '.', 'l', 'o', 'g', '\r', 'y'},
         true,
         "old.log",
         "new",
         "File exists, overwrite?  (Y/N)"},
        {"N keeps the file and logs nothing",
         {'o', 'l', 'd', '.', 'l', 'o', 'g', '\r', 'N'},
         false,
         "old.log",
         "old",
         "File exists, overwrite?  (Y/N)"},
        {"an extended key is a no, both codes taken",
         {'o', 'l', 'd', '.', 'l', 'o', 'g', '\r', extended, 'Y'},
         false,
         "old.log",
         "old",
         "File exists, overwrite?  (Y/N)"},
        {"Esc abandons", {'x', 27}, false, "QUIRNO.LOG", "old", ""},
        {"F3 on the empty field abandons",
         {extended, key_codes::f3},
         false,
         "QUIRNO.LOG",
         "old",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing again truncates, so an "oldnew" or "new" from the row before goes back to "old".
        put(defaultLogName, "old");
        put("old.log", "old");
        // Were new.log still there, the overwrite question would come up and want a key that the
        // row does not queue. Removing a file that is not there is no error.
        std::filesystem::remove("new.log");
        drawLogFieldAsAtStart();
        keys_.screens.clear();
        tones().tones.clear();
        for (int key : c.keys) {
            keys_.push(key);
        }
        // Taken after the field is redrawn, so the comparison below sees just what toggleLog
        // changed.
        const std::vector<Cell> before = cells();

        toggleLog();
        // Together these two say that exactly the queued keys were read: one read too few leaves a
        // key in the queue, one too many finds it empty.
        EXPECT_EQ(keys_.queued(), 0u);
        EXPECT_EQ(keys_.emptyReads, 0);
        if (!c.message.empty()) {
            // The last picture belongs to the read of the answer. For the extended key that is its
            // second code, so the question has to stay up until both codes are in.
            EXPECT_TRUE(showed(keys_.screens.back(), c.message))
                << messageRow(keys_.screens.back());
        }
        EXPECT_EQ(terminal.loggingActive, c.logging ? 1 : 0);
        EXPECT_EQ(logField(), c.logging ? "LOG" : "Log");
        EXPECT_EQ(tones().tones, c.logging ? Tones{startTone} : Tones{});
        // The prompt leaves no trace; only the log field changes when logging starts.
        const std::vector<std::string> logFieldCells{"20,25", "21,25", "22,25"};
        EXPECT_EQ(differences(before, cells()), c.logging ? logFieldCells : Lines{});
        expectDataScreenHandedBack();

        // Rows that did not start logging write too: with no log open, the file must still hold
        // "old" afterwards.
        terminal.logFile.write("new", 3);
        closeLogAtExit();
        EXPECT_EQ(contents(c.file), c.expected);
        // The count runs on across the rows, so a stray read in one would otherwise fail the ones
        // after it.
        keys_.emptyReads = 0;
    }
}

// The names fail in two ways: the name is a directory, or the path leads through a folder that
// does not exist.
TEST_F(DataLogPromptTest, NamesThatCannotBeOpenedShowTheErrorAndLeaveLoggingOff) {
    std::filesystem::create_directory("folder");
    struct Case {
        const char* name;
        std::string typed; // empty: CR on the empty field
        bool makeDefaultADirectory;
        std::string message;
    };
    // The umlaut stays the single byte 0x94 in the message, whatever the file's name is on disk.
    // With nothing typed the default name is tried, but the message ends without a name.
    const Case cases[] = {
        {"a directory", "folder", false, " ERROR:  Unable to open file folder "},
        {"a missing directory", "no/x.log", false, " ERROR:  Unable to open file no/x.log "},
        {"a name with an umlaut, as typed", "n\x94/x.log", false,
         " ERROR:  Unable to open file n\x94/x.log "},
        {"the default name says no name", "", true, " ERROR:  Unable to open file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the default name whether it is absent, a file or a folder, so a row starts
        // without one unless it asks for the folder.
        std::filesystem::remove_all(defaultLogName);
        if (c.makeDefaultADirectory) {
            std::filesystem::create_directory(defaultLogName);
        }
        drawLogFieldAsAtStart();
        keys_.screens.clear();
        tones().tones.clear();
        keys_.pushText(c.typed.c_str());
        keys_.push('\r');
        keys_.pushExtended(key_codes::f1); // the key that closes the message

        toggleLog();
        EXPECT_EQ(keys_.queued(), 0u);
        ASSERT_FALSE(keys_.screens.empty());
        // The closing key F1 is two codes and so two reads; the last picture but one is the one
        // from its first code, when the message was up.
        const std::string row = messageRow(keys_.screens[keys_.screens.size() - 2]);
        EXPECT_NE(row.find(c.message), std::string::npos) << row;
        EXPECT_NE(textIn(keys_.screens[keys_.screens.size() - 2], 1, screenRows / 2 + 1, 80)
                      .find(" Press a key to continue "),
                  std::string::npos);
        EXPECT_EQ(terminal.loggingActive, 0);
        EXPECT_FALSE(terminal.logFile.isOpen());
        EXPECT_EQ(logField(), "Log");
        EXPECT_TRUE(tones().tones.empty());
        expectDataScreenHandedBack();
    }
}

// The field holds CP437 bytes; the file is the one whose name shows those characters.
TEST_F(DataLogPromptTest, TypedNamesNameTheFilesOfTheLocale) {
    struct Case {
        const char* name;
        LocaleCharacters characters;
        std::string typed;
        std::string file;
    };
    // CP437 byte 0x82 is e acute: the UTF-8 name has the two bytes C3 A9 for it, the Latin-1 name
    // the single byte E9.
    const Case cases[] = {
        {"e acute in UTF-8", LocaleCharacters::utf8, "\x82.log", "\xC3\xA9.log"},
        {"micro and degree in UTF-8", LocaleCharacters::utf8, "5\xE6s 20\xF8.log",
         "5\xC2\xB5s 20\xC2\xB0.log"},
        {"e acute in Latin-1", LocaleCharacters::latin1, "\x82.log", "\xE9.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screenModel.localeCharacters = c.characters;
        keys_.pushText(c.typed.c_str());
        keys_.push('\r');

        toggleLog();
        // Fatal, because without an open log the write and the contents below would mean nothing.
        ASSERT_EQ(terminal.loggingActive, 1);
        terminal.logFile.write("new", 3);
        closeLogAtExit();
        EXPECT_EQ(contents(c.file), "new");
        // A file under the raw CP437 bytes would mean that the typed name was used without
        // conversion.
        EXPECT_FALSE(std::filesystem::exists(c.typed));

        // The same name again is the file that exists now.
        keys_.pushText(c.typed.c_str());
        keys_.push('\r');
        // The question shows that the check for an existing file uses the converted name as well.
        // N leaves logging off for the next row.
        keys_.push('N');
        toggleLog();
        EXPECT_TRUE(showed(keys_.screens.back(), "File exists, overwrite?"));
        EXPECT_EQ(terminal.loggingActive, 0);
        EXPECT_EQ(keys_.queued(), 0u);
        drawLogFieldAsAtStart();
    }
}

TEST_F(DataLogPromptTest, F3WhileLoggingStopsWithoutAsking) {
    openLog("run.log", LogMode::overwrite);
    // Seven received bytes that are not in the file yet: stopping has to write them out and set
    // logFill back to 0.
    std::copy_n("pending", 7, terminal.logBuffer);
    terminal.logFill = 7;
    // Drops the start tone of openLog, so that the stop tone is the only one expected.
    tones().tones.clear();

    toggleLog();
    EXPECT_TRUE(keys_.screens.empty()) << "no key was read";
    EXPECT_EQ(terminal.loggingActive, 0);
    EXPECT_FALSE(terminal.logFile.isOpen());
    EXPECT_EQ(terminal.logFill, 0);
    EXPECT_EQ(contents("run.log"), "pending");
    EXPECT_EQ(logField(), "Log");
    EXPECT_EQ(tones().tones, Tones{stopTone});
    expectDataScreenHandedBack();
}

TEST_F(DataLogPromptTest, ScriptOpensNeverAsk) {
    struct Case {
        const char* name;
        bool fileExists;
        LogMode mode;
        std::string expected;
    };
    // The mode alone decides about an existing file: append gives "old\r\n" followed by "new",
    // overwrite just "new". For a missing file both modes come to the same.
    const Case cases[] = {
        {"$l appends to an existing file", true, LogMode::append, "old\r\nnew"},
        {"$L empties an existing file", true, LogMode::overwrite, "new"},
        {"$l creates a missing file", false, LogMode::append, "new"},
        {"$L creates a missing file", false, LogMode::overwrite, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("s.log");
        if (c.fileExists) {
            put("s.log", "old\r\n");
        }
        tones().tones.clear();
        openLog("s.log", c.mode);
        // The pictures are not cleared between rows, so this also covers the opens before this
        // one.
        EXPECT_TRUE(keys_.screens.empty());
        EXPECT_EQ(terminal.loggingActive, 1);
        EXPECT_EQ(logField(), "LOG");
        EXPECT_EQ(tones().tones, Tones{startTone});
        expectDataScreenHandedBack();
        terminal.logFile.write("new", 3);
        closeLogAtExit();
        EXPECT_EQ(contents("s.log"), c.expected);
    }
}

TEST_F(DataLogPromptTest, ScriptOpenClosesTheRunningLogFirst) {
    openLog("first.log", LogMode::overwrite);
    // Bytes still waiting at the switch belong to the first log and must not turn up in the
    // second.
    std::copy_n("tail", 4, terminal.logBuffer);
    terminal.logFill = 4;
    tones().tones.clear();

    openLog("second.log", LogMode::overwrite);
    EXPECT_EQ(contents("first.log"), "tail");
    EXPECT_EQ(tones().tones, Tones{startTone}) << "the running log stops without a tone";
    terminal.logFile.write("2", 1);

    // An open that fails comes after the running log was closed: second.log keeps its "2" and
    // logging ends up off, not back on the old file.
    std::filesystem::create_directory("folder");
    // This key closes the error message. It is a single code, so the last picture shows the
    // message.
    keys_.push('x');
    openLog("folder", LogMode::append);
    EXPECT_EQ(keys_.queued(), 0u);
    EXPECT_TRUE(showed(keys_.screens.back(), " ERROR:  Unable to open file folder "));
    EXPECT_EQ(contents("second.log"), "2");
    EXPECT_EQ(terminal.loggingActive, 0);
    EXPECT_FALSE(terminal.logFile.isOpen());
    EXPECT_EQ(logField(), "Log");
    expectDataScreenHandedBack();
}

// A script's log name may be far longer than the prompt's field.
TEST_F(DataLogPromptTest, LongNameIsCutToTheScreenKeepingItsEnd) {
    // 8 + 80 + 20 = 108 characters. The message keeps the last 44, which are 24 of the d's and the
    // 20 of the final part, and puts three dots before them: 47 in all.
    const std::string longName = "missing/" + std::string(80, 'd') + "/end-of-the-name.log";
    keys_.push('x');
    openLog(longName.c_str(), LogMode::overwrite);
    ASSERT_EQ(keys_.screens.size(), 1u);
    // 28 + 47 characters, the most a message window shows on the screen.
    const std::string expected =
        "ERROR:  Unable to open file ..." + longName.substr(longName.size() - 44);
    // The 75 characters of text with a frame character and a space on either side fill columns 1
    // to 79.
    EXPECT_EQ(messageRow(keys_.screens[0]).substr(0, 79), "\xba " + expected + " \xba");
    EXPECT_EQ(terminal.loggingActive, 0);
}

} // namespace
