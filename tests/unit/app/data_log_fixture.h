#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "app/data_log.h"
#include "platform/terminal/speaker.h"
#include "tests/unit/support/fake_time_source.h"
#include "tests/unit/ui/ui_screen_fixture.h"
#include "ui/status_bar.h"

// The program's screen and keyboard, a fake clock, a recording speaker, and a fresh current
// directory, where the default log file lands.
class DataLogTest : public UiScreenTest {
protected:
    void SetUp() override {
        UiScreenTest::SetUp();
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "quirno-data-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        previousDirectory_ = fs::current_path();
        fs::current_path(directory_);
        time_.current = TimeStamp(2024, 5, 6, 12, 0, 0, 0);
        terminal.clock = &time_;
        terminal.lastReceiveMs = serial_.clock().milliseconds();
        tones().tones.clear();
        doubles_.install(tones());
        drawLogFieldAsAtStart();
    }
    void TearDown() override {
        closeLogAtExit();
        std::filesystem::current_path(previousDirectory_);
        std::filesystem::remove_all(directory_);
        UiScreenTest::TearDown();
    }

    static RecordingSpeaker& tones() {
        static RecordingSpeaker speaker;
        return speaker;
    }

    // One batch as the main loop takes it: read in at logFill, its arrival noted, drawn (logFill
    // advanced over it), then the size check.
    void receive(const std::string& bytes) {
        ASSERT_LE(terminal.logFill + static_cast<int32_t>(bytes.size()),
                  TerminalState::logBufferSize);
        noteBatchArrival();
        std::copy(bytes.begin(), bytes.end(), terminal.logBuffer + terminal.logFill);
        terminal.logFill += static_cast<int32_t>(bytes.size());
        logSizeCheck();
    }

    static std::string contents(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }

    // Closing the log at exit draws nothing, so a table's next case draws the field again.
    static void drawLogFieldAsAtStart() {
        leaveDataScreen();
        drawLogField();
        returnToDataScreen();
    }

    // The status bar's log field as drawn.
    std::string logField() const { return textAt(20, screenRows, 3); }

    FakeTimeSource time_;
    std::filesystem::path directory_;
    std::filesystem::path previousDirectory_;
};
