/*
 * Sends command lines through readCommandLine and checks the record or the complaint that comes
 * back. Good values are read by way of optionsOf, which also expects an empty error; bad ones go
 * on to answerGnuOption, which turns the error into an exit status and text on the error stream.
 * Order on the line matters: a later value replaces an earlier one, and reading ends at the first
 * bad value or at an option that decides the run.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/gnu_options.h"
#include "platform/serial/serial_service.h"
#include "serial/line_control.h"
#include "tests/unit/app/command_line.h"

namespace {

// Each row names the full expected record, so an option that changed a neighbouring setting would
// show.
TEST(LineOptions, GoodValuesAreTakenIntoTheRecord) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        SerialFlow flow;
        bool dtr;
        bool rts;
        std::vector<int32_t> rates;
        // One bit for each line the user named, whatever the value. DTR is on by default, so this
        // is what tells --dtr=on from no option at all.
        uint16_t linesGiven = 0;
    };
    // Options with two dashes may stand among slash options and plain words. 12000000 is the
    // highest rate accepted, and the rates keep the order in which they were given.
    const Case cases[] = {
        {"none given", {"/M"}, SerialFlow::none, true, true, {}},
        {"rtscts", {"--flow=rtscts"}, SerialFlow::rtsCts, true, true, {}},
        {"xonxoff among slash options",
         {"/COM1=/dev/null", "--flow=xonxoff", "test"},
         SerialFlow::xonXoff,
         true,
         true,
         {}},
        {"the last of two wins",
         {"--flow=rtscts", "--flow=none"},
         SerialFlow::none,
         true,
         true,
         {}},
        {"lines off",
         {"--dtr=off", "--rts=off"},
         SerialFlow::none,
         false,
         false,
         {},
         serialModemDtr | serialModemRts},
        {"lines on",
         {"--dtr=on", "--rts=on"},
         SerialFlow::none,
         true,
         true,
         {},
         serialModemDtr | serialModemRts},
        {"DTR named alone", {"--dtr=on"}, SerialFlow::none, true, true, {}, serialModemDtr},
        {"one rate", {"--baud-rates=9600"}, SerialFlow::none, true, true, {9600}},
        {"fast rates",
         {"--baud-rates=1200,115200,230400,460800,921600,12000000"},
         SerialFlow::none,
         true,
         true,
         {1200, 115200, 230400, 460800, 921600, 12000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineControl line = optionsOf(c.words).line;
        EXPECT_EQ(line.flow, c.flow);
        EXPECT_EQ(line.dtr, c.dtr);
        EXPECT_EQ(line.rts, c.rts);
        EXPECT_EQ(line.baudRates, c.rates);
        EXPECT_EQ(line.linesGiven, c.linesGiven);
    }
}

// A bad value is refused with a message and status 2; no default takes its place.
TEST(LineOptions, BadValuesEndTheRunWithStatusTwo) {
    struct Case {
        std::vector<std::string> words;
        const char* complaint;
    };
    // Values match exactly, capitals included. A missing value, an empty one and an empty item in
    // a list are three different complaints. A rate is digits only, so a sign or a trailing space
    // is refused, and 12000001 is one above the limit. The 23 digits are more than 64 bits hold
    // and must be refused, not wrapped round. In the last row the bad --dtr comes before --help
    // and wins.
    const Case cases[] = {
        {{"--flow=hardware"},
         "invalid argument 'hardware' for '--flow'\n"
         "Valid arguments are: 'none' 'rtscts' 'xonxoff'"},
        {{"--flow=RTSCTS"},
         "invalid argument 'RTSCTS' for '--flow'\n"
         "Valid arguments are: 'none' 'rtscts' 'xonxoff'"},
        {{"--flow"}, "option '--flow' requires an argument"},
        {{"--dtr=1"}, "invalid argument '1' for '--dtr'\nValid arguments are: 'on' 'off'"},
        {{"--rts="}, "invalid argument '' for '--rts'\nValid arguments are: 'on' 'off'"},
        {{"--baud-rates="}, "'--baud-rates' needs at least one rate"},
        {{"--baud-rates"}, "option '--baud-rates' requires an argument"},
        {{"--baud-rates=9600,4800"}, "the rates of '--baud-rates' must rise: 4800 follows 9600"},
        {{"--baud-rates=9600,9600"}, "the rates of '--baud-rates' must rise: 9600 follows 9600"},
        {{"--baud-rates=9600,,19200"},
         "invalid rate '' in '--baud-rates': a rate is a number from 1 to 12000000"},
        {{"--baud-rates=9600,"},
         "invalid rate '' in '--baud-rates': a rate is a number from 1 to 12000000"},
        {{"--baud-rates=0"},
         "invalid rate '0' in '--baud-rates': a rate is a number from 1 to 12000000"},
        {{"--baud-rates=-9600"},
         "invalid rate '-9600' in '--baud-rates': a rate is a number from 1 to 12000000"},
        {{"--baud-rates=+9600"},
         "invalid rate '+9600' in '--baud-rates': a rate is a number from 1 to 12000000"},
        {{"--baud-rates=9600 "},
         "invalid rate '9600 ' in '--baud-rates': a rate is a number from 1 to 12000000"},
        {{"--baud-rates=12000001"},
         "invalid rate '12000001' in '--baud-rates': a rate is a number from 1 to 12000000"},
        {{"--baud-rates=99999999999999999999999"},
         "invalid rate '99999999999999999999999' in '--baud-rates': a rate is a number from 1 "
         "to 12000000"},
        {{"--flow=rtscts", "--dtr=maybe", "--help"},
         "invalid argument 'maybe' for '--dtr'\nValid arguments are: 'on' 'off'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        std::ostringstream out;
        std::ostringstream err;
        // The streams are new for each row, so text from an earlier complaint cannot make this one
        // match.
        EXPECT_EQ(answerGnuOption(readCommandLine(c.words), out, err), 2);
        EXPECT_EQ(out.str(), "");
        // The program's name comes once in front and the hint once behind, even where the
        // complaint itself has two lines.
        EXPECT_EQ(err.str(), std::string("quirno: ") + c.complaint +
                                 "\nTry 'quirno --help' for more information.\n");
    }
}

TEST(LineOptions, TheyNeitherDecideNorHideTheOptionThatDoes) {
    // A line option is stored and reading goes on, so the --ports after it still decides.
    EXPECT_EQ(readCommandLine({"--flow=rtscts", "--ports"}).options.action, OptionAction::ports);
    // Here reading stops at --help, so the bad --flow is not judged. With the two the other way
    // round the bad value would end the run.
    const OptionsReading help = readCommandLine({"--help", "--flow=bad"});
    EXPECT_EQ(help.error, "") << "the deciding option comes first";
    EXPECT_EQ(help.options.action, OptionAction::help);
    // --flows begins with a known option but is not one: names have to match in full.
    EXPECT_NE(readCommandLine({"--flow=rtscts", "--flows=none"})
                  .error.find("unrecognized option '--flows=none'"),
              std::string::npos)
        << "no abbreviations, no extensions";
}

TEST(LineOptions, AltOptionSaysHowTheTerminalSendsAlt) {
    struct Case {
        std::vector<std::string> words;
        AltOption alt;
    };
    // Automatic is what a line without --alt gives. Naming auto last also takes back an earlier
    // 8bit.
    const Case cases[] = {
        {{"/M"}, AltOption::automatic},
        {{"--alt=escape"}, AltOption::escape},
        {{"--alt=8bit", "test"}, AltOption::eightBit},
        {{"--alt=8bit", "--alt=auto"}, AltOption::automatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        EXPECT_EQ(optionsOf(c.words).alt, c.alt);
    }
    // A near miss such as 8-bit is not accepted; the complaint lists the words that are.
    EXPECT_EQ(readCommandLine({"--alt=8-bit"}).error,
              "quirno: invalid argument '8-bit' for '--alt'\n"
              "Valid arguments are: 'auto' 'escape' '8bit'\n"
              "Try 'quirno --help' for more information.\n");
    EXPECT_EQ(readCommandLine({"--alt"}).error, "quirno: option '--alt' requires an argument\n"
                                                "Try 'quirno --help' for more information.\n");
    // As with the line options, reading goes on past --alt to the option that picks the action.
    EXPECT_EQ(readCommandLine({"--alt=8bit", "--ports"}).options.action, OptionAction::ports)
        << "it does not decide";
}

} // namespace
