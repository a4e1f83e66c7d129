/*
 * Checks what saveSettings() writes to the settings file and what a later start reads back. A test
 * sets port, screen and colour state, saves, and then compares the stored bytes or calls
 * restart(), which takes the state from the file again. The notice shown during a save is watched
 * through a replaced pause function, and error windows through a keyboard that notes the screen
 * when it is read. settingsPath is global, so SetUp() points it into a temporary folder.
 */
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "app/settings_file.h"
#include "app/startup.h"
#include "tests/unit/app/command_line.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"
#include "tests/unit/support/file_size_limit.h"

namespace {

using namespace std::string_literals;

class SettingsFileTest : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        settingsPath = folder_.file("quirno.PTR").c_str();
        screenDuringPause().clear();
        doubles_.install(notePause);
    }

    // What the screen's middle rows showed while the notice paused.
    static std::vector<std::string>& screenDuringPause() {
        // Static because the pause function is a plain function without access to the fixture. The
        // list therefore outlives a test, and SetUp() empties it.
        static std::vector<std::string> rows;
        return rows;
    }
    // Calls recordPause() too, so pauses() still works with this function installed. The 24
    // columns from column 28 hold the notice's box, with its text in the second row noted.
    static void notePause(int32_t milliseconds) {
        recordPause(milliseconds);
        for (int y = 11; y <= 13; ++y) {
            screenDuringPause().push_back(console().rowText(y).substr(27, 24));
        }
    }

    // Closes the port and sets 80x25 first, so that an open port or a 50-row mode found afterwards
    // comes from the file or the options and not from before.
    void restart(std::vector<std::string> words = {}) {
        terminal.port.close();
        console().setTextMode(text_modes::colour80x25);
        applySettingsAndOptions(optionsOf(words));
    }

    TemporaryFolder folder_;
};

TEST_F(SettingsFileTest, TheFileHoldsPortScreenAndColourInTextModeFraming) {
    terminal.port.open(1, 19200, 'E', 7, 2);
    screenInfo = ScreenInfo{1, 1, 80, 24, 0x0A, 0x07, 3, 25, 80, 5, 6};
    colourMode = 1;
    saveSettings();
    // Numbers are stored low byte first: 19200 is 4B00 in hexadecimal and appears as 00 4B 00 00.
    // The s suffix applies to the joined literal and keeps its zero bytes; without it the string
    // would end after the first byte.
    const std::string expected = "\x01\0"                   // COM2
                                 "\x00\x4B\0\0"             // 19200
                                 "E\x07\0\x02\0\x01\0"s     // E, 7, 2, open
                                 "\x01\x01\x50\x18\x0D\x0A" // window, attribute 13 10 ...
                                 "\x07\x03\x19\x50\x05\x06" // ... then 7, mode 3, 25, 80, cursor
                                 "\x01\0"s;                 // colour
    // The attribute 10 is stored as 13 10.
    EXPECT_EQ(folder_.read("quirno.PTR"), expected);
}

TEST_F(SettingsFileTest, Com11IsStoredAs27BytesAndReadsBack) {
    // COM11 has index 10, and a byte 10 is stored as 13 10, so the record grows from 26 bytes to
    // 27. The screen values avoid 10, which leaves the port as the sole cause.
    terminal.port.open(10, 9600, 'N', 8, 1);
    screenInfo = ScreenInfo{1, 1, 80, 25, 0x07, 0x07, 3, 25, 80, 1, 1};
    saveSettings();
    const std::string stored = folder_.read("quirno.PTR");
    ASSERT_EQ(stored.size(), 27u);
    EXPECT_EQ(stored.substr(0, 3), "\r\n\0"s);
    restart();
    EXPECT_EQ(describe(terminal.port.settings()), "COM11 9600,N,8,1 open");
}

TEST_F(SettingsFileTest, TheNextStartRestoresPortModeAndColours) {
    restart({"/50", "/M"});
    terminal.port.close();
    terminal.port.open(1, 19200, 'O', 8, 1);
    saveSettings();
    EXPECT_EQ(describe(savedPortSettings), "COM2 19200,O,8,1 open");

    restart();
    EXPECT_EQ(terminal.settingsLoaded, 1);
    EXPECT_EQ(screenRows, 50);
    EXPECT_EQ(colourMode, 0);
    EXPECT_EQ(describe(terminal.port.settings()), "COM2 19200,O,8,1 open");
}

TEST_F(SettingsFileTest, AFailedOpenIsSavedWithTheRequestedSettingsAndOpenFlag0) {
    serial_.removeDevice(5);
    terminal.port.open(5, 4800, 'N', 8, 1);
    saveSettings();
    const std::string stored = folder_.read("quirno.PTR");
    ASSERT_EQ(stored.size(), 26u);
    // 4800 is 12C0 in hexadecimal, stored as C0 12 00 00. The last two of these 13 bytes are the
    // open flag.
    EXPECT_EQ(stored.substr(0, 13), "\x05\0\xC0\x12\0\0N\x08\0\x01\0\0\0"s);
}

TEST_F(SettingsFileTest, TheNoticeShowsForOneSecondAndTheScreenComesBack) {
    console().putText("data on the screen");
    const std::vector<Cell> before = console().frame().cells;
    saveSettings();
    EXPECT_EQ(pauses(), std::vector<int32_t>{1000});
    ASSERT_EQ(screenDuringPause().size(), 3u);
    EXPECT_EQ(screenDuringPause()[1], "\xBA Saving Configuration \xBA");
    EXPECT_GE(display_.forcedPresentCount, 1) << "the notice is shown while the program sleeps";
    EXPECT_TRUE(console().frame().cells == before);
    // The text has 18 characters, so the cursor must be back in column 19.
    EXPECT_EQ(console().whereX(), 19);
    EXPECT_EQ(console().whereY(), 1);
}

// Notes the message row of the screen at every key read.
class RowNotingKeyboard : public QueueKeyboard {
public:
    // Notes the rows before the key is taken, so one entry stands for one wait, and an empty list
    // means that no window asked for a key.
    int readKey() override {
        rowsAtRead.push_back(console().rowText(12) + "|" + console().rowText(13));
        return QueueKeyboard::readKey();
    }
    std::vector<std::string> rowsAtRead;
};

TEST_F(SettingsFileTest, ARecordNotWrittenWholeIsReportedAfterTheNotice) {
    struct Case {
        const char* name;
        std::function<void()> prepare; // makes the settings path what the case says
        bool saved;
    };
    const std::string path = folder_.file("quirno.PTR");
    // Opening a FIFO for writing normally blocks until a reader comes, and none does here, so that
    // case also shows that the save does not hang.
    const Case cases[] = {
        {"a missing folder",
         [&] { settingsPath = folder_.file("no-such-folder/quirno.PTR").c_str(); }, false},
        {"a directory", [&] { std::filesystem::create_directory(path); }, false},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false},
        {"a device", [&] { settingsPath = "/dev/null"; }, false},
        {"a link to a regular file",
         [&] {
             folder_.write("real.PTR", "old");
             std::filesystem::create_symlink("real.PTR", path);
         },
         true},
        {"a full disk", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a directory, a FIFO or a link under this name;
        // remove_all() takes away a link without its target.
        std::filesystem::remove_all(path);
        settingsPath = path.c_str();
        c.prepare();
        RowNotingKeyboard keys;
        // Answers the error window. After a good save it must still be queued.
        keys.push(' ');
        doubles_.install(keys);
        screenDuringPause().clear();
        {
            // The limit of 10 bytes, short of the 26 needed, has to end with the save, before
            // later cases write their files.
            std::optional<FileSizeLimit> disk;
            if (std::string(c.name) == "a full disk") {
                disk.emplace(10);
            }
            saveSettings();
        }
        EXPECT_EQ(screenDuringPause().at(1), "\xBA Saving Configuration \xBA");
        if (c.saved) {
            EXPECT_TRUE(keys.rowsAtRead.empty());
            EXPECT_EQ(folder_.read("real.PTR").size(), 26u);
        } else {
            ASSERT_EQ(keys.rowsAtRead.size(), 1u) << "an error window waits for a key";
            EXPECT_NE(keys.rowsAtRead[0].find(" ERROR:  Unable to save configuration "),
                      std::string::npos);
            EXPECT_NE(keys.rowsAtRead[0].find(" Press a key to continue "), std::string::npos);
        }
        EXPECT_EQ(keys.queued(), c.saved ? 1u : 0u);
        EXPECT_EQ(describe(savedPortSettings), describe(terminal.port.settings()))
            << "the saved defaults change all the same";
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.file("no-such-folder")));
}

TEST_F(SettingsFileTest, ASaveCutShortLeavesTheRecordSavedBefore) {
    terminal.port.open(1, 19200, 'E', 7, 2);
    saveSettings();
    const std::string before = folder_.read("quirno.PTR");
    ASSERT_EQ(before.size(), 26u);
    // The disk fills before the first byte of the new record, in its middle, before its last.
    for (rlim_t room : {rlim_t{0}, rlim_t{13}, rlim_t{25}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        // The new settings differ from those saved first, so a new record that got through would
        // show in the bytes and in the final restart.
        terminal.port.close();
        terminal.port.open(2, 4800, 'N', 8, 1);
        QueueKeyboard keys;
        keys.push(' ');
        doubles_.install(keys);
        {
            FileSizeLimit disk(room);
            saveSettings();
        }
        EXPECT_EQ(keys.queued(), 0u) << "the failure is reported";
        EXPECT_EQ(folder_.read("quirno.PTR"), before);
    }
    restart();
    EXPECT_EQ(describe(terminal.port.settings()), "COM2 19200,E,7,2 open");
}

TEST_F(SettingsFileTest, TheFileIsWholeWhileTheNoticeShows) {
    std::vector<std::string> storedDuringPause;
    // The pause function captures nothing, so it reaches this test's objects through static
    // pointers.
    static std::vector<std::string>* seen = nullptr;
    seen = &storedDuringPause;
    static const TemporaryFolder* folder = nullptr;
    folder = &folder_;
    // Reads the file in the middle of the save: all 26 bytes must be there before the notice
    // starts to wait.
    doubles_.install([](int32_t) { seen->push_back(folder->read("quirno.PTR")); });
    saveSettings();
    ASSERT_EQ(storedDuringPause.size(), 1u);
    EXPECT_EQ(storedDuringPause[0].size(), 26u);
}

} // namespace
