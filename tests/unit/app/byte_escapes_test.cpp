/*
 * Runs decodeEscapes over two tables of typed text, one that must decode and one that must be
 * refused. Accepted rows compare the resulting bytes; refused rows compare where the bad escape
 * lies.
 */
#include <gtest/gtest.h>

#include "app/byte_escapes.h"

namespace {

TEST(ByteEscapesTest, EscapesBecomeTheirBytes) {
    struct Case {
        const char* name;
        const char* typed;
        // A std::string with an explicit length where a NUL is expected, since a plain C string
        // would end there.
        std::string sent;
    };
    // Bracket names are case-sensitive and never an error: <ack> stays text, and in <<ESC> only
    // the second bracket opens a name.
    const Case cases[] = {
        {"plain text", "*IDN?", "*IDN?"},
        {"hex of either case", "\\x06\\xfF\\x00", std::string("\x06\xFF\0", 3)},
        {"named controls", "\\r\\n\\t\\\\", "\r\n\t\\"},
        {"control names", "<ACK><NUL><US><DEL>", std::string("\x06\0\x1F\x7F", 4)},
        {"two-letter names", "<BS><CR><LF><SO>", "\b\r\n\x0E"},
        {"a backslash escape after text", "AB\\x41", "ABA"},
        {"an unclosed bracket is text", "a<b", "a<b"},
        {"an unknown name is text", "<FOO><ack>", "<FOO><ack>"},
        {"brackets around nothing", "<>", "<>"},
        {"a name right after a bracket", "<<ESC>", "<\x1B"},
        {"the empty line", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EscapeDecoding decoded = decodeEscapes(c.typed);
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.bytes, c.sent);
    }
}

TEST(ByteEscapesTest, AMalformedEscapeIsLocatedAndNothingIsDecoded) {
    struct Case {
        const char* name;
        const char* typed;
        std::size_t start;
        // Counts the backslash, the letter and any hex digit found: \x4G gives 3, \xZZ gives 2.
        std::size_t length;
    };
    const Case cases[] = {
        {"a backslash at the end", "ID\\", 2, 1},
        {"an unknown letter", "A\\qB", 1, 2},
        {"\\x without digits", "\\x", 0, 2},
        {"\\x with one digit", "\\x4", 0, 3},
        {"\\x with a digit and a non-digit", "\\x4G", 0, 3},
        {"\\x with non-digits", "ok\\xZZ", 2, 2},
        {"the first of two", "\\q\\x", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EscapeDecoding decoded = decodeEscapes(c.typed);
        EXPECT_FALSE(decoded.ok);
        EXPECT_EQ(decoded.start, c.start);
        EXPECT_EQ(decoded.length, c.length);
        // Good text before the bad escape is dropped too: A\qB does not yield A.
        EXPECT_EQ(decoded.bytes, "");
    }
}

} // namespace
