/*
 * Runs the program from start to end through runProgram, with a queued keyboard, a string stream
 * for its messages and a folder of its own, then checks the exit status and what is left behind.
 * Keys and files must be in place before run is called, because control comes back only after the
 * program has ended. The keyboard samples the screen at each read and the static release callback
 * copies the output so far, so a test can look at moments that are over when run returns.
 */
#include <functional>
#include <sstream>

#include "app/program.h"
#include "app/settings_file.h"
#include "tests/unit/app/command_line.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"

namespace {

// A queue keyboard that notes, for every key read, whether the about screen was showing.
class AboutWatchingKeyboard : public QueueKeyboard {
public:
    // Samples the screen before handing over the key, so entry 0 of both lists shows what stood
    // there while the first key was awaited. An extended key such as Alt-X is read as two codes
    // and adds two entries.
    int readKey() override {
        ++reads;
        if (beforeRead) {
            beforeRead();
        }
        bool showing = false;
        for (int y = 1; y <= console().screenRows(); ++y) {
            showing = showing || console().rowText(y).find("QUIRNO v") != std::string::npos;
        }
        aboutShownAtRead.push_back(showing);
        statusBarAtRead.push_back(console().rowText(console().screenRows()).find("F1-?") !=
                                  std::string::npos);
        return QueueKeyboard::readKey();
    }
    std::vector<bool> aboutShownAtRead;
    std::vector<bool> statusBarAtRead;
    int reads = 0;
    std::function<void()> beforeRead;
};

class ProgramTest : public TerminalTest {
protected:
    // The values behind the static functions outlive a test, so they are set anew here; current
    // must point at this test's stream before release can run.
    void SetUp() override {
        TerminalTest::SetUp();
        terminal.port.close();
        doubles_.install(watchingKeys_);
        released() = false;
        outputAtRelease().clear();
        current() = &out_;
    }

    static bool& released() {
        static bool value = false;
        return value;
    }
    static std::string& outputAtRelease() {
        static std::string text;
        return text;
    }
    static std::ostringstream*& current() {
        static std::ostringstream* stream = nullptr;
        return stream;
    }
    // Static, so it has no fixture to reach out_ through and goes by way of current. Its copy
    // separates text written before the terminal was released from text written after.
    static void release() {
        released() = true;
        outputAtRelease() = current()->str();
    }

    // The settings file is looked for beside the executable, so a path inside folder_ makes the
    // quirno.PTR of writeSettings the one that counts.
    int run(std::vector<std::string> words) {
        const std::string executable = folder_.file("quirno");
        ProgramEnvironment environment;
        environment.executablePath = executable.c_str();
        environment.releaseTerminal = release;
        environment.out = &out_;
        return runProgram(optionsOf(words), environment);
    }
    void expectUsageEnd();
    void writeSettings() {
        SettingsRecord record;
        const auto bytes = record.encode();
        folder_.write("quirno.PTR", std::string(bytes.begin(), bytes.end()));
    }

    TemporaryFolder folder_;
    AboutWatchingKeyboard watchingKeys_;
    std::ostringstream out_;
};

TEST_F(ProgramTest, AFirstStartShowsTheAboutScreenAndAltXEndsNormally) {
    watchingKeys_.push(' ');
    watchingKeys_.pushExtended(key_codes::altX);
    EXPECT_EQ(run({}), 0);
    ASSERT_FALSE(watchingKeys_.aboutShownAtRead.empty());
    EXPECT_TRUE(watchingKeys_.aboutShownAtRead[0]);
    EXPECT_TRUE(watchingKeys_.statusBarAtRead[0]);
    EXPECT_EQ(written(), "") << "the key that closed the about screen is not sent";
    EXPECT_EQ(out_.str(), "\u25BAQUIRNO terminated normally.\n");
    EXPECT_TRUE(released());
    EXPECT_EQ(outputAtRelease(), "") << "the terminal is given back before the message";
}

TEST_F(ProgramTest, WithASettingsFileTheAboutScreenIsNotShown) {
    writeSettings();
    watchingKeys_.pushExtended(key_codes::altX);
    EXPECT_EQ(run({}), 0);
    // Two reads are the two codes of Alt-X; an about screen would have taken one more.
    ASSERT_EQ(watchingKeys_.aboutShownAtRead.size(), 2u);
    EXPECT_FALSE(watchingKeys_.aboutShownAtRead[0]);
}

// A missing script: no pass runs, the status bar is not drawn, the usage text follows the
// terminal's release, status 1.
void ProgramTest::expectUsageEnd() {
    // Three keys wait so that a pass of the main loop would have something to send: the about
    // screen takes one at most, and written() would show the others.
    watchingKeys_.pushText("xyz");
    const std::string missing = folder_.file("missing");
    EXPECT_EQ(run({missing.c_str()}), 1);
    EXPECT_EQ(written(), "") << "no pass ran";
    EXPECT_EQ(out_.str().rfind("QUIRNO Version 2.25\n", 0), 0u) << out_.str();
    EXPECT_EQ(out_.str().find("terminated normally"), std::string::npos);
    EXPECT_EQ(outputAtRelease(), "");
}

TEST_F(ProgramTest, AMissingScriptAtAFirstStartStillShowsTheAboutScreenFirst) {
    expectUsageEnd();
    ASSERT_EQ(watchingKeys_.aboutShownAtRead.size(), 1u);
    EXPECT_TRUE(watchingKeys_.aboutShownAtRead[0]);
    EXPECT_FALSE(watchingKeys_.statusBarAtRead[0]) << "the status bar is not drawn";
}

TEST_F(ProgramTest, AMissingScriptWithSettingsWaitsForNoKey) {
    writeSettings();
    expectUsageEnd();
    EXPECT_TRUE(watchingKeys_.aboutShownAtRead.empty());
}

TEST_F(ProgramTest, ShutdownClosesTheScriptAndPortAndRestoresTheScreen) {
    writeSettings();
    folder_.write("RUN.SCR", "$D 100\n");
    console().setCursorShape(0x0507);
    const std::string script = folder_.file("RUN");
    watchingKeys_.pushExtended(key_codes::altX);
    EXPECT_EQ(run({"/50", script.c_str()}), 0);
    EXPECT_EQ(terminal.scriptActive, 0);
    EXPECT_FALSE(terminal.scriptInput.isOpen());
    EXPECT_EQ(describe(terminal.port.settings()), "COM1 9600,N,8,1 closed");
    EXPECT_EQ(console().screenRows(), 25) << "the mode found at start";
    EXPECT_EQ(console().cursorShape(), 0x0507);
    for (int y = 1; y <= 25; ++y) {
        EXPECT_EQ(console().rowText(y), blank(80)) << y;
    }
}

TEST_F(ProgramTest, CommandLineTextRunsAndCanEndTheProgram) {
    writeSettings();
    // No key is queued, so the run has to end through /$X.
    EXPECT_EQ(run({"/$$hello", "/$X"}), 0);
    EXPECT_EQ(written(), "hello\r");
    EXPECT_EQ(out_.str(), "\u25BAQUIRNO terminated normally.\n");
}

TEST_F(ProgramTest, AltXWhileAScriptRunsWritesTheBufferedBytesAndClosesTheLog) {
    writeSettings();
    const std::string log = folder_.file("run.log");
    folder_.write("RUN.SCR", "$l " + log + "\n$D 100\nnever\n");
    const std::string script = folder_.file("RUN");
    // Pass 1: a key, then the script opens the log. Pass 2: Alt-X, and bytes arrive that the
    // log buffer still holds when the loop ends.
    watchingKeys_.push('k');
    watchingKeys_.pushExtended(key_codes::altX);
    // Read 1 is the k and read 2 the first code of Alt-X, so the data arrives once, with the end
    // already on its way; read 3, the second code, adds nothing.
    watchingKeys_.beforeRead = [this] {
        if (watchingKeys_.reads == 2) {
            serial_.receive(com1, "late data");
        }
    };
    EXPECT_EQ(run({script.c_str()}), 0);
    EXPECT_EQ(folder_.read("run.log"), "late data");
    EXPECT_EQ(terminal.loggingActive, 0);
    EXPECT_FALSE(terminal.logFile.isOpen());
    EXPECT_EQ(written(), "k");
}

} // namespace
