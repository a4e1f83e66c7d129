/*
 * Runs the complete YMODEM receive against a simulated serial port and checks the window, the
 * files written and the bytes sent back. The sender's bytes are queued before receiveYmodem
 * starts, so the call runs to its end without a second thread. Replaced pause and speaker services
 * record each event with a copy of the screen, which lets a test look at the window after it has
 * closed. Most tests then compare the final screen with the one before the call to show that the
 * window left nothing behind.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/terminal/speaker.h"
#include "platform/time/pause.h"
#include "tests/unit/serial/ymodem_test_support.h"
#include "tests/unit/support/file_size_limit.h"
#include "ui/ymodem_window.h"
#include "ymodem_window_fixture.h"

namespace {

namespace fs = std::filesystem;

// What the receive did with the speaker and the pauses, in order, and the screen at each pause.
struct Moment {
    // Either "pause" with its milliseconds, or "tone" with frequency and milliseconds, as in "tone
    // 1200 100".
    std::string event;
    std::vector<Cell> screen;
};
// Shared by the pause function and the speaker, so that their events fall into one sequence. It
// outlives a test, hence the clearing in SetUp and in the loops that receive more than once.
std::vector<Moment> moments;

// Returns at once instead of waiting, so the two-second closing pause costs no time.
void notePause(int32_t milliseconds) {
    moments.push_back({"pause " + std::to_string(milliseconds), console().frame().cells});
}

class NotingSpeaker : public Speaker {
public:
    void tone(int frequencyHz, int milliseconds) override {
        moments.push_back(
            {"tone " + std::to_string(frequencyHz) + " " + std::to_string(milliseconds),
             console().frame().cells});
    }
};

// The whole receive on COM1 of the loopback service, in a folder of its own, with a sender
// whose bytes are all on the line from the start.
class ReceiveWindowTest : public YmodemWindowTest {
protected:
    // The doubles and the open port must be ready before a receive starts. The working directory
    // is moved because received files are looked for under their bare names in the temporary
    // folder.
    void SetUp() override {
        YmodemWindowTest::SetUp();
        moments.clear();
        doubles_.install(notePause).install(noting_);
        ASSERT_EQ(terminal.port.open(0, 9600, 'N', 8, 1), 1);
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "quirno-ymodem-window-XXXXXX").string();
        // mkdtemp replaces the X characters in the string's own buffer, so pattern holds the real
        // folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::current_path(folder_);
    }
    // Leaves the folder before deleting it, so that the process is not left in a directory that no
    // longer exists.
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
        YmodemWindowTest::TearDown();
    }

    // Bytes may contain zeros, so the string is built from the range and not from a C string.
    void senderSends(const Bytes& bytes) {
        serial_.receive(0, std::string(bytes.begin(), bytes.end()));
    }

    // The events of the receive, without the screens.
    static std::vector<std::string> events() {
        std::vector<std::string> names;
        for (const Moment& moment : moments) {
            names.push_back(moment.event);
        }
        return names;
    }
    // Gives the screen of the first moment with this event. The reference points into moments and
    // becomes invalid when that is cleared or grows.
    static const std::vector<Cell>& screenAt(const std::string& event) {
        for (const Moment& moment : moments) {
            if (moment.event == event) {
                return moment.screen;
            }
        }
        // ADD_FAILURE does not leave the function, so a reference must still be returned; the
        // static empty vector outlives the call.
        static const std::vector<Cell> none;
        ADD_FAILURE() << "no " << event;
        return none;
    }

    // Builds the 61 columns of the bottom frame with the text centred. For the 14 characters of
    // "<ESC> to abort", start is (61 - 14) / 2 = 23: a corner, 21 line cells, 16 columns of text
    // with its blanks, 22 line cells and a corner.
    static std::string footer(const std::string& text) {
        const int written = static_cast<int>(text.size()) + 2;
        const int start = (61 - static_cast<int>(text.size())) / 2;
        return "\xC8" + repeated(start - 2, '\xCD') + " " + text + " " +
               repeated(61 - 2 - (start - 2) - written, '\xCD') + "\xBC";
    }

    NotingSpeaker noting_;
    fs::path previous_;
    fs::path folder_;
};

// The batch holds no file, so the fields stay empty and the bar stands at 0%. Running it with 25
// and 50 rows shows that the window follows the screen height: its top row is 9, then 22.
TEST_F(ReceiveWindowTest, AnEmptyBatchShowsTheWholeWindowThenRestoresTheDataScreen) {
    const int rowCounts[] = {25, 50};
    for (int rows : rowCounts) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        moments.clear();
        // The row count changes before the snapshot is taken, since the snapshot must have the
        // same size as the screen compared with it at the end.
        useRows(rows);
        const std::vector<Cell> before = cells();
        senderSends(ymodemEndOfBatch());

        receiveYmodem();

        // There is no "pause 1000" here, as that one follows a received file.
        ASSERT_EQ(events(), (std::vector<std::string>{"tone 1200 100", "pause 100", "pause 2000"}));
        const std::vector<Cell>& shown = screenAt("pause 2000");
        EXPECT_EQ(top(), rows / 2 - 3);
        EXPECT_EQ(textIn(shown, 10, top(), 61), "\xC9" + repeated(21, '\xCD') + " YMODEM Receive " +
                                                    repeated(22, '\xCD') + "\xBB");
        EXPECT_EQ(windowText(shown, 2, 1, 61),
                  "\xBA FILE:                 SIZE:             BYTES:            \xBA");
        EXPECT_EQ(windowText(shown, 3, 1, 61),
                  "\xBA 0   10   20   30   40   50   60   70   80   90  100       \xBA");
        EXPECT_EQ(windowText(shown, 4, 3, 57), bar(0) + "    0% ");
        // The text has 21 characters, so its leading blank is at column (59 - 21) / 2 = 19, after
        // 16 blanks from column 3.
        EXPECT_EQ(windowText(shown, 5, 3, 57),
                  repeated(16, ' ') + " Read 128 byte block 0 " + repeated(18, ' '));
        EXPECT_EQ(windowText(shown, 6, 1, 61), footer("  END Receive  "));
        EXPECT_EQ(colourMap(shown, 3, 1, 61), repeated(61, 'p'));
        EXPECT_EQ(colourMap(shown, 6, 1, 61), repeated(61, 'p'));
        // The rectangle's last row is never drawn.
        for (int x = windowLeft; x <= windowRight; ++x) {
            ASSERT_EQ(cellIn(shown, x, bottom()), cellIn(before, x, bottom())) << x;
        }
        // An empty list of differences means that the cells under the window came back as they
        // were.
        EXPECT_EQ(differences(before, cells()), std::vector<std::string>{});
        expectDataScreenHandedBack();
    }
}

// The 1500 bytes travel as 1024 and 476, both in blocks of size 1024. The file must equal the data
// exactly, so the padding of the second block has to be cut off by the announced length. The
// announced path is reduced to its last part, RUN01.DAT.
TEST_F(ReceiveWindowTest, AFileShowsItsProgressWhileTheBatchRuns) {
    const Bytes data = countingBytes(1500);
    senderSends(ymodemHeader("C:\\DATA\\RUN01.DAT", "1500") +
                ymodemBlock(1, Bytes(data.begin(), data.begin() + 1024), 1024) +
                ymodemBlock(2, Bytes(data.begin() + 1024, data.end()), 1024) +
                Bytes{ymodem_bytes::eot} + ymodemEndOfBatch());
    const std::vector<Cell> before = cells();

    receiveYmodem();

    ASSERT_EQ(events(),
              (std::vector<std::string>{"pause 1000", "tone 1200 100", "pause 100", "pause 2000"}));
    // Between the file and the next header: the whole file, and the footer of a running receive.
    const std::vector<Cell>& afterFile = screenAt("pause 1000");
    EXPECT_EQ(windowText(afterFile, 2, 3, 57),
              "FILE:  RUN01.DAT      SIZE:      1500   BYTES:      1500 ");
    // The first of the two blanks before 100% is the gap at column 53; the second belongs to the
    // percentage field.
    EXPECT_EQ(windowText(afterFile, 4, 3, 57), bar(50) + "  100% ");
    EXPECT_EQ(windowText(afterFile, 5, 3, 57),
              repeated(14, ' ') + " End of file, cleaning up " + repeated(17, ' '));
    EXPECT_EQ(windowText(afterFile, 6, 1, 61), footer("<ESC> to abort"));

    std::ifstream file(folder_ / "RUN01.DAT", std::ios::binary);
    const Bytes received{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(received, data);
    EXPECT_EQ(differences(before, cells()), std::vector<std::string>{});
    expectDataScreenHandedBack();
}

TEST_F(ReceiveWindowTest, EscapeEndsTheReceiveWithItsMessageKeptUnderTheEndFooter) {
    // The key is waiting before the receive starts and no sender bytes are queued, so the abort is
    // what ends the call.
    keys_.push(key_codes::escape);
    const std::vector<Cell> before = cells();

    receiveYmodem();

    const std::vector<Cell>& closing = screenAt("pause 2000");
    EXPECT_EQ(windowText(closing, 5, 3, 57),
              repeated(17, ' ') + " Transfer aborted... " + repeated(19, ' '));
    EXPECT_EQ(windowText(closing, 6, 1, 61), footer("  END Receive  "));
    EXPECT_EQ(events().back(), "pause 2000");
    EXPECT_EQ(differences(before, cells()), std::vector<std::string>{});
    expectDataScreenHandedBack();
}

// Announces files whose names lead to something the program has in use. The receive must refuse
// with its open message and leave the contents alone, whether the match is by plain name, after
// removing a path, or through a second name for the same file.
TEST_F(ReceiveWindowTest, ASenderCannotReplaceTheProgramsOwnFiles) {
    struct Case {
        const char* announced;
        const char* file; // the program's own file, here under this name
    };
    const Case cases[] = {
        {"QUIRNO.LOG", "QUIRNO.LOG"},  // the running log
        {"C:\\RUN.SCR", "RUN.SCR"},    // the running script
        {"quirno.PTR", "quirno.PTR"},  // the settings file
        {"LOGLINK.TXT", "QUIRNO.LOG"}, // a hard link to the running log
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced);
        moments.clear();
        // Written anew on each pass, because the removal at the end of a pass can delete one of
        // them. This must come before the program opens them.
        for (const char* own : {"QUIRNO.LOG", "RUN.SCR", "quirno.PTR"}) {
            std::ofstream(own, std::ios::binary) << "ours";
        }
        // The link needs an existing target, so it is made after the files. Its name matches none
        // of the program's files, so comparing names alone would let it through.
        if (std::string(c.announced) == "LOGLINK.TXT") {
            fs::create_hard_link(c.file, c.announced);
        }
        ASSERT_TRUE(terminal.logFile.open("QUIRNO.LOG", LogFile::Mode::append));
        ASSERT_TRUE(terminal.scriptInput.open("RUN.SCR"));
        settingsPath = "quirno.PTR";
        // "new!" is as long as "ours", so an overwrite shows in the contents and not in the size.
        senderSends(ymodemHeader(c.announced, "4") + ymodemBlock(1, bytesOf("new!")) +
                    Bytes{ymodem_bytes::eot} + ymodemEndOfBatch());

        receiveYmodem();

        EXPECT_EQ(windowText(screenAt("pause 2000"), 5, 3, 57),
                  repeated(17, ' ') + " Failed to open file " + repeated(19, ' '));
        std::ifstream file(c.file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "ours");
        terminal.logFile.close();
        terminal.scriptInput.close();
        fs::remove(c.announced);
    }
}

// The limit of 2048 bytes is exactly two blocks of 1024, while the sender offers 5000 bytes in
// five blocks. The part already written stays on disk and is not deleted when the receive fails.
TEST_F(ReceiveWindowTest, AFullDiskEndsTheReceiveWithAMessageAndTheCancelAndKeepsWhatFitted) {
    const Bytes data = countingBytes(5000);
    Bytes blocks;
    for (uint8_t number = 1; number <= 5; ++number) {
        const auto start = data.begin() + (number - 1) * 1024;
        blocks =
            blocks + ymodemBlock(number, Bytes(start, std::min(start + 1024, data.end())), 1024);
    }
    senderSends(ymodemHeader("BIG.DAT", "5000") + blocks + Bytes{ymodem_bytes::eot} +
                ymodemEndOfBatch());
    {
        // The inner scope limits the life of this object to the receive; the checks below run
        // after it is gone.
        FileSizeLimit disk(2048);
        receiveYmodem();
    }
    EXPECT_EQ(windowText(screenAt("pause 2000"), 5, 3, 57),
              repeated(16, ' ') + " Failed to write file " + repeated(19, ' '));
    const std::string cancel = std::string(10, '\x18') + std::string(10, '\x08');
    // Searched for and not compared whole, because the receiver also sends its ordinary replies on
    // this line.
    EXPECT_NE(serial_.written(0).find(cancel), std::string::npos);
    std::ifstream file(folder_ / "BIG.DAT", std::ios::binary);
    const Bytes kept{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(kept, Bytes(data.begin(), data.begin() + 2048));
}

} // namespace
