#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/script_engine.h"
#include "platform/terminal/console.h"
#include "platform/terminal/queue_keyboard.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "tests/unit/app/terminal_fixture.h"
#include "ui/status_bar.h"

// A queue keyboard that notes the message row of the screen each time a key is read, so a test
// sees which message or question a popup showed while it waited.
class MessageKeyboard : public QueueKeyboard {
public:
    int readKey() override {
        const std::string row = console().rowText(screenRows / 2);
        const size_t first = row.find_first_not_of(" \xBA");
        const size_t last = row.find_last_not_of(" \xBA");
        messages.push_back(first == std::string::npos ? "" : row.substr(first, last - first + 1));
        return QueueKeyboard::readKey();
    }
    std::vector<std::string> messages;
};

// The terminal on an 80x25 colour screen with its status bar drawn, COM1 open on the loopback
// serial service, a fake clock, a silent speaker, and a scratch folder that is the current
// directory.
class ScriptTest : public TerminalBackendsTest<MessageKeyboard> {
protected:
    // Enough passes for any script of a test to run to its end; a loop past it is a hang.
    static constexpr int passLimit = 100000;

    void SetUp() override {
        TerminalBackendsTest::SetUp();
        screenRows = 25;
        startCursorShape = console().cursorShape();
        console().window(1, 1, 80, 25);
        drawStatusBar();

        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ =
            std::filesystem::temp_directory_path() / ("quirno-" + std::to_string(::getpid()) + "-" +
                                                      test->test_suite_name() + "-" + test->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        previousDirectory_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }

    void TearDown() override {
        TerminalBackendsTest::TearDown();
        std::filesystem::current_path(previousDirectory_);
        std::filesystem::remove_all(folder_);
    }

    // A file in the scratch folder holding exactly these bytes.
    void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    // A script from these bytes, running as if just started.
    void runFile(const std::string& bytes) {
        writeFile("RUN.SCR", bytes);
        startScript("RUN.SCR");
        ASSERT_EQ(terminal.scriptActive, 1);
    }

    // Idle passes a hundredth of a second apart until the script and the command text are
    // done; fails on a script that never ends.
    void runToEnd() {
        int passes = 0;
        while ((terminal.scriptActive || terminal.commandText.length() > 0) && passes < passLimit) {
            scriptStep();
            clock_.advance(1);
            ++passes;
        }
        EXPECT_LT(passes, passLimit) << "the script never ended";
    }

    // What went out on the line since the last call.
    std::string sent() {
        const std::string& all = serial_.written(com1);
        std::string fresh = all.substr(sentSoFar_);
        sentSoFar_ = all.size();
        return fresh;
    }

    // The status bar's script field, columns 10 to 17, and whether its text blinks.
    static std::string scriptField() { return console().rowText(25).substr(9, 6); }
    static bool scriptFieldBlinks() { return (console().cellAt(10, 25).attribute & 0x80) != 0; }

    std::filesystem::path folder_;
    std::filesystem::path previousDirectory_;
    size_t sentSoFar_ = 0;
};
