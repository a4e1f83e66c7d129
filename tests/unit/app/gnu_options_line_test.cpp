#include <string>
#include <vector>

#include "platform/serial/serial_service.h"
#include "serial/line_control.h"
#include "tests/unit/app/gnu_option_fixture.h"

namespace {

class LineOptionTest : public GnuOptionAnswerTest {
protected:
    void TearDown() override { setLineControl({}); }
};

TEST_F(LineOptionTest, GoodValuesAreInForceForTheRun) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        SerialFlow flow;
        bool dtr;
        bool rts;
        std::vector<int32_t> rates;
        uint16_t linesGiven = 0;
    };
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
        setLineControl({});
        EXPECT_EQ(answer(c.words), std::nullopt);
        EXPECT_EQ(err_.str(), "");
        EXPECT_EQ(lineControl().flow, c.flow);
        EXPECT_EQ(lineControl().dtr, c.dtr);
        EXPECT_EQ(lineControl().rts, c.rts);
        EXPECT_EQ(lineControl().baudRates, c.rates);
        EXPECT_EQ(lineControl().linesGiven, c.linesGiven);
    }
}

TEST_F(LineOptionTest, BadValuesEndTheRunWithStatusTwo) {
    struct Case {
        std::vector<std::string> words;
        const char* complaint;
    };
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
        err_.str("");
        EXPECT_EQ(answer(c.words), 2);
        EXPECT_EQ(out_.str(), "");
        EXPECT_EQ(err_.str(), complaintText(c.complaint));
        EXPECT_EQ(lineControl().flow, SerialFlow::none) << "nothing is put in force";
    }
}

TEST_F(LineOptionTest, TheyNeitherDecideNorHideTheOptionThatDoes) {
    EXPECT_EQ(
        findGnuOption(3, std::vector<const char*>{"quirno", "--flow=rtscts", "--ports"}.data())
            .argumentIndex,
        2);
    EXPECT_EQ(answer({"--help", "--flow=bad"}), 0) << "the deciding option comes first";
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(answer({"--flow=rtscts", "--version"}), 0);
    EXPECT_EQ(lineControl().flow, SerialFlow::none) << "an answered run opens no port";
    EXPECT_EQ(answer({"--flow=rtscts", "--flows=none"}), 2) << "no abbreviations, no extensions";
    EXPECT_NE(err_.str().find("unrecognized option '--flows=none'"), std::string::npos);
}

TEST_F(LineOptionTest, AltOptionSaysHowTheTerminalSendsAlt) {
    struct Case {
        std::vector<std::string> words;
        AltOption alt;
    };
    const Case cases[] = {
        {{"/M"}, AltOption::automatic},
        {{"--alt=escape"}, AltOption::escape},
        {{"--alt=8bit", "test"}, AltOption::eightBit},
        {{"--alt=8bit", "--alt=auto"}, AltOption::automatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        EXPECT_EQ(answer({"--alt=escape"}), std::nullopt);
        EXPECT_EQ(answer(c.words), std::nullopt);
        EXPECT_EQ(altOption(), c.alt);
    }
    EXPECT_EQ(answer({"--alt=8-bit"}), 2);
    EXPECT_EQ(answer({"--alt"}), 2);
    EXPECT_EQ(err_.str(), "quirno: invalid argument '8-bit' for '--alt'\n"
                          "Valid arguments are: 'auto' 'escape' '8bit'\n"
                          "Try 'quirno --help' for more information.\n"
                          "quirno: option '--alt' requires an argument\n"
                          "Try 'quirno --help' for more information.\n");
    EXPECT_EQ(answer({"--alt=8bit", "--ports"}), 0) << "it does not decide";
    EXPECT_EQ(altOption(), AltOption::automatic) << "an answered run starts no terminal";
}

} // namespace
