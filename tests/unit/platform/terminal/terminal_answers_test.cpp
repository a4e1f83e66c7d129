/*
 * Feeds a TerminalAnswerReader the bytes a terminal may send at start-up and checks that it sorts
 * them into recorded answers and typed keys. A test first notes that a round of questions was
 * asked, then feeds bytes whole or in pieces and takes out the keys. The device attributes report,
 * the one ending in "c", closes a round; a round can also be given up once the time set by
 * awaitUntil has come. Times are plain numbers handed to the reader, so no test has to sleep.
 */
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_answers.h"

namespace {

// xterm's answers with its default resources.
constexpr std::string_view xterm =
    "\x1b[?1036;2$y\x1b[?1039;2$y\x1bP1$r2 q\x1b\\\x1b[?64;1;2;6;22c";

void feed(TerminalAnswerReader& reader, std::string_view bytes) {
    reader.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A reader that asked one round, fed the pieces in turn; its keys.
std::string keysAfter(TerminalAnswerReader& reader, const std::vector<std::string_view>& pieces) {
    // Exactly one round is noted per call, and before any byte is fed, so the reader expects
    // answers from the first piece on. A test that wants a second round calls askedRound itself
    // and goes on with feed.
    reader.askedRound();
    std::string keys;
    for (std::string_view piece : pieces) {
        feed(reader, piece);
        // Taking the keys empties the reader, so the pieces' keys can be joined without doubles. A
        // key held back during one piece shows up with a later one.
        keys += reader.takeKeys();
    }
    return keys;
}

// Mode 1036 is recorded as metaSendsEscape, mode 1039 as altSendsEscape, and the digit before " q"
// as the cursor style. All three happen to be 2 in the xterm string.
void expectXtermAnswers(const TerminalAnswerReader& reader) {
    EXPECT_EQ(reader.answers().metaSendsEscape, 2);
    EXPECT_EQ(reader.answers().altSendsEscape, 2);
    EXPECT_EQ(reader.answers().cursorStyle, 2);
    EXPECT_TRUE(reader.answers().complete);
    EXPECT_TRUE(reader.finished());
}

TEST(TerminalAnswerReaderTest, AnswersGiveNoKeysAndWhatIsTypedAroundThemIsKept) {
    struct Case {
        const char* name;
        std::vector<std::string_view> pieces;
        std::string keys;
    };
    // The cases hold only views, so this string and the next must own the joined bytes until the
    // loop is done.
    const std::string before = "ab" + std::string(xterm);
    const std::string after = std::string(xterm) + "hi\x1b[A";
    const Case cases[] = {
        {"whole", {xterm}, ""},
        {"keys typed before", {before}, "ab"},
        {"keys typed after, in the same read", {after}, "hi\x1b[A"},
        {"an arrow key before", {"\x1b[A", xterm}, "\x1b[A"},
        {"Alt-Shift-P (Esc P) before", {"\x1bPx", xterm}, "\x1bPx"},
        {"Esc Esc before", {"\x1b\x1b", xterm}, "\x1b\x1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswerReader reader;
        EXPECT_EQ(keysAfter(reader, c.pieces), c.keys);
        expectXtermAnswers(reader);
    }
}

TEST(TerminalAnswerReaderTest, AnswersSplitAtAnyByteGiveNoKeys) {
    // The string is 47 bytes long, so the cuts run from 1 to 46 and neither piece is ever empty.
    // Cut 1 leaves a lone Esc at the end of the first piece, while cut 11 falls exactly between
    // the two mode reports.
    for (size_t cut = 1; cut < xterm.size(); ++cut) {
        SCOPED_TRACE(cut);
        TerminalAnswerReader reader;
        EXPECT_EQ(keysAfter(reader, {xterm.substr(0, cut), xterm.substr(cut)}), "");
        expectXtermAnswers(reader);
    }
}

// A mode report of 100 KB, and one that does not end before the time for answers is over: none
// of it is a key, and what comes after its end is.
TEST(TerminalAnswerReaderTest, LongAndEndlessAnswersGiveNoKeys) {
    const std::string nines(100000, '9');
    TerminalAnswerReader reader;
    // The first mode report in xterm is 11 bytes long, so substr(11) goes on with the second one
    // after the long report has taken the first one's place.
    EXPECT_EQ(keysAfter(reader, {"\x1b[?1036;", nines, "$y", xterm.substr(11)}), "");
    // The number stops at 99999 instead of overflowing, however many digits follow.
    EXPECT_EQ(reader.answers().metaSendsEscape, 99999);
    EXPECT_TRUE(reader.answers().complete);

    TerminalAnswerReader endless;
    endless.awaitUntil(1000);
    EXPECT_EQ(keysAfter(endless, {"\x1b[?1036;", nines}), "");
    endless.advanceTime(5000);
    // The deadline of 1000 has passed, so there is no time-out left to wait for, yet the
    // unfinished report still swallows its own bytes until "$y" ends it.
    EXPECT_EQ(endless.msUntilTimeout(5000), -1);
    feed(endless, nines);
    EXPECT_EQ(endless.takeKeys(), "");
    EXPECT_FALSE(endless.finished()) << "the report is still underway";
    feed(endless, "$ytyped");
    EXPECT_EQ(endless.takeKeys(), "typed");
    EXPECT_TRUE(endless.finished());
    EXPECT_FALSE(endless.answers().complete) << "the round was given up, not answered";
}

// While a round is owed an Esc may begin an answer: it is held until the next byte shows what it
// is, or until the time for answers is over; then it is a key.
TEST(TerminalAnswerReaderTest, AnEscWaitsWhileAnswersAreOwed) {
    TerminalAnswerReader reader;
    reader.awaitUntil(2000);
    EXPECT_EQ(keysAfter(reader, {"\x1b"}), "");
    // The time left is the deadline less the time passed in: 2000 - 1500 = 500.
    EXPECT_EQ(reader.msUntilTimeout(1500), 500);
    reader.advanceTime(1999);
    EXPECT_EQ(reader.takeKeys(), "");
    // The deadline itself already counts as over: at 1999 the Esc is still held, at 2000 it is
    // given out.
    reader.advanceTime(2000);
    EXPECT_EQ(reader.takeKeys(), "\x1b");
    EXPECT_TRUE(reader.finished());
    EXPECT_EQ(reader.msUntilTimeout(2000), -1);

    TerminalAnswerReader answered;
    EXPECT_EQ(keysAfter(answered, {xterm, "\x1b"}), "\x1b") << "nothing owed: nothing held";
}

TEST(TerminalAnswerReaderTest, EveryRoundAskedMustBeAnswered) {
    TerminalAnswerReader reader;
    EXPECT_EQ(keysAfter(reader, {xterm}), "");
    // The second round makes the answers incomplete again, though those of the first are kept.
    reader.askedRound();
    EXPECT_FALSE(reader.answers().complete);
    feed(reader, "\x1b[?1036;1$y\x1b[?1039;1$y");
    // Both mode reports have come, but without device attributes the round stays open.
    EXPECT_FALSE(reader.answers().complete);
    EXPECT_FALSE(reader.finished());
    feed(reader, "\x1b[?64;1;2;6;22c");
    EXPECT_EQ(reader.takeKeys(), "");
    EXPECT_TRUE(reader.answers().complete);
    EXPECT_EQ(reader.roundsAnswered(), 2);
    EXPECT_EQ(reader.answers().metaSendsEscape, 1);
    // This round brought no cursor style, so the earlier value stands, while the modes it did
    // report are overwritten: metaSendsEscape goes from 2 to 1.
    EXPECT_EQ(reader.answers().cursorStyle, 2) << "from the first round";
}

TEST(TerminalAnswerReaderTest, OddAnswersAndBrokenOnes) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::string keys;
        int cursorStyle;
    };
    // A cursor style of -1 means none was learnt. In the second case the carriage return drops the
    // half-read report and is itself kept as a key. In the third the Esc both ends the string,
    // whose style 4 still counts, and begins the device attributes.
    const Case cases[] = {
        {"no cursor style known", "\x1bP0$r\x1b\\\x1b[?62c", "", -1},
        {"a reply broken off by a control character", "\x1b[?1036;2\r\x1b[?62c", "\r", -1},
        {"a string ended by the Esc of what follows", "\x1bP1$r4 q\x1b[?62c", "", 4},
        {"device attributes alone", "\x1b[?1;2c", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswerReader reader;
        EXPECT_EQ(keysAfter(reader, {c.bytes}), c.keys);
        EXPECT_EQ(reader.answers().cursorStyle, c.cursorStyle);
        EXPECT_TRUE(reader.answers().complete);
    }
}

// A terminal that sends without end while the program starts costs no more than the limit.
TEST(TerminalAnswerReaderTest, KeysKeptBeforeTheKeyboardTakesThemAreLimited) {
    TerminalAnswerReader reader;
    reader.askedRound();
    // All the bytes arrive in a single feed, so the limit has to hold within one call and not just
    // between calls.
    feed(reader, std::string(3 * TerminalAnswerReader::keptKeysLimit, 'a'));
    EXPECT_EQ(reader.takeKeys().size(), TerminalAnswerReader::keptKeysLimit);
}

} // namespace
