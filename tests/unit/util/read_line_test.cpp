/*
 * Checks readLine on string streams: the text it delivers and the stream flags it leaves. Most
 * tests pass a content and a list of expected reads to expectReads, which has readAll perform that
 * many reads and compares them one by one. The length tests pin the limit of 131 characters for
 * one read, with longer lines arriving in parts. The remaining tests use a stream directly, to
 * start from a failed or bad state.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "util/string.h"

namespace {

// The flags are those right after the read, so a list of these shows at which read the end is
// noticed.
struct Read {
    std::string line;
    bool eof;
    bool fail;
};

// The same String serves the whole run and starts with a text, so a read that fails to replace the
// old contents is noticed.
std::vector<Read> readAll(const std::string& content, int reads) {
    std::istringstream in(content);
    std::vector<Read> result;
    String line("previous");
    for (int i = 0; i < reads; ++i) {
        readLine(in, line);
        result.push_back({line.text(), in.eof(), in.fail()});
    }
    return result;
}

// The size of expected decides how many reads are made; content beyond them is not looked at.
void expectReads(const std::string& content, const std::vector<Read>& expected) {
    const std::vector<Read> got = readAll(content, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        EXPECT_EQ(got[i].line, expected[i].line);
        EXPECT_EQ(got[i].eof, expected[i].eof);
        EXPECT_EQ(got[i].fail, expected[i].fail);
    }
}

TEST(ReadLine, LinesEndAtLineFeed) {
    expectReads("one\ntwo\n", {{"one", false, false}, {"two", false, false}, {"", true, true}});
}

TEST(ReadLine, EmptyLinesAreLines) {
    expectReads("\n\nx\n",
                {{"", false, false}, {"", false, false}, {"x", false, false}, {"", true, true}});
}

TEST(ReadLine, CarriageReturnIsKeptInAPlainStream) {
    expectReads("a\r\n", {{"a\r", false, false}});
}

// Text before the end of the stream counts as a line, so fail stays false. It is set by the next
// read, which finds nothing.
TEST(ReadLine, LastLineWithoutLineFeedSetsOnlyEndOfFile) {
    expectReads("one\nlast", {{"one", false, false}, {"last", true, false}, {"", true, true}});
}

TEST(ReadLine, EmptyStreamFails) {
    expectReads("", {{"", true, true}, {"", true, true}});
}

// The 131 characters fill the read before the line feed is reached. The line feed stays in the
// stream and comes back as an empty line.
TEST(ReadLine, LineOf131CharactersThenAnEmptyLine) {
    const std::string line131(131, 'x');
    expectReads(line131 + "\nnext\n",
                {{line131, false, false}, {"", false, false}, {"next", false, false}});
}

// One character fewer leaves room to take the line feed, so no empty line follows.
TEST(ReadLine, LineOf130CharactersTakesItsLineFeed) {
    const std::string line130(130, 'x');
    expectReads(line130 + "\nnext\n", {{line130, false, false}, {"next", false, false}});
}

// 131 characters come first, then the other 69 together with the line feed.
TEST(ReadLine, LineOf200CharactersComesInTwoParts) {
    std::string line200;
    for (int i = 0; i < 200; ++i) {
        line200 += static_cast<char>('a' + i % 26);
    }
    expectReads(line200 + "\n", {{line200.substr(0, 131), false, false},
                                 {line200.substr(131), false, false},
                                 {"", true, true}});
}

// 300 splits into 131, 131 and 38; the end of the stream is met in the last part.
TEST(ReadLine, LongLastLineWithoutLineFeed) {
    const std::string line300(300, 'y');
    expectReads(line300, {{std::string(131, 'y'), false, false},
                          {std::string(131, 'y'), false, false},
                          {std::string(38, 'y'), true, false},
                          {"", true, true}});
}

// The line is emptied although nothing is read, and the stream keeps its position: after clear()
// the same data arrives. The result is a reference to the line passed in.
TEST(ReadLine, FailedStreamIsNotRead) {
    std::istringstream in("data\n");
    in.setstate(std::ios_base::failbit);
    String line("old");
    EXPECT_EQ(&readLine(in, line), &line);
    EXPECT_STREQ(line.text(), "");
    in.clear();
    readLine(in, line);
    EXPECT_STREQ(line.text(), "data");
}

TEST(ReadLine, BadStreamIsNotRead) {
    std::istringstream in("data\n");
    in.setstate(std::ios_base::badbit);
    String line("old");
    readLine(in, line);
    EXPECT_STREQ(line.text(), "");
    EXPECT_TRUE(in.bad());
}

TEST(ReadLine, LineStartsOnTheEmptyText) {
    std::istringstream in("");
    String line("old");
    readLine(in, line);
    // Compares pointers, not characters: the line must use the shared empty text itself.
    EXPECT_EQ(line.text(), String::emptyText);
}

// 0x1A does not end the input, and 0xFF is not mistaken for the end-of-file value.
TEST(ReadLine, HighBytesAndControlBytesPassThrough) {
    expectReads("\xb0\x01\x1a\xff\n", {{"\xb0\x01\x1a\xff", false, false}});
}

} // namespace
