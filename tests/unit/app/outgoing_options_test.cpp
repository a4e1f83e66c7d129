/*
 * Runs the options for outgoing data through the command-line reader and checks both outcomes:
 * good values must arrive in the outgoing settings record, and bad ones must give a complaint and
 * status 2. Good arguments go through optionsOf(), whose result is looked at field by field; bad
 * ones go through answer(), whose message collects in err_. How the character to wait for is read
 * depends on the locale, so LC_ALL is set before such an argument is parsed.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/gnu_options.h"
#include "app/outgoing.h"
#include "tests/unit/app/gnu_option_fixture.h"

namespace {

class OutgoingOptionTest : public GnuOptionAnswerTest {
protected:
    void TearDown() override { resetOutgoing(); }
};

TEST_F(OutgoingOptionTest, GoodValuesAreTakenIntoTheRecord) {
    const OutgoingSettings settings =
        optionsOf({"--line-mode", "--line-end=crlf", "--echo", "--omap=crlf,bsdel", "--imap=igncr",
                   "--tx-char-delay=3", "--tx-line-delay=250", "--tx-wait=<ACK>",
                   "--tx-wait-timeout=500", "SCRIPT"})
            .outgoing;
    EXPECT_TRUE(settings.lineMode);
    EXPECT_EQ(settings.lineEnd, "\r\n");
    EXPECT_TRUE(settings.echo);
    std::string out;
    // Both names of the --omap list work on the same text: crlf turns the CR into CR LF, and bsdel
    // turns the backspace into 7F.
    settings.outputMap.apply("\r\b", out);
    EXPECT_EQ(out, "\r\n\x7F");
    out.clear();
    settings.inputMap.apply("a\rb", out);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(settings.pacing.charDelayMs, 3);
    EXPECT_EQ(settings.pacing.lineDelayMs, 250);
    EXPECT_EQ(settings.pacing.waitCharacter, 6);
    EXPECT_EQ(settings.pacing.waitTimeoutMs, 500);

    // With only the character given, the other fields must keep their defaults, so this reads a
    // second, nearly empty command line.
    const OutgoingSettings wait = optionsOf({"--tx-wait=>"}).outgoing;
    EXPECT_EQ(wait.pacing.waitCharacter, '>');
    EXPECT_EQ(wait.pacing.waitTimeoutMs, 2000) << "the default time-out";
    EXPECT_EQ(wait.lineEnd, "\r") << "CR, as typed keys end a line";
}

// A typed character goes to the line as its CP437 byte; the one to wait for is written the same.
TEST_F(OutgoingOptionTest, TheWaitCharacterIsItsCp437Byte) {
    struct Case {
        const char* locale;
        const char* argument;
        int character;
    };
    // The letter é is two bytes in UTF-8 and the single byte E9 in ISO-8859-1, yet both give 0x82,
    // its place in code page 437. The escape \xE9 names the byte itself, so it stays 0xE9.
    const Case cases[] = {
        {"C.UTF-8", "--tx-wait=\u00e9", 0x82},
        {"C.UTF-8", "--tx-wait=\u2591", 0xB0},
        {"C.UTF-8", "--tx-wait=\\xE9", 0xE9},
        {"en_US.ISO-8859-1", "--tx-wait=\xe9", 0x82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const ScopedVariable locale("LC_ALL", c.locale);
        EXPECT_EQ(optionsOf({c.argument}).outgoing.pacing.waitCharacter, c.character);
    }
}

TEST_F(OutgoingOptionTest, ABadValueEndsTheRunWithStatusTwo) {
    const ScopedVariable locale("LC_ALL", "C.UTF-8");
    struct Case {
        const char* argument;
        const char* complaint;
    };
    // One unknown name spoils a whole map list, and the complaint quotes that name alone:
    // 'crcrlf', not 'crlf,crcrlf'.
    const Case cases[] = {
        {"--omap=crlf,crcrlf", "unknown map 'crcrlf' in '--omap'"},
        {"--imap=LF", "unknown map 'LF' in '--imap'"},
        {"--imap=", "unknown map '' in '--imap'"},
        {"--line-end=cr-lf", "invalid argument 'cr-lf' for '--line-end'"},
        {"--line-end", "option '--line-end' requires an argument"},
        {"--line-mode=on", "option '--line-mode' doesn't allow an argument"},
        {"--tx-char-delay=-1", "invalid time '-1' for '--tx-char-delay'"},
        {"--tx-line-delay=60001", "invalid time '60001' for '--tx-line-delay'"},
        {"--tx-wait-timeout=2s", "invalid time '2s' for '--tx-wait-timeout'"},
        {"--tx-wait=>>", "invalid character '>>' for '--tx-wait'"},
        {"--tx-wait=", "invalid character '' for '--tx-wait'"},
        {"--tx-wait=\\x4", "invalid character '\\x4' for '--tx-wait'"},
        {"--tx-wait=\u00e9\u00e9", "invalid character '\u00e9\u00e9' for '--tx-wait'"},
        {"--tx-wait=\u20ac",
         "invalid text '\u20ac' in '--tx-wait=\u20ac': a character that code page 437 lacks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Emptied for each case, or a complaint left by an earlier one could satisfy the search
        // below.
        err_.str("");
        EXPECT_EQ(answer({c.argument}), 2);
        EXPECT_NE(err_.str().find(c.complaint), std::string::npos) << err_.str();
    }
}

} // namespace
