/*
 * Lets the log file run out of room and checks that logging stops without losing what already
 * fitted. FileSizeLimit caps the file at 100 bytes, 60 are written first, and each case then goes
 * past the cap by a different route. While the program runs, the failure opens an error window
 * that waits for a key; at exit it is reported only through the result of closeLogAtExit. The
 * limit lasts as long as its object, so the block it stands in decides which writes can fail.
 */
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "data_log_fixture.h"
#include "platform/terminal/keyboard.h"
#include "tests/unit/support/file_size_limit.h"

namespace {

using DataLogFailureTest = DataLogTest;

constexpr size_t room = 100; // what the "disk" takes of the log file
const std::string written(60, 'a');

// The message row and the footer row of the window the key read found on the screen.
std::string windowText(const std::vector<Cell>& screen) {
    std::string text;
    for (int y = screenRows / 2; y <= screenRows / 2 + 1; ++y) {
        for (size_t x = 0; x < 80; ++x) {
            // Rows count from 1 but the cells are stored row by row from 0, 80 to a row: row 12
            // starts at index 11 * 80 = 880.
            text.push_back(
                static_cast<char>(screen[static_cast<size_t>(y - 1) * 80 + x].character));
        }
    }
    return text;
}

TEST_F(DataLogFailureTest, AFailedWriteStopsLoggingWithAnErrorAndTheFileKeepsAnExactPrefix) {
    struct Case {
        const char* name;
        std::function<void()> overflow; // sends the stream on past the room
        std::string prefix;             // what the file then holds
    };
    // 60 of the 100 bytes are taken, so 40 more fit, hence the 40 characters after written. The
    // annotation has 52 characters, of which the brace and 39 letters fit. The batches of 50 stay
    // under the size threshold, so they are written only by the idle flush or by the stop.
    const Case cases[] = {
        {"a batch past the size threshold", [this] { receive(std::string(25000, 'b')); },
         written + std::string(40, 'b')},
        {"the idle flush",
         [this] {
             receive(std::string(50, 'b'));
             serial_.advance(logQuietMs);
             logIdleFlush();
         },
         written + std::string(40, 'b')},
        {"an annotation",
         [] {
             const std::string text = "{" + std::string(48, 'n') + "}\r\n";
             writeAnnotationToLog(text.data(), text.size());
         },
         written + "{" + std::string(39, 'n')},
        {"F3 stopping the log",
         [this] {
             receive(std::string(50, 'b'));
             toggleLog();
         },
         written + std::string(40, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("log.bin");
        drawLogFieldAsAtStart();
        keys_.screens.clear();
        {
            // Ends with the inner block, so the checks after it run with room available again.
            FileSizeLimit disk(room);
            openLog("log.bin", LogMode::overwrite);
            receive(written);
            // Brings the first 60 bytes into the file, so the write that fails later is a partial
            // one behind good data.
            serial_.advance(logQuietMs);
            logIdleFlush();
            ASSERT_EQ(contents("log.bin"), written);
            ASSERT_TRUE(keys_.screens.empty());

            // Queued before the overflow because the error window waits for its key inside that
            // call.
            keys_.pushExtended(key_codes::f1); // closes the message
            c.overflow();
            EXPECT_EQ(keys_.queued(), 0u);
            // One window, which took both codes of the extended key.
            ASSERT_EQ(keys_.screens.size(), 2u);
            const std::string window = windowText(keys_.screens[0]);
            EXPECT_NE(window.find(" ERROR:  Log file write failed, logging stopped "),
                      std::string::npos)
                << window;
            EXPECT_NE(window.find(" Press a key to continue "), std::string::npos) << window;
            EXPECT_EQ(terminal.loggingActive, 0);
            EXPECT_FALSE(terminal.logFile.isOpen());
            EXPECT_EQ(logField(), "Log");
            expectDataScreenHandedBack();
        }
        // Space again: nothing more reaches the file, so no hole opens in it.
        receive("later");
        // Gives a still running log the chance to write; the unchanged prefix shows that logging
        // really ended.
        serial_.advance(logQuietMs);
        logIdleFlush();
        EXPECT_EQ(contents("log.bin"), c.prefix);
    }
}

TEST_F(DataLogFailureTest, AFailedLastWriteAtExitIsReportedToTheCaller) {
    FileSizeLimit disk(room);
    openLog("log.bin", LogMode::overwrite);
    // 150 bytes are under the size threshold, so the close makes the first write, and 100 of them
    // fit.
    receive(std::string(150, 'b'));
    EXPECT_FALSE(closeLogAtExit());
    EXPECT_TRUE(keys_.screens.empty()) << "no window while the program ends";
    EXPECT_EQ(terminal.loggingActive, 0);
    EXPECT_EQ(contents("log.bin"), std::string(100, 'b'));

    // Overwriting empties the file, so 50 bytes fit under the same limit and the close reports
    // success.
    openLog("log.bin", LogMode::overwrite);
    receive(std::string(50, 'c'));
    EXPECT_TRUE(closeLogAtExit());
}

} // namespace
