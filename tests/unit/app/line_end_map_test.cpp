/*
 * Checks the line-end maps by parsing a comma-separated list of names and applying the result to
 * bytes, and checks that a list with a bad name is refused and the name reported.
 */
#include <gtest/gtest.h>

#include "app/line_end_map.h"

namespace {

std::string mapped(const char* list, std::string_view bytes) {
    LineEndMap map;
    std::string badName;
    EXPECT_TRUE(parseLineEndMap(list, map, badName)) << badName;
    std::string out;
    map.apply(bytes, out);
    return out;
}

TEST(LineEndMapTest, EachMapChangesItsByteOnly) {
    // Holds CR and LF alone and as a pair, then BS and DEL, so each map meets its own byte and the
    // ones it must leave.
    const std::string sample = "a\rb\nc\r\nd\be\x7F";
    struct Case {
        const char* list;
        std::string result;
    };
    // Each input byte is mapped once and the result is not mapped again. With igncr,lfcrlf the
    // pair CR LF loses its CR, and the LF then becomes a new CR LF whose CR stays. In the same way
    // bsdel,delbs swaps the two bytes.
    const Case cases[] = {
        {"crlf", "a\r\nb\nc\r\n\nd\be\x7F"},
        {"lfcrlf", "a\rb\r\nc\r\r\nd\be\x7F"},
        {"lfcr", "a\rb\rc\r\rd\be\x7F"},
        {"igncr", "ab\nc\nd\be\x7F"},
        {"ignlf", "a\rbc\rd\be\x7F"},
        {"bsdel", "a\rb\nc\r\nd\x7F"
                  "e\x7F"},
        {"delbs", "a\rb\nc\r\nd\be\b"},
        {"bsdel,delbs", "a\rb\nc\r\nd\x7F"
                        "e\b"},
        {"igncr,lfcrlf", "ab\r\nc\r\nd\be\x7F"},
        {"crlf,ignlf", "a\r\nbc\r\nd\be\x7F"},
        {"igncr,crlf", "ab\nc\nd\be\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(mapped(c.list, sample), c.result);
    }
}

TEST(LineEndMapTest, AnUnknownNameIsNamed) {
    struct Case {
        const char* list;
        const char* badName;
    };
    // A stray comma leaves an empty name, which is refused like an unknown one.
    const Case cases[] = {
        {"crlf,cr", "cr"}, {"CRLF", "CRLF"}, {"", ""}, {"crlf,", ""}, {"igncr,,ignlf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        LineEndMap map;
        // The starting text shows that an empty bad name was really written by the parser.
        std::string badName = "unset";
        EXPECT_FALSE(parseLineEndMap(c.list, map, badName));
        EXPECT_EQ(badName, c.badName);
    }
}

} // namespace
