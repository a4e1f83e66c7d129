/*
 * Checks how the double-hyphen options for stamps, logging and highlighting become the records the
 * program runs with, and how bad values end the run. Tests of good values compare the record that
 * optionsOf() builds, and two of them first ask answer() for the outcome: no status and nothing on
 * the error stream. Bad values go through answer() alone, which must give status 2 and leave the
 * exact complaint in err_. That stream keeps its text between calls, so a loop that expects
 * complaints has to empty it.
 */
#include <string>
#include <vector>

#include "app/highlight.h"
#include "app/received_data.h"
#include "tests/unit/app/gnu_option_fixture.h"

namespace {

class ReceiveOptionTest : public GnuOptionAnswerTest {
protected:
    // Runs after each test, so that received-data state from one test's options cannot colour the
    // next one's results.
    void TearDown() override { resetReceivedData(); }
};

TEST_F(ReceiveOptionTest, GoodValuesAreTakenIntoTheRecord) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int16_t screenStamps;
        int16_t logStamps;
        StampFormat format;
        int32_t gap;
    };
    // Each row starts from the same defaults: no stamps, the time format, a gap of 100. Any
    // --timestamps turns the screen stamps on whatever its argument, so --log-timestamps with
    // --timestamps=iso gives 1 for both the screen and the log, and the one format serves both.
    const Case cases[] = {
        {"none given", {"/M"}, 0, 0, StampFormat::time, 100},
        {"stamps of the default format", {"--timestamps"}, 1, 0, StampFormat::time, 100},
        {"iso", {"--timestamps=iso"}, 1, 0, StampFormat::iso, 100},
        {"elapsed", {"--timestamps=elapsed"}, 1, 0, StampFormat::elapsed, 100},
        {"delta, among slash options",
         {"/COM1=/dev/null", "--timestamps=delta", "test"},
         1,
         0,
         StampFormat::delta,
         100},
        {"the log alone", {"--log-timestamps"}, 0, 1, StampFormat::time, 100},
        {"a format for the log alone",
         {"--log-timestamps", "--timestamps=iso"},
         1,
         1,
         StampFormat::iso,
         100},
        {"a gap", {"--timestamp-gap=250"}, 0, 0, StampFormat::time, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional means that no option ended the run, unlike a status of 0, which would
        // mean an option was answered and the run is over.
        EXPECT_EQ(answer(c.words), std::nullopt);
        EXPECT_EQ(err_.str(), "");
        const ReceivedDataOptions received = optionsOf(c.words).received;
        EXPECT_EQ(received.screenStamps, c.screenStamps);
        EXPECT_EQ(received.logStamps, c.logStamps);
        EXPECT_EQ(received.stampFormat, c.format);
        EXPECT_EQ(received.hexGapMilliseconds, c.gap);
    }
}

TEST_F(ReceiveOptionTest, TheLogOptionsAreTakenIntoTheRecord) {
    // The split comes before the log name and the append option after it, so neither may depend on
    // having seen --log already.
    const LogOptions log =
        optionsOf({"--log-split=10M", "--log=%Y/run-%H%%.log", "--log-append"}).log;
    // The name is stored as typed: its % fields, %% included, are not filled in when the option is
    // read.
    EXPECT_EQ(log.name, "%Y/run-%H%%.log");
    EXPECT_TRUE(log.append);
    EXPECT_EQ(log.split.kind, LogSplit::Kind::size);
    // M counts in powers of two: 10 << 20 is 10485760 bytes, not ten million.
    EXPECT_EQ(log.split.bytes, 10u << 20);
    // A split is accepted without --log, whereas --log-append alone is refused in the table of bad
    // values below.
    const LogOptions daily = optionsOf({"--log-split=daily"}).log;
    EXPECT_TRUE(daily.name.empty()) << "a split for the logs F3 starts";
    EXPECT_EQ(daily.split.kind, LogSplit::Kind::daily);
}

TEST_F(ReceiveOptionTest, HighlightRulesAreKeptInTheirOrder) {
    const std::vector<std::string> words = {"--highlight=ERROR=lightred",
                                            "--highlight=T=[0-9]+=yellow"};
    EXPECT_EQ(answer(words), std::nullopt);
    EXPECT_EQ(err_.str(), "");
    const std::vector<HighlightRule> rules = optionsOf(words).highlights;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].pattern, "ERROR");
    // A colour is its place in the list of colour names counted from black as 0, so lightred is 12
    // and yellow is 14.
    EXPECT_EQ(rules[0].colour, 12);
    EXPECT_EQ(rules[1].pattern, "T=[0-9]+") << "split at the last '='";
    EXPECT_EQ(rules[1].colour, 14);
}

// The line's bytes are CP437: a pattern's characters are matched as their bytes there.
TEST_F(ReceiveOptionTest, AHighlightPatternIsMatchedAsCp437Bytes) {
    for (const char* locale : {"C.UTF-8", "en_US.ISO-8859-1"}) {
        SCOPED_TRACE(locale);
        const ScopedVariable characters("LC_ALL", locale);
        // The same degree sign as each locale encodes it: two bytes in UTF-8, the single byte B0
        // in Latin-1. Both must end up as byte F8, its place in CP437.
        const std::string degrees = std::string(locale) == "C.UTF-8" ? "\u00b0" : "\xb0";
        const std::vector<HighlightRule> rules =
            optionsOf({"--highlight=[0-9]+" + degrees + "C=lightred"}).highlights;
        ASSERT_EQ(rules.size(), 1u);
        // The literal is broken after each \xf8 because C and F are hex digits and would otherwise
        // be read as part of the escape.
        const std::string line = "T=21\xf8"
                                 "C 70\xf8"
                                 "F";
        std::vector<uint8_t> colours(line.size());
        colourMatches(rules, reinterpret_cast<const uint8_t*>(line.data()), line.size(),
                      colours.data());
        // The match is 21, the degree byte and C, at offsets 2 to 5, which take colour 12. The
        // later 70 is followed by the degree byte and F, so it stays at 0xFF, the mark for no
        // highlight.
        const std::vector<uint8_t> expected = {0xFF, 0xFF, 12,   12,   12,  12,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(colours, expected);
    }
}

TEST_F(ReceiveOptionTest, BadValuesEndTheRunWithStatusTwo) {
    // The euro and degree signs below are written as UTF-8, so the locale is fixed rather than
    // left to the machine running the test.
    const ScopedVariable locale("LC_ALL", "C.UTF-8");
    struct Case {
        std::vector<std::string> words;
        const char* complaint;
    };
    // The gap of twenty nines is too large for a 64-bit integer and must still get the ordinary
    // range complaint. The pattern with a degree sign is quoted back in the user's own encoding,
    // not in the CP437 bytes it is matched as.
    const Case cases[] = {
        {{"--timestamps=utc"},
         "invalid argument 'utc' for '--timestamps'\n"
         "Valid arguments are: 'time' 'iso' 'elapsed' 'delta'"},
        {{"--timestamps="},
         "invalid argument '' for '--timestamps'\n"
         "Valid arguments are: 'time' 'iso' 'elapsed' 'delta'"},
        {{"--log-timestamps=yes"}, "option '--log-timestamps' doesn't allow an argument"},
        {{"--timestamp-gap"}, "option '--timestamp-gap' requires an argument"},
        {{"--timestamp-gap=0"},
         "invalid gap '0' for '--timestamp-gap': milliseconds from 1 to 86400000"},
        {{"--timestamp-gap=-5"},
         "invalid gap '-5' for '--timestamp-gap': milliseconds from 1 to 86400000"},
        {{"--log=run-%F.log"},
         "invalid field '%F' in '--log=run-%F.log': the fields are %Y %m %d %H %M %S and %%"},
        {{"--log"}, "option '--log' requires an argument"},
        {{"--log="}, "'--log' needs a file name"},
        {{"--log-append"}, "'--log-append' goes with '--log=NAME'"},
        {{"--highlight=ERR(=red"}, "invalid pattern 'ERR(' in '--highlight': Unmatched ( or \\("},
        {{"--highlight=\u20ac=red"},
         "invalid text '\u20ac' in '--highlight=\u20ac=red': a character that code page 437 "
         "lacks"},
        {{"--highlight=\u00b0C(=red"},
         "invalid pattern '\u00b0C(' in '--highlight': Unmatched ( or \\("},
        {{"--highlight=ERROR=pink"},
         "invalid colour 'pink' in '--highlight=ERROR=pink'\nValid colours are: 'black' 'blue' "
         "'green' 'cyan' 'red' 'magenta' 'brown' 'lightgray' 'darkgray' 'lightblue' "
         "'lightgreen' 'lightcyan' 'lightred' 'lightmagenta' 'yellow' 'white'"},
        {{"--log-split=weekly"},
         "invalid argument 'weekly' for '--log-split': 'daily' or a size such as 1000000, 500k, "
         "10M or 1G"},
        {{"--timestamp-gap=99999999999999999999"},
         "invalid gap '99999999999999999999' for '--timestamp-gap': milliseconds from 1 to "
         "86400000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        // Only err_ is emptied: out_ is expected to stay empty throughout, so text written there
        // by one case would fail the later ones too.
        err_.str("");
        EXPECT_EQ(answer(c.words), 2);
        EXPECT_EQ(out_.str(), "");
        EXPECT_EQ(err_.str(), complaintText(c.complaint));
    }
}

} // namespace
