/*
 * Types commands into a simulated meter and checks the bytes that come back: echo, answer and
 * prompt, then floods, reset, file sending and timing. Text goes in through receive() and is
 * drained with hasOutput() and takeOutput(), often by way of allOutput(). Each test makes its own
 * instruments, so no half-typed line or setting carries over. The timed tests hand in their own
 * milliseconds, so nothing here waits.
 */
#include <gtest/gtest.h>
#include <regex>

#include "tools/quirno_sim_instrument.h"

namespace {

using namespace std::string_literals;

// Takes pieces of at most chunk bytes until hasOutput() turns false, so chunk must be above zero.
// An answer held back while the instrument is busy does not count as output, and the result is
// then empty.
std::string allOutput(SimInstrument& instrument, std::size_t chunk = 1000) {
    std::string out;
    while (instrument.hasOutput()) {
        out += instrument.takeOutput(chunk);
    }
    return out;
}

std::string answer(const std::string& typed) {
    SimInstrument instrument;
    instrument.receive(typed);
    return allOutput(instrument);
}

TEST(SimInstrument, AnswersEachCommandAfterItsEcho) {
    // Matches a reading such as +1.2345E+00 V with its CR LF, 15 bytes in all.
    const std::string reading = "[+-][0-9]\\.[0-9]{4}E[+-][0-9]{2} V\r\n";
    struct Case {
        const char* typed;
        std::string pattern; // a regular expression for the whole output
    };
    // The echo returns the typed bytes as they came, while the command is read from the edited
    // line: IX, backspace, D runs ID, and a DEL on an empty line takes nothing away. An LF after
    // the CR adds nothing to the output. [^\r]* stays within one line, so an extra line fails the
    // match.
    const Case cases[] = {
        {"ID\r", "ID\r\nQUIRNO-SIM simulated meter, serial 0001, firmware 1\\.0\r\n> "},
        {"id \r", "id \r\nQUIRNO-SIM [^\r]*\r\n> "},
        {"READ\r", "READ\r\n" + reading + "> "},
        {"LOG 3\r", "LOG 3\r\n(" + reading + "){3}> "},
        {"LOG 0\r", "LOG 0\r\n> "},
        {"HELP\r", "HELP\r\n(ID|READ|LOG|DUMP|HELP)[^\r]*\r\n([A-Z][^\r]*\r\n){5}> "},
        {"SEND\r", "SEND\r\nERROR: no files to send[^\r]*\r\n> "},
        {"\r", "\r\n> "},
        {"FOO\r", "FOO\r\nERROR: unknown command, HELP lists the commands\r\n> "},
        {"ID 2\r", "ID 2\r\nERROR: unknown command[^\r]*\r\n> "},
        {"LOG\r", "LOG\r\nERROR: LOG needs a count[^\r]*\r\n> "},
        {"LOG -1\r", "LOG -1\r\nERROR: LOG needs a count[^\r]*\r\n> "},
        {"DUMP x\r", "DUMP x\r\nERROR: DUMP needs a count[^\r]*\r\n> "},
        {"DUMP 99999999999\r", "DUMP 99999999999\r\nERROR: DUMP needs[^\r]*\r\n> "},
        {"ID", "ID"},
        {"IX\bD\r", "IX\bD\r\nQUIRNO-SIM[^\r]*\r\n> "},
        {"\x7F\x7FID\r\n", "\x7F\x7FID\r\nQUIRNO-SIM[^\r]*\r\n> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string out = answer(c.typed);
        EXPECT_TRUE(std::regex_match(out, std::regex(c.pattern))) << out;
    }
}

TEST(SimInstrument, DumpCyclesThroughEveryByteValue) {
    std::string out = answer("DUMP 600\r");
    std::string expected = "DUMP 600\r\n";
    // 600 bytes are two full rounds of 0 to 255 and then 0 to 87; the mask brings 256 back to 0.
    for (int i = 0; i < 600; ++i) {
        expected += static_cast<char>(i & 0xFF);
    }
    expected += "\r\n> ";
    EXPECT_EQ(out, expected);
}

TEST(SimInstrument, LongAnswersComeOutInPiecesOfTheSizeAsked) {
    SimInstrument instrument;
    instrument.receive("LOG 1000\r");
    std::size_t total = 0;
    while (instrument.hasOutput()) {
        std::string piece = instrument.takeOutput(7);
        ASSERT_LE(piece.size(), 7u);
        // An empty piece while output is still pending could keep this loop going for good, so it
        // ends the test.
        ASSERT_FALSE(piece.empty());
        total += piece.size();
    }
    // 10 bytes of echo, 1000 readings of 15 and 2 of prompt make 15012.
    EXPECT_EQ(total, std::string("LOG 1000\r\n").size() +
                         1000 * std::string("+1.2345E+00 V\r\n").size() + 2);
}

TEST(SimInstrument, OverlongLinesAreCutNotStored) {
    SimInstrument instrument;
    instrument.receive(std::string(100000, 'A'));
    instrument.receive("\r");
    std::string out = allOutput(instrument, 1 << 20);
    const std::string error = "\r\nERROR: unknown command, HELP lists the commands\r\n> ";
    EXPECT_EQ(out, std::string(100000, 'A') + error) << "echoed in full, answered once";
}

TEST(SimInstrument, FloodGoesAheadAndIsTheSameForTheSameSeed) {
    SimInstrument first;
    first.receive("ID\r");
    first.startFlood(FloodSource(42), 5000);
    // The flood is started after the command yet comes out before its echo. With full pieces of
    // 333 bytes, 15 make 4995, so the sixteenth spans the end of the flood and the start of the
    // echo.
    std::string out = allOutput(first, 333);
    ASSERT_EQ(out.size(), 5000 + answer("ID\r").size());
    EXPECT_EQ(out.substr(5000), answer("ID\r"));

    FloodSource again(42);
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        expected += again.next();
    }
    EXPECT_EQ(out.substr(0, 5000), expected);
    EXPECT_NE(expected, std::string(5000, expected[0]));
}

TEST(SimInstrument, FloodFromFileRepeatsItsBytes) {
    SimInstrument instrument;
    instrument.startFlood(FloodSource("ab\xFF"s), 8);
    // The literal is broken after \xFF because a hex escape takes in the hex digits that follow,
    // and a and b are such digits. 8 bytes are two rounds of three and two bytes of a third.
    EXPECT_EQ(allOutput(instrument), "ab\xFF"
                                     "ab\xFF"
                                     "ab"s);
}

TEST(SimInstrument, ResetForgetsEverythingPending) {
    SimInstrument instrument;
    instrument.receive("DUMP 100000\rRE");
    instrument.startFlood(FloodSource(1), 1000);
    instrument.reset();
    EXPECT_FALSE(instrument.hasOutput());
    // Had the RE from before the reset survived, AD would complete READ and a reading would come
    // back.
    instrument.receive("AD\r");
    EXPECT_EQ(allOutput(instrument), "AD\r\nERROR: unknown command, HELP lists the commands\r\n> ");
}

// The line is handed to the sender only once the answer is out, and the prompt waits for the end
// of the transfer.
TEST(SimInstrument, SendHandsTheLineToTheSenderAfterItsAnswer) {
    SimInstrument instrument;
    instrument.setSendAvailable(true);
    instrument.receive("SEND\r");
    EXPECT_FALSE(instrument.takeSendRequest()) << "the answer has not gone out yet";
    EXPECT_EQ(allOutput(instrument),
              "SEND\r\nSending by YMODEM: start the receive now (Ctrl-PgDn)\r\n");
    EXPECT_TRUE(instrument.takeSendRequest());
    EXPECT_FALSE(instrument.takeSendRequest()) << "one transfer per SEND";
    instrument.sendFinished();
    EXPECT_EQ(allOutput(instrument), "\r\n> ");
}

} // namespace

namespace {

constexpr const char* idAnswer = "QUIRNO-SIM simulated meter, serial 0001, firmware 1.0\r\n> ";

TEST(SimInstrumentHabits, WithoutEchoOnlyTheAnswerComesBack) {
    SimInstrument instrument;
    instrument.setEcho(false);
    instrument.receive("I\bID\r");
    EXPECT_EQ(allOutput(instrument), idAnswer);
}

TEST(SimInstrumentHabits, OnlyALineThatArrivesWholeInTheWindowIsAnswered) {
    struct Case {
        const char* name;
        std::vector<int64_t> times; // of I, D and CR
        bool answered;
    };
    const Case cases[] = {
        {"all at once", {0, 0, 0}, true},
        {"within the window", {0, 40, 100}, true},
        {"typed by hand", {0, 150, 300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimInstrument instrument;
        instrument.setEcho(false);
        instrument.setLineWindow(100);
        const char typed[] = "ID\r";
        for (std::size_t i = 0; i < 3; ++i) {
            instrument.receive(std::string_view(typed + i, 1), 5000 + c.times[i]);
        }
        EXPECT_EQ(allOutput(instrument), c.answered ? idAnswer : "");
        instrument.receive("ID\r", 6000);
        EXPECT_EQ(allOutput(instrument), idAnswer) << "the next line starts afresh";
    }
}

TEST(SimInstrumentHabits, WhileBusyAfterALineWhatComesIsLostAndTheAnswerWaits) {
    SimInstrument instrument;
    instrument.setEcho(false);
    instrument.setBusyTime(50);
    instrument.receive("ID\rREAD\r", 1000);
    EXPECT_EQ(allOutput(instrument), "") << "no answer while busy";
    // Busy for 50 ms from 1000, so the answer is due at 1050, which is 30 ms after 1020.
    EXPECT_EQ(instrument.msUntilTick(1020), 30);
    instrument.receive("HELP\r", 1049);
    instrument.tick(1050);
    EXPECT_EQ(allOutput(instrument), idAnswer) << "READ and HELP came while busy";
    // -1 says that no answer is waiting for a tick.
    EXPECT_EQ(instrument.msUntilTick(1050), -1);
    instrument.receive("ID\r", 1060);
    instrument.tick(1110);
    EXPECT_EQ(allOutput(instrument), idAnswer);
}

} // namespace
