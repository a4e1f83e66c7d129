/*
 * Checks how a command line is split into an action, port paths and start arguments, and what is
 * printed when an option is answered. The reading tests look at the result of readCommandLine()
 * directly. The fixture tests pass that result on to answerGnuOption() with string streams and
 * check the status: none to go on, 0 for an answer given, 1 for lost output, 2 for a refused
 * option. Answering can take port paths into state that outlives the call, so the fixture clears
 * them after each test.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/gnu_options.h"
#include "app/long_options.h"
#include "platform/serial/serial_device_paths.h"
#include "tests/unit/app/command_line.h"
#include "ui/version.h"

namespace {

// A line break ends a line rather than starting another, so "a\nb\n" gives two lines and no empty
// third. The count of port lines further down depends on this.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(GnuOptions, TheFirstDoubleHyphenArgumentThatAnswersDecides) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        OptionAction action;
        std::vector<std::string> startArguments;
        // Rows that leave this out expect the command line to be accepted.
        const char* refused = nullptr;
    };
    // Start arguments are what remains once port paths are taken out, and reading stops at the
    // option that answers: in --help after, the second word is not kept. A slash port option
    // counts only with a port from 1 to 12 and a path, so /COM13=/dev/null and /COM1= stay as
    // plain arguments.
    const Case cases[] = {
        {"no arguments", {}, OptionAction::start, {}},
        {"only slash options and a script",
         {"/M", "/$B", "/COM1=/dev/pts/3", "test"},
         OptionAction::start,
         {"/M", "/$B", "test"}},
        {"help", {"--help"}, OptionAction::help, {}},
        {"version", {"--version"}, OptionAction::version, {}},
        {"ports", {"--ports"}, OptionAction::ports, {}},
        {"profiles", {"--profiles"}, OptionAction::profiles, {}},
        {"after slash options",
         {"/50", "/COM2=/dev/pts/1", "--ports"},
         OptionAction::ports,
         {"/50"}},
        {"after a script name", {"test", "--help"}, OptionAction::help, {"test"}},
        {"what follows is not read", {"--help", "after"}, OptionAction::help, {}},
        {"the first of two wins", {"--version", "--help"}, OptionAction::version, {}},
        {"an unknown one before a known one",
         {"--verbose", "--help"},
         OptionAction::start,
         {},
         "'--verbose'"},
        {"no abbreviations", {"--he"}, OptionAction::start, {}, "'--he'"},
        {"no argument taken", {"--help=all"}, OptionAction::start, {}, "'--help=all'"},
        {"case matters", {"--HELP"}, OptionAction::start, {}, "'--HELP'"},
        {"a bare -- is a slash-rule argument", {"--"}, OptionAction::start, {"--"}},
        {"one hyphen is a slash-rule argument",
         {"-h", "-help"},
         OptionAction::start,
         {"-h", "-help"}},
        {"inside a script command", {"/$--help", "/?"}, OptionAction::start, {"/$--help", "/?"}},
        {"a port option that does not parse is a script name",
         {"/COM13=/dev/null", "/COM1="},
         OptionAction::start,
         {"/COM13=/dev/null", "/COM1="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OptionsReading reading = readCommandLine(c.words);
        // For a refused line only the error text is compared. The action and start arguments in
        // those rows are placeholders that nothing checks.
        if (c.refused != nullptr) {
            EXPECT_EQ(reading.error, std::string("quirno: unrecognized option ") + c.refused +
                                         "\nTry 'quirno --help' for more information.\n");
            continue;
        }
        EXPECT_EQ(reading.error, "");
        EXPECT_EQ(reading.options.action, c.action);
        EXPECT_EQ(reading.options.startArguments, c.startArguments);
    }
}

// An entry added to the table without its parser would crash the run that uses it, and one
// without help lines would be an option nobody finds.
TEST(GnuOptions, EverySettingHasItsParserAndEveryOptionItsHelp) {
    std::ostringstream help;
    printLongOptionHelp(help);
    for (const LongOption& option : longOptions()) {
        SCOPED_TRACE(option.name);
        // The equality works both ways: an entry that lets the program start must have a parser,
        // and one that is answered at once must have none.
        EXPECT_EQ(option.parse != nullptr, option.action == OptionAction::start);
        // Addresses are compared, not names. If two entries shared a name, a lookup could return
        // only one of them, and the other would fail here.
        EXPECT_EQ(findLongOption(option.name), &option) << "one entry a name";
        EXPECT_NE(help.str().find(std::string("--") + option.name), std::string::npos);
    }
}

TEST(GnuOptions, PortPathsOfBothSpellingsKeepTheirOrder) {
    // Ports are numbered from 0 in the record, so COM2 is 1 and COM12 is 11. Both paths for COM2
    // are kept in the order given, whichever spelling each used, and the colons in tcp:host:7
    // remain part of the path.
    const ProgramOptions options =
        optionsOf({"/com2=/dev/first", "--port=COM2=/dev/second", "/COM12=tcp:host:7", "x"});
    EXPECT_EQ(options.portPaths,
              (std::vector<PortPath>{{1, "/dev/first"}, {1, "/dev/second"}, {11, "tcp:host:7"}}));
    EXPECT_EQ(options.startArguments, std::vector<std::string>{"x"});
    // With --port the same out-of-range port is an error, while /COM13=/dev/null is passed on as a
    // start argument.
    EXPECT_NE(readCommandLine({"--port=COM13=/dev/null"}).error.find("invalid argument"),
              std::string::npos);
}

// Holds the two streams an answer is written to. They collect text over the whole test, so a test
// that answers twice must empty the stream it reads again.
class AnsweredOption : public ::testing::Test {
protected:
    // Without this, a path given to COM2 in one test would still be in force when a later one
    // lists the ports.
    void TearDown() override { clearPortPathOptions(); }

    std::optional<int> answer(std::vector<std::string> words) {
        return answerGnuOption(readCommandLine(std::move(words)), out_, err_);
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
    // The line break after --profiles keeps the longer --profiles-file from satisfying the search
    // by itself.
    for (const char* option :
         {"/25", "/43, /50", "/M", "/$", "/COMn=PATH", "/?", "--help", "--version", "--ports",
          "--profiles\n", "--profile=NAME", "--profiles-file=PATH", "--port=COMn=PATH", "dialout",
          "man quirno"}) {
        EXPECT_NE(out_.str().find(option), std::string::npos) << option;
    }
    // A short option's description begins on its line, a long one's under it.
    for (const char* lines :
         {"      --ports   list COM1-COM12, their devices and whether they can be used now\n"
          "                (a network port's server is connected to and let go at once),\n"
          "                and exit\n",
          "      --flow=none|rtscts|xonxoff\n"
          "                handshaking on every port opened (default none)\n"}) {
        // Whole blocks are searched for, line breaks and indents included, so a change of layout
        // fails as much as a change of wording.
        EXPECT_NE(out_.str().find(lines), std::string::npos) << lines;
    }
    // The help has to fit a screen 80 columns wide. The size is in bytes, which equals columns as
    // long as the text is plain ASCII.
    for (const std::string& line : help) {
        EXPECT_LE(line.size(), 80u) << line;
    }

    // The help text would otherwise still be in front, and the first line read would be its usage
    // line.
    out_.str("");
    ASSERT_EQ(answer({"--version"}), 0);
    EXPECT_EQ(linesOf(out_.str()).at(0), std::string("quirno (QUIRNO) ") + versionText);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(AnsweredOption, UnknownOptionIsRefusedOnStandardError) {
    // The unknown option stands before --help, so it decides: status 2, and no help on standard
    // output.
    EXPECT_EQ(answer({"/M", "--frobnicate", "--help"}), 2);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "quirno: unrecognized option '--frobnicate'\n"
                          "Try 'quirno --help' for more information.\n");
}

TEST_F(AnsweredOption, PortsTakeThePortPathsGivenBeforeIt) {
    // The path for COM3 stands after --ports, where reading has stopped, so COM3 must still show
    // its usual device, /dev/ttyS2.
    ASSERT_EQ(answer({"/COM2=/nonexistent/before", "/com12=/dev/null", "--ports",
                      "/COM3=/nonexistent/after"}),
              0);
    const std::vector<std::string> lines = linesOf(out_.str());
    ASSERT_EQ(lines.size(), 12u);
    for (int port = 0; port < 12; ++port) {
        // The search is tied to position 0, and the space after the number keeps "COM1 " from
        // matching a line for COM10.
        EXPECT_EQ(lines[port].rfind("COM" + std::to_string(port + 1) + " ", 0), 0u) << lines[port];
    }
    EXPECT_NE(lines[1].find("/nonexistent/before"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("not present"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("/dev/ttyS2"), std::string::npos) << lines[2];
    EXPECT_NE(lines[11].find("/dev/null"), std::string::npos) << lines[11];
    EXPECT_NE(lines[11].find("present, "), std::string::npos) << lines[11];
}

// A standard output that cannot be written: a full disk, a closed pipe.
class FailingBuffer : public std::streambuf {
protected:
    // The buffer has no room of its own, so the first character written comes here, and the
    // end-of-file result makes the stream report failure.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(AnsweredOption, LostOutputIsAFailure) {
    FailingBuffer failing;
    std::ostream full(&failing);
    // The answer itself is valid, yet status 0 would tell a calling script that the help had
    // arrived.
    EXPECT_EQ(answerGnuOption(readCommandLine({"--help"}), full, err_), 1);
    EXPECT_EQ(err_.str(), "quirno: write error\n");
}

} // namespace
