#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/terminal/speaker.h"
#include "ui/ymodem_send_window.h"
#include "ymodem_window_fixture.h"

namespace {

namespace fs = std::filesystem;

// The screen during the two seconds the window stays after the end.
std::vector<Cell> closingScreen;
void noteClosingScreen(int32_t milliseconds) {
    if (milliseconds == 2000) {
        closingScreen = console().frame().cells;
    }
}

class QuietSpeaker : public Speaker {
public:
    void tone(int, int) override {}
};

// The prompt, the checks and the window of a send on COM1 of the loopback service, in a folder
// of its own that holds data.bin (3000 bytes) and the folder tables/.
class SendWindowTest : public YmodemWindowTest {
protected:
    void SetUp() override {
        YmodemWindowTest::SetUp();
        doubles_.install([](int32_t) {}).install(speaker_);
        ASSERT_EQ(terminal.port.open(0, 9600, 'N', 8, 1), 1);
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "quirno-ysend-window-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::current_path(folder_);
        std::ofstream(folder_ / "data.bin", std::ios::binary) << std::string(3000, 'd');
        fs::create_directory(folder_ / "tables");
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
        YmodemWindowTest::TearDown();
    }

    // Whether a screen the keyboard saw while waiting shows text on its middle row.
    bool seen(const std::string& text) const {
        for (const std::vector<Cell>& screen : keys_.screens) {
            for (int y = 1; y <= screenRows; ++y) {
                if (textIn(screen, 1, y, Console::columns).find(text) != std::string::npos) {
                    return true;
                }
            }
        }
        return false;
    }

    QuietSpeaker speaker_;
    fs::path previous_;
    fs::path folder_;
};

TEST_F(SendWindowTest, NamesThatCannotBeSentSendNothing) {
    struct Case {
        const char* typed;
        const char* message; // null: the prompt ends without one
    };
    const std::vector<Case> cases = {
        {"gone.dat\r", "Cannot send gone.dat: No such file or directory"},
        {"data.bin tables\r", "Cannot send tables: is a directory"},
        {"data.bin ..\r", "Cannot send ..: not a name a receiver can take"},
        {"  \r", nullptr},
        {"data.bin\x1b", nullptr},
        {"data.bin \"gone file.dat\"\r", "Cannot send gone file.dat: No such file or directory"},
        {"data.bin \"\"\r", "Cannot send \"\": not a name a receiver can take"},
        {"\" gone.dat\" data.bin\r", "Cannot send \" gone.dat\": No such file or directory"},
        {"data.bin \"tab\"les\r", "Cannot send tables: is a directory"},
        {"data.bin \"tables\r", "Cannot send tables: is a directory"},
        {"data.bin data.bin data.bin data.bin data.bin data.bin data.bin gone.dat\r",
         "Cannot send gone.dat: No such file or directory"},
        // A file named by the typed CP437 byte is not the one the e acute shows.
        {"data.bin \x82.dat\r", "Cannot send \x82.dat: No such file or directory"},
    };
    std::ofstream(folder_ / "\x82.dat", std::ios::binary) << "cp437";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        keys_.screens.clear();
        const std::vector<Cell> before = cells();
        keys_.pushText(c.typed);
        if (c.message) {
            keys_.push(' ');
        }

        sendYmodem();

        EXPECT_EQ(seen("Enter Files to Send"), true);
        if (c.message) {
            EXPECT_TRUE(seen(c.message)) << c.message;
        }
        EXPECT_FALSE(seen("YMODEM Send"));
        EXPECT_EQ(serial_.written(0), "");
        EXPECT_FALSE(keys_.keyWaiting());
        EXPECT_EQ(differences(before, cells()), std::vector<std::string>{});
        expectDataScreenHandedBack();
    }
}

TEST_F(SendWindowTest, NameInQuotesMayHoldBlanks) {
    std::ofstream(folder_ / "with blank.bin", std::ios::binary) << std::string(100, 'b');
    keys_.pushText("\"with blank.bin\"\r");
    doubles_.install(noteClosingScreen);

    sendYmodem();

    EXPECT_EQ(windowText(closingScreen, 2, 3, 37), "FILE:  with blank.bin SIZE:       100");
    EXPECT_FALSE(seen("Cannot send"));
}

TEST_F(SendWindowTest, ATypedNameIsTheFileItShows) {
    std::ofstream(folder_ / "\xC3\xA9t\xC3\xA9.bin", std::ios::binary) << std::string(100, 'b');
    keys_.pushText("\x82t\x82.bin data.bin\r");
    doubles_.install(noteClosingScreen);

    sendYmodem();

    EXPECT_EQ(windowText(closingScreen, 2, 3, 37), "FILE:  \x82t\x82.bin        SIZE:       100");
    EXPECT_FALSE(seen("Cannot send"));
}

TEST_F(SendWindowTest, ReceiverThatNeverAnswersEndsUnderTheEndFooter) {
    keys_.pushText("data.bin\r");
    const std::vector<Cell> before = cells();
    doubles_.install(noteClosingScreen);

    sendYmodem();

    EXPECT_NE(windowText(closingScreen, 1, 1, 61).find(" YMODEM Send "), std::string::npos);
    // Centred as the receive centres its messages: (59 - L) / 2.
    EXPECT_EQ(windowText(closingScreen, 5, 3, 57),
              repeated(13, ' ') + " No answer from the receiver " + repeated(15, ' '));
    EXPECT_EQ(windowText(closingScreen, 6, 22, 18), "\xCD    END Send    \xCD");

    // Only the cancel sequence went out: the header waits for the receiver's request.
    EXPECT_EQ(serial_.written(0), std::string(10, '\x18') + std::string(10, '\b'));
    EXPECT_EQ(differences(before, cells()), std::vector<std::string>{});
    expectDataScreenHandedBack();
}

} // namespace
