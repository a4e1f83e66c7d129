/*
 * Tests highlight rules from the option's text to the colours on the screen. The first tests parse
 * rules and run the matcher over a single line, turning the colour of each byte into a letter so
 * that line and result can be compared by eye. The screen tests set highlightRules, feed data in
 * with arrive() and read the cells back, because a match may begin in one read and end in another.
 * The last one compares a drawing made with rules against one made without.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/highlight.h"
#include "tests/unit/app/received_data_fixture.h"

namespace {

// A rule that fails to parse is reported but still added, so the test goes on with it and may show
// further failures that follow from the first.
std::vector<HighlightRule> rulesOf(const std::vector<std::string>& options) {
    std::vector<HighlightRule> rules;
    for (const std::string& option : options) {
        HighlightRule rule;
        std::string complaint;
        EXPECT_TRUE(parseHighlightRule(option, rule, complaint)) << complaint;
        rules.push_back(rule);
    }
    return rules;
}

// Each byte's colour as a letter: '.' for none, else the colour's hex digit.
std::string coloured(const std::vector<std::string>& options, const std::string& line) {
    std::vector<uint8_t> colours(line.size());
    colourMatches(rulesOf(options), reinterpret_cast<const uint8_t*>(line.data()), line.size(),
                  colours.data());
    std::string shown;
    for (uint8_t colour : colours) {
        // The digits serve as a table of 16 entries, so a colour other than noHighlight must be
        // below 16.
        shown += colour == noHighlight ? '.' : "0123456789ABCDEF"[colour];
    }
    return shown;
}

TEST(HighlightRulesTest, MatchesTakeTheirRulesColours) {
    struct Case {
        const char* name;
        std::vector<std::string> rules;
        std::string line;
        std::string expected;
    };
    // In the overlap case ERR takes the first three bytes and the later rule keeps only what is
    // left of its match, giving CCCEEEEE. With the order reversed the longer match takes all
    // eight. The pattern x* matches the empty string at every place in abc, so the matcher has to
    // move on by itself instead of staying there. The line with a NUL is built with its length, 4,
    // since a plain literal would end at the NUL.
    const Case cases[] = {
        {"every match of a word", {"OK=lightgreen"}, "OK, not ok, OK", "AA..........AA"},
        {"an expression", {"[0-9]+\\.[0-9]+=yellow"}, "T=21.50 C", "..EEEEE.."},
        {"the first rule given wins where two overlap",
         {"ERR=lightred", "ERROR [0-9]+=yellow"},
         "ERROR 42",
         "CCCEEEEE"},
        {"in the other order", {"ERROR [0-9]+=yellow", "ERR=lightred"}, "ERROR 42", "EEEEEEEE"},
        {"anchors at the line's ends", {"^>=white", "V$=lightcyan"}, "> 1 V V", "F.....B"},
        {"an empty match colours nothing", {"x*=red"}, "abc", "..."},
        {"no match", {"FAIL=red"}, "all good", "........"},
        {"a match past NUL and of a high byte", {"c.=blue"}, std::string("a\0c\xff", 4), "..11"},
        {"a literal with no special characters", {"a=b=red"}, "a=b a=b", "444.444"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coloured(c.rules, c.line), c.expected);
    }
}

TEST(HighlightRulesTest, ABadPatternOrColourIsNamed) {
    struct Case {
        const char* value;
        const char* complaint; // the start of it
    };
    // The last '=' divides pattern from colour, so ERROR= has an empty colour while =red has no
    // pattern and is refused for its form. An expression that cannot be compiled is found only
    // after that division.
    const Case cases[] = {
        {"ERROR=purple", "invalid colour 'purple' in '--highlight=ERROR=purple'\nValid colours "
                         "are: 'black' 'blue' 'green' 'cyan' 'red' 'magenta' 'brown' "
                         "'lightgray' 'darkgray' 'lightblue' 'lightgreen' 'lightcyan' "
                         "'lightred' 'lightmagenta' 'yellow' 'white'"},
        {"ERROR=", "invalid colour '' in '--highlight=ERROR='"},
        {"ERROR", "'--highlight=ERROR' needs PATTERN=COLOUR"},
        {"=red", "'--highlight==red' needs PATTERN=COLOUR"},
        {"(unclosed=red", "invalid pattern '(unclosed' in '--highlight': "},
        {"a{2,1}=red", "invalid pattern 'a{2,1}' in '--highlight': "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        HighlightRule rule;
        std::string complaint;
        EXPECT_FALSE(parseHighlightRule(c.value, rule, complaint));
        // Only the beginning is compared, because the rest may be the regular expression library's
        // own wording.
        EXPECT_EQ(complaint.rfind(c.complaint, 0), 0u) << complaint;
    }
}

// Back-references, which the system's compiler takes but an extended expression has not, and
// patterns too large to match a long line quickly, are refused before the compiler sees them.
TEST(HighlightRulesTest, BackReferencesAndHugePatternsAreRefused) {
    struct Case {
        std::string pattern;
        const char* reason; // empty: accepted
    };
    // The table below keeps pointers into this string, so it has to outlive the table.
    const std::string backReference = "a back-reference (\\1) is no part";
    // The size limit fits a count of single-character items multiplied by their highest repeat:
    // (ab|cd){64} is 4 times 64, or 256, and passes, while 65 repeats make 260. Nested repeats
    // multiply, so (a{1,100}){1,100}b comes to 10001. The twenty-digit repeat must be refused as
    // well, not wrap round to a small number. Where several back-references occur, the leftmost is
    // the one named.
    const Case cases[] = {
        {"(.*)(.*)(.*)(.*)\\4\\3\\2\\1x", "a back-reference (\\4) is no part"},
        {"((a*)*)*\\2\\1b", "a back-reference (\\2) is no part"},
        {"(a)\\1", backReference.c_str()},
        {"a\\\\\\1", backReference.c_str()}, // an escaped backslash, then \1
        {"[]]\\1", backReference.c_str()},   // ']' first in a bracket is a member
        {"[[:alpha:]]\\1", backReference.c_str()},
        {"a\\\\1", ""}, // \\ and then a plain 1
        {"[\\1]", ""},  // in a bracket a backslash is a member
        {"[^]\\1]x", ""},
        {"[[.].]\\1]", ""},
        {"\\.[0-9]\\+", ""},
        {"[0-9]{1,127}[a-z]{1,127}", ""},
        {"(a?){255}b", ""},
        {"(.?){256}x", "too large: more than 256 items"},
        {"(a{1,100}){1,100}b", "too large: more than 256 items"},
        {"((a{0,255}){0,255}){0,255}", "too large: more than 256 items"},
        {"a{99999999999999999999}", "too large: more than 256 items"},
        {"(ab|cd){64}", ""},
        {"(ab|cd){65}", "too large: more than 256 items"},
        {"x{3,}y{0,2}z{2}", ""},
        {std::string(256, 'a'), ""},
        {std::string(257, 'a'), "too large: more than 256 items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        HighlightRule rule;
        std::string complaint;
        const bool accepted = parseHighlightRule(c.pattern + "=red", rule, complaint);
        if (*c.reason == '\0') {
            EXPECT_TRUE(accepted) << complaint;
            continue;
        }
        EXPECT_FALSE(accepted);
        const std::string start = "invalid pattern '" + c.pattern + "' in '--highlight': ";
        EXPECT_EQ(complaint.rfind(start + c.reason, 0), 0u) << complaint;
    }
}

// Starts with default options, so lines have no stamps unless a test calls start() again with its
// own.
class HighlightScreenTest : public ReceivedDataTest {
protected:
    void SetUp() override {
        ReceivedDataTest::SetUp();
        start({});
    }
    // The low four bits of an attribute are the text colour. The background in the upper bits is
    // left out, so these tests say nothing about it.
    uint8_t colourAt(int x, int y) const { return attributeAt(x, y) & 0x0F; }
    // Columns count from 1, as on the screen, so the first letter of the result is column 1.
    std::string coloursOf(int y, int count) const {
        std::string shown;
        for (int x = 1; x <= count; ++x) {
            shown += "0123456789ABCDEF"[colourAt(x, y)];
        }
        return shown;
    }
};

// Green data (A), a yellow rule (E): a word that comes in two reads is coloured whole.
TEST_F(HighlightScreenTest, AMatchAcrossTwoReadsColoursBothParts) {
    // ERROR is cut after its second letter, so ER is already on the screen as plain data and has
    // to be recoloured when ROR arrives. In the second line V is the last text before a line end
    // that comes in the next read, and it must still count as the end.
    highlightRules = rulesOf({"ERROR=yellow", "V$=lightcyan"});
    arrive("an ER");
    arrive("ROR here\r\n1.5 V");
    arrive("\r\n2.5 Vx\r\n");
    EXPECT_EQ(row(1), "an ERROR here");
    EXPECT_EQ(coloursOf(1, 13), "AAAEEEEEAAAAA");
    EXPECT_EQ(coloursOf(2, 5), "AAAAB");
    EXPECT_EQ(coloursOf(3, 6), "AAAAAA") << "V ends no line here";
}

// A match that grows no more takes back its colour when the line goes on (V$ until x comes).
TEST_F(HighlightScreenTest, AMatchThatNoLongerHoldsIsDrawnAsDataAgain) {
    highlightRules = rulesOf({"V$=lightcyan"});
    arrive("2.5 V");
    EXPECT_EQ(coloursOf(1, 5), "AAAAB");
    arrive("x");
    EXPECT_EQ(coloursOf(1, 6), "AAAAAA");
}

TEST_F(HighlightScreenTest, LineErrorColoursStayOnTop) {
    highlightRules = rulesOf({"ERROR=yellow"});
    arrive("ERROR, ");
    // The parity error is injected before the bytes it applies to, so the second ERROR is drawn in
    // the error colours at columns 8 to 12. In the second line only OR is marked, and ERR before
    // it stays data green because the whole word never arrived without errors.
    serial_.injectLineStatus(0, serialLineParity);
    arrive("ERROR\r\n");
    arrive("ERR");
    serial_.injectLineStatus(0, serialLineParity);
    arrive("OR\r\n");
    const uint8_t error = attribute(colourScheme.errorText, colourScheme.errorBack);
    EXPECT_EQ(row(1), "ERROR, ERROR");
    EXPECT_EQ(coloursOf(1, 7), "EEEEEAA") << "what came without an error is highlighted";
    for (int x = 8; x <= 12; ++x) {
        EXPECT_EQ(attributeAt(x, 1), error) << x;
    }
    EXPECT_EQ(coloursOf(2, 3), "AAA") << "a match the error bytes complete colours nothing";
}

TEST_F(HighlightScreenTest, StampsAndHighlightingTogetherAndHexLeftAlone) {
    ReceivedDataOptions options;
    options.screenStamps = 1;
    options.stampFormat = StampFormat::elapsed;
    start(options);
    highlightRules = rulesOf({"OK=lightgreen", "0=red"});
    // The second argument moves the time on in milliseconds: 10 gives the stamp 0.010, and 500
    // more gives 0.510 on the next line.
    arrive("OK\r\n", 10);
    EXPECT_EQ(row(1), "0.010 OK");
    // The stamp and its space fill columns 1 to 6 in white. Its zeros would turn red by the second
    // rule if stamps were matched along with the data.
    EXPECT_EQ(coloursOf(1, 8), "FFFFFFAA") << "a stamp is no text to match";
    terminal.hexMode = 1;
    arrive("OK", 500);
    // OK is shown as its bytes 4F and 4B. Column 7 is the first digit after the stamp, and it has
    // the hex colour rather than the green of the OK rule.
    EXPECT_EQ(row(2), "0.510 4F4B");
    EXPECT_EQ(colourAt(7, 2), colourScheme.hexText);
}

// Lines by the rules are drawn through a path of their own: without a match it must leave the
// screen, the history and the cursor exactly as the plain drawing does, whatever comes.
TEST_F(HighlightScreenTest, WithoutAMatchTheScreenIsAsWithoutRules) {
    // A fixed seed gives the same batches on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps, which is well defined.
    uint32_t seed = 5;
    std::vector<std::string> batches;
    for (int i = 0; i < 60; ++i) {
        std::string batch;
        const int length = 1 + static_cast<int>(seed % 3000);
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            // Values 0 to 7 choose a control character and the rest become text. Setting bit 0x20
            // lifts any other value out of the control range: 0x41 turns into 0x61, the letter a.
            const uint8_t pick = static_cast<uint8_t>(seed >> 16);
            // Text with every control the screen moves for, and lines past the match limit.
            batch += pick < 8 ? "\r\n\b\0\a\r\n\n"[pick] : static_cast<char>(pick | 0x20);
        }
        batches.push_back(batch);
    }
    auto drawAll = [&](bool withRules) {
        // Both drawings have to start from the same fresh state, so the fixture is set up and
        // taken down around each, in addition to the framework's own calls. Both functions must
        // therefore bear being repeated.
        SetUp();
        if (withRules) {
            // The second rule cannot match, since the batches never contain the bytes 1 and 2.
            highlightRules = rulesOf({"never [0-9]{7} here=red", "\x01\x02=blue"});
        }
        for (const std::string& batch : batches) {
            arrive(batch);
        }
        // The cells are copied here because the screen is taken down before the two results are
        // compared.
        const auto cells = console().frame().cells;
        const int x = console().whereX();
        const int y = console().whereY();
        TearDown();
        return std::make_tuple(cells, x, y);
    };
    const auto plain = drawAll(false);
    EXPECT_TRUE(drawAll(true) == plain);
}

} // namespace
