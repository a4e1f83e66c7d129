/*
 * Tests how the double-hyphen options are found in argv and how they are answered. findGnuOption
 * is checked alone for the action and the index it picks; answerGnuOption is then run on string
 * streams, which show what goes to standard output and what to standard error. Its result is
 * either empty, so that the program goes on to start, or the exit status. Port path options
 * outlive a call, so the fixture clears them after each test.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/gnu_options.h"
#include "platform/serial/serial_device_paths.h"
#include "ui/version.h"

namespace {

// argv as main receives it: the program's name first.
struct CommandLine {
    // The pointers refer to the strings in words_, so the object has to outlive the call that
    // reads them. The loop runs over words_ because the parameter has been moved from.
    explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {
        pointers_.push_back("quirno");
        for (const std::string& word : words_) {
            pointers_.push_back(word.c_str());
        }
    }
    int count() const { return static_cast<int>(pointers_.size()); }
    // No null pointer follows the last argument, so a reader has to go by count().
    const char* const* arguments() const { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<const char*> pointers_;
};

// A newline at the end of the text adds no empty line, and an empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(GnuOptions, TheFirstDoubleHyphenArgumentDecides) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        GnuAction action;
        // An index into argv, where 0 is the program's name; it therefore also serves as the
        // answer when no option is found. In /50, /COM2=/dev/pts/1, --ports the option has index
        // 3.
        int index;
    };
    // An option has to match as a whole word and in lower case. A word that starts with two
    // hyphens and has more after them but matches nothing is unrecognised, while a bare -- is
    // passed over like the slash options.
    const Case cases[] = {
        {"no arguments", {}, GnuAction::none, 0},
        {"only slash options and a script",
         {"/M", "/$B", "/COM1=/dev/pts/3", "test"},
         GnuAction::none,
         0},
        {"help", {"--help"}, GnuAction::help, 1},
        {"version", {"--version"}, GnuAction::version, 1},
        {"ports", {"--ports"}, GnuAction::ports, 1},
        {"after slash options", {"/50", "/COM2=/dev/pts/1", "--ports"}, GnuAction::ports, 3},
        {"after a script name", {"test", "--help"}, GnuAction::help, 2},
        {"the first of two wins", {"--version", "--help"}, GnuAction::version, 1},
        {"an unknown one before a known one", {"--verbose", "--help"}, GnuAction::unrecognised, 1},
        {"no abbreviations", {"--he"}, GnuAction::unrecognised, 1},
        {"no argument taken", {"--help=all"}, GnuAction::unrecognised, 1},
        {"case matters", {"--HELP"}, GnuAction::unrecognised, 1},
        {"a bare -- is a slash-rule argument", {"--"}, GnuAction::none, 0},
        {"one hyphen is a slash-rule argument", {"-h", "-help"}, GnuAction::none, 0},
        {"inside a script command", {"/$--help", "/?"}, GnuAction::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line(c.words);
        const GnuOptionRequest request = findGnuOption(line.count(), line.arguments());
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.argumentIndex, c.index);
    }
}

class AnsweredOption : public ::testing::Test {
protected:
    // Without this the path one test gives COM2 would still hold in the next.
    void TearDown() override { clearPortPathOptions(); }

    // Output adds up in out_ and err_ over several calls in one test.
    std::optional<int> answer(std::vector<std::string> words) {
        const CommandLine line(std::move(words));
        return answerGnuOption(line.count(), line.arguments(), out_, err_);
    }

    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(AnsweredOption, NoneLeavesTheTerminalToStart) {
    EXPECT_EQ(answer({"/M", "test"}), std::nullopt);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(AnsweredOption, HelpAndVersionGoToStandardOutputWithStatusZero) {
    ASSERT_EQ(answer({"/M", "--help"}), 0);
    const std::vector<std::string> help = linesOf(out_.str());
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help[0], "Usage: quirno [OPTION]... [SCRIPT]");
    for (const char* option : {"/25", "/43, /50", "/M", "/$", "/COMn=PATH", "/?", "--help",
                               "--version", "--ports", "dialout", "man quirno"}) {
        EXPECT_NE(out_.str().find(option), std::string::npos) << option;
    }
    // Each line has to fit a screen of 80 columns.
    for (const std::string& line : help) {
        EXPECT_LE(line.size(), 80u) << line;
    }

    // Emptied so that the version is the first line; err_ is left alone, so the check at the end
    // covers both calls.
    out_.str("");
    ASSERT_EQ(answer({"--version"}), 0);
    EXPECT_EQ(linesOf(out_.str()).at(0), std::string("quirno (QUIRNO) ") + versionText);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(AnsweredOption, UnknownOptionIsRefusedOnStandardError) {
    // The unknown option comes first and decides, so the --help after it prints nothing.
    EXPECT_EQ(answer({"/M", "--frobnicate", "--help"}), 2);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "quirno: unrecognized option '--frobnicate'\n"
                          "Try 'quirno --help' for more information.\n");
}

TEST_F(AnsweredOption, PortsTakeThePortPathsGivenBeforeIt) {
    // COM2 and COM12 get their paths because those options stand before --ports, the second one in
    // lower case. The option for COM3 stands after it and is not applied, so COM3 keeps
    // /dev/ttyS2.
    ASSERT_EQ(answer({"/COM2=/nonexistent/before", "/com12=/dev/null", "--ports",
                      "/COM3=/nonexistent/after"}),
              0);
    const std::vector<std::string> lines = linesOf(out_.str());
    ASSERT_EQ(lines.size(), 12u);
    for (int port = 0; port < 12; ++port) {
        // Searching backwards from position 0 tests only the start of the line, and the space
        // keeps COM1 from matching COM10.
        EXPECT_EQ(lines[port].rfind("COM" + std::to_string(port + 1) + " ", 0), 0u) << lines[port];
    }
    EXPECT_NE(lines[1].find("/nonexistent/before"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("not present"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("/dev/ttyS2"), std::string::npos) << lines[2];
    EXPECT_NE(lines[11].find("/dev/null"), std::string::npos) << lines[11];
    // The comma tells this from "not present"; what follows it is left open, since /dev/null is no
    // serial line.
    EXPECT_NE(lines[11].find("present, "), std::string::npos) << lines[11];
}

// A standard output that cannot be written: a full disk, a closed pipe.
class FailingBuffer : public std::streambuf {
protected:
    // The buffer has no room of its own, so the first character written already comes here, and
    // the end-of-file result puts the stream into its failed state.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(AnsweredOption, LostOutputIsAFailure) {
    FailingBuffer failing;
    std::ostream full(&failing);
    const CommandLine line({"--help"});
    EXPECT_EQ(answerGnuOption(line.count(), line.arguments(), full, err_), 1);
    EXPECT_EQ(err_.str(), "quirno: write error\n");
}

} // namespace
