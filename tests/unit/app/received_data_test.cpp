#include <string>
#include <utility>
#include <vector>

#include "app/key_commands.h"
#include "app/line_end_map.h"
#include "app/outgoing.h"
#include "app/received_data.h"
#include "platform/terminal/keyboard.h"
#include "tests/unit/app/received_data_fixture.h"

namespace {

ReceivedDataOptions stamped(StampFormat format, bool screen, bool log) {
    ReceivedDataOptions options;
    options.stampFormat = format;
    options.screenStamps = screen ? 1 : 0;
    options.logStamps = log ? 1 : 0;
    return options;
}

// Where the stamps go, seen in the log (the screen finds its lines the same way): batches 10 ms
// apart, stamps of the elapsed format.
TEST_F(ReceivedDataTest, AStampStandsBeforeTheFirstByteOfEveryLine) {
    struct Case {
        const char* name;
        std::vector<std::string> batches;
        std::string logged;
    };
    const Case cases[] = {
        {"CR LF lines", {"ab\r\ncd\r\n"}, "0.010 ab\r\n0.010 cd\r\n"},
        {"LF lines", {"ab\ncd\n"}, "0.010 ab\n0.010 cd\n"},
        {"CR lines", {"ab\rcd\r"}, "0.010 ab\r0.010 cd\r"},
        {"empty lines", {"\r\n\r\n\n\r"}, "0.010 \r\n0.010 \r\n0.010 \n0.010 \r"},
        {"LF CR is two line ends", {"a\n\rb"}, "0.010 a\n0.010 \r0.010 b"},
        {"a line split across reads", {"ab", "cd\r\n", "ef"}, "0.010 abcd\r\n0.030 ef"},
        {"CR LF split across reads", {"ab\r", "\ncd"}, "0.010 ab\r\n0.020 cd"},
        {"a line end alone in a read", {"ab", "\r\n", "cd"}, "0.010 ab\r\n0.030 cd"},
        {"NUL, BS and high bytes are data",
         {std::string("\0\b\xff\r\n", 5)},
         std::string("0.010 \0\b\xff\r\n", 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        start(stamped(StampFormat::elapsed, false, true));
        openLog("stamped.log", LogMode::overwrite);
        for (const std::string& batch : c.batches) {
            arrive(batch, 10);
        }
        closeLogAtExit();
        EXPECT_EQ(contents("stamped.log"), c.logged);
        TearDown();
    }
}

TEST_F(ReceivedDataTest, TheScreenShowsStampsInAColourOfTheirOwnAndTheLogStaysRaw) {
    start(stamped(StampFormat::delta, true, false));
    openLog("raw.log", LogMode::overwrite);
    arrive("READ\r\n+1.25 V\r\n> ", 100);
    arrive("ID\r\n", 250);
    closeLogAtExit();
    EXPECT_EQ(row(1), "0.100 READ");
    EXPECT_EQ(row(2), "0.000 +1.25 V");
    EXPECT_EQ(row(3), "0.000 > ID");
    EXPECT_EQ(contents("raw.log"), "READ\r\n+1.25 V\r\n> ID\r\n");
    EXPECT_EQ(attributeAt(1, 1), attribute(15, colourScheme.dataBack));
    EXPECT_EQ(attributeAt(7, 1), attribute(colourScheme.asciiText, colourScheme.dataBack));
}

// The stamp takes the time the batch was read, whatever the screen and the log do with it.
TEST_F(ReceivedDataTest, ScreenAndLogTakeTheSameStampForALine) {
    start(stamped(StampFormat::time, true, true));
    openLog("both.log", LogMode::overwrite);
    arrive("first\r\n");
    wall_.current.second = 57;
    wall_.current.millisecond = 5;
    arrive("second\r\n");
    closeLogAtExit();
    EXPECT_EQ(row(1), "12:34:56.789 first");
    EXPECT_EQ(row(2), "12:34:57.005 second");
    EXPECT_EQ(contents("both.log"), "12:34:56.789 first\r\n12:34:57.005 second\r\n");
}

TEST_F(ReceivedDataTest, AltTTurnsScreenStampsOnAtTheNextLineAndOff) {
    start(stamped(StampFormat::elapsed, false, false));
    arrive("no stamp, and a line goi", 1000);
    handleExtendedKey(key_codes::altT);
    arrive("ng on\r\nstamped\r\n", 500);
    handleExtendedKey(key_codes::altT);
    arrive("plain again\r\n", 500);
    EXPECT_EQ(row(1), "no stamp, and a line going on");
    EXPECT_EQ(row(2), "1.500 stamped");
    EXPECT_EQ(row(3), "plain again");
}

TEST_F(ReceivedDataTest, HexRowsWithStampsStartAfterAQuietGap) {
    ReceivedDataOptions options = stamped(StampFormat::elapsed, true, false);
    options.hexGapMilliseconds = 100;
    start(options);
    terminal.hexMode = 1;
    arrive("\x01\x02", 0);
    arrive("\x03", 99);  // within the gap: the same row
    arrive("\x04", 100); // a gap of 100 ms: a new row
    arrive("\x05\x06", 150);
    EXPECT_EQ(row(1), "0.000 010203");
    EXPECT_EQ(row(2), "0.199 04");
    EXPECT_EQ(row(3), "0.349 0506");
}

// Bytes that came at different times and were read in one batch (the loop was held: a popup,
// a slow line read in batches): each line takes the time its first byte came off the device,
// on the screen and in the log alike.
TEST_F(ReceivedDataTest, EachLineTakesTheArrivalOfItsFirstByte) {
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, std::string>> arrivals; // read together at 2000 ms
        std::string logged;
    };
    const Case cases[] = {
        {"two lines 500 ms apart",
         {{100, "one\r\n"}, {600, "two\r\n"}},
         "0.100 one\r\n0.600 two\r\n"},
        {"a line begun in the first piece",
         {{100, "on"}, {600, "e\r\ntwo\r\n"}},
         "0.100 one\r\n0.600 two\r\n"},
        {"the next line's first byte alone",
         {{100, "one\r\n"}, {300, "t"}, {700, "wo"}},
         "0.100 one\r\n0.300 two"},
        {"the LF of a split CR LF takes no stamp",
         {{100, "one\r"}, {300, "\ntwo"}},
         "0.100 one\r\n0.300 two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        start(stamped(StampFormat::elapsed, true, true));
        openLog("held.log", LogMode::overwrite);
        const int64_t now = serial_.clock().milliseconds(); // where the case before left it
        for (const auto& [at, bytes] : c.arrivals) {
            serial_.receiveAt(0, now + at, bytes);
        }
        readHeld(2000);
        closeLogAtExit();
        EXPECT_EQ(contents("held.log"), c.logged);
        const std::string& second = c.logged.substr(c.logged.find('\n') + 1);
        EXPECT_EQ(row(1), c.logged.substr(0, c.logged.find('\r')));
        EXPECT_EQ(row(2), second.substr(0, second.find('\r')));
        TearDown();
    }
}

// The local time of a held line is counted back from the time of the read.
TEST_F(ReceivedDataTest, AHeldLineShowsTheLocalTimeItCameAt) {
    start(stamped(StampFormat::time, true, true));
    openLog("wall.log", LogMode::overwrite);
    serial_.receiveAt(0, 100, "first\r\n");
    serial_.receiveAt(0, 600, "second\r\n");
    readHeld(2000); // the wall clock reads 12:34:56.789 now
    closeLogAtExit();
    EXPECT_EQ(row(1), "12:34:54.889 first");
    EXPECT_EQ(row(2), "12:34:55.389 second");
    EXPECT_EQ(contents("wall.log"), "12:34:54.889 first\r\n12:34:55.389 second\r\n");
}

// HEX rows start after a quiet gap between arrivals, also within one read.
TEST_F(ReceivedDataTest, AQuietGapInsideOneReadStartsAStampedHexRow) {
    ReceivedDataOptions options = stamped(StampFormat::elapsed, true, false);
    options.hexGapMilliseconds = 100;
    start(options);
    terminal.hexMode = 1;
    serial_.receiveAt(0, 10, "\x01");
    serial_.receiveAt(0, 60, "\x02");
    serial_.receiveAt(0, 400, "\x03");
    readHeld(1000);
    EXPECT_EQ(row(1), "0.010 0102");
    EXPECT_EQ(row(2), "0.400 03");
}

// The input map moves what the screen shows; the stamps stay with the bytes they belong to.
TEST_F(ReceivedDataTest, TheInputMapKeepsEachLineWithItsArrival) {
    OutgoingSettings settings;
    std::string bad;
    ASSERT_TRUE(parseLineEndMap("lfcrlf", settings.inputMap, bad));
    setOutgoingSettings(settings);
    start(stamped(StampFormat::elapsed, true, false));
    serial_.receiveAt(0, 100, "a\nb");
    serial_.receiveAt(0, 600, "\nc");
    readHeld(2000);
    resetOutgoing();
    EXPECT_EQ(row(1), "0.100 a");
    EXPECT_EQ(row(2), "0.100 b");
    EXPECT_EQ(row(3), "0.600 c");
}

// A log that takes stamps can hold more than the batches it was given: a buffer's worth of
// empty lines must reach the file whole, through as many writes as it needs.
TEST_F(ReceivedDataTest, StampedLinesBeyondTheBufferAllReachTheFile) {
    start(stamped(StampFormat::elapsed, false, true));
    openLog("many.log", LogMode::overwrite);
    const std::string lines(30000, '\n');
    arrive(lines, 1);
    arrive(lines, 1);
    closeLogAtExit();
    std::string expected;
    for (int i = 0; i < 30000; ++i) {
        expected += "0.001 \n";
    }
    for (int i = 0; i < 30000; ++i) {
        expected += "0.002 \n";
    }
    EXPECT_EQ(contents("many.log"), expected);
}

} // namespace
