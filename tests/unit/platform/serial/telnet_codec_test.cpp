/*
 * These tests feed byte streams to a TelnetCodec and compare what it puts out with exact expected
 * bytes. Received bytes pass through decode, which yields terminal data, replies for the server
 * and line error bits; bytes to send come from start, setLine, the control calls and encodeData.
 * Most tests first bring a codec to a known stage of option negotiation with a helper, because
 * what it sends, keeps or refuses depends on what the server has answered. The codec holds that
 * state between calls, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>
#include <string>

#include "platform/serial/network/telnet_codec.h"
#include "platform/serial/serial_service.h"

namespace {

using Bytes = TelnetCodec::Bytes;

// Takes ints so that the command constants, characters and plain numbers can stand in one braced
// list; each is cut to its low eight bits, so 255 becomes FF.
Bytes bytes(std::initializer_list<int> values) {
    Bytes out;
    for (int value : values) {
        out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}

// The left side is taken by value and extended, so a chain of additions leaves its named operands,
// such as lineMask, unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Telnet command bytes as RFC 854 numbers them, kept as int to fit the lists given to bytes().
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int COMPORT = 44;

// Frames a body as a subnegotiation of option 44: comPort({5, 5}) gives 255 250 44 5 5 255 240.
// The body goes in as written, so a test that means a single FF inside it must write IAC twice.
Bytes comPort(std::initializer_list<int> body) {
    return bytes({IAC, SB, COMPORT}) + bytes(body) + bytes({IAC, SE});
}

// What the codec makes of a received stream, fed whole or a byte at a time.
struct Decoded {
    Bytes data;
    Bytes replies;
    // One variable is handed to every decode call of a stream, so bits found in an early piece
    // must outlast later pieces that report none.
    uint16_t lineBits = 0;
};

// Feeds the input in pieces of at most the given size, which must not be 0 or the loop would never
// advance. Five bytes in pieces of 3 make two calls, of 3 and 2 bytes.
Decoded decode(TelnetCodec& codec, const Bytes& input, std::size_t piece) {
    Decoded result;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        const std::size_t length = std::min(piece, input.size() - at);
        // As large as the piece: decoding may shrink data but must never produce more bytes than
        // it was given.
        Bytes output(length);
        std::size_t written =
            codec.decode(input.data() + at, length, output.data(), result.replies, result.lineBits);
        result.data.insert(result.data.end(), output.begin(), output.begin() + written);
    }
    return result;
}

// A codec that has made its offers and, with agreed, seen the server take COM-PORT-OPTION.
TelnetCodec startedCodec(bool agreed) {
    TelnetCodec codec;
    Bytes offers;
    codec.start(offers);
    if (agreed) {
        // The replies to the agreement are dropped here, so a test sees only what the codec sends
        // afterwards.
        Bytes replies;
        uint16_t bits = 0;
        const Bytes answer = bytes({IAC, DO, COMPORT});
        Bytes output(answer.size());
        codec.decode(answer.data(), answer.size(), output.data(), replies, bits);
    }
    return codec;
}

// Option 0 is BINARY, negotiated for each direction by itself, hence both a WILL and a DO for it.
// Making the offer must not yet count as agreement.
TEST(TelnetCodec, OffersComPortAndBinaryAtStart) {
    TelnetCodec codec;
    Bytes out;
    codec.start(out);
    EXPECT_EQ(out, bytes({IAC, WILL, COMPORT, IAC, WILL, 0, IAC, DO, 0}));
    EXPECT_FALSE(codec.comPortAgreed());
}

TEST(TelnetCodec, ReceivedStreamsGiveTheirDataBitsAndAnswers) {
    // The mask 0x1E is 0x02, 0x04, 0x08 and 0x10 together, the four line errors the codec reports.
    // It is sent as soon as the server agrees to option 44.
    const Bytes lineMask = comPort({10, 0x1E});
    struct Case {
        const char* name;
        Bytes input;
        Bytes data;
        Bytes replies;
        uint16_t lineBits;
    };
    // In the line-state cases the reported byte is reduced to those four bits: 0x7F leaves 0x1E,
    // and 0x08 | 0x60 leaves only the framing bit. In the agreement case the mask is the whole
    // reply, since no line was set before and the two BINARY answers call for nothing.
    const Case cases[] = {
        {"plain data", bytes({'A', 0, 0x0D, 0x0A, 0xFE}), bytes({'A', 0, 0x0D, 0x0A, 0xFE}), {}, 0},
        {"IAC IAC is one FF, also in a run",
         bytes({1, IAC, IAC, IAC, IAC, IAC, IAC, 2}),
         bytes({1, 0xFF, 0xFF, 0xFF, 2}),
         {},
         0},
        {"commands are taken out",
         bytes({'a', IAC, 241, 'b', IAC, 249, IAC, 246, 'c', IAC, SE}),
         bytes({'a', 'b', 'c'}),
         {},
         0},
        // The server's own answers to our offers, as ser2net sends them: agreed, no reply.
        {"agreement to our offers",
         bytes({IAC, DO, COMPORT, IAC, DO, 0, IAC, WILL, 0}),
         {},
         lineMask,
         0},
        {"offers of the server",
         bytes({IAC, WILL, 3, IAC, DO, 3, IAC, WILL, 1, IAC, DONT, 1}),
         {},
         bytes({IAC, DO, 3, IAC, WILL, 3, IAC, DONT, 1}),
         0},
        {"unknown options refused",
         bytes({IAC, DO, 24, IAC, WILL, 31}),
         {},
         bytes({IAC, WONT, 24, IAC, DONT, 31}),
         0},
        {"a repeated agreement is not answered again",
         bytes({IAC, WILL, 3, IAC, WILL, 3, IAC, WILL, 3}),
         {},
         bytes({IAC, DO, 3}),
         0},
        {"line-state errors reach the line bits, the rest not",
         bytes({'x'}) + comPort({106, 0x7F}) + bytes({'y'}),
         bytes({'x', 'y'}),
         {},
         serialLineOverrun | serialLineParity | serialLineFraming | serialLineBreak},
        {"a framing error alone", comPort({106, 0x08 | 0x60}), {}, {}, serialLineFraming},
        {"IAC IAC inside a subnegotiation is its data",
         comPort({106, IAC, IAC}) + bytes({'z'}),
         bytes({'z'}),
         {},
         0x1E},
        {"modem state and acknowledgements are no data",
         comPort({107, 0x30}) + comPort({101, 0, 0, 0x25, 0x80}) + bytes({'k'}),
         bytes({'k'}),
         {},
         0},
        {"another option's subnegotiation is no data",
         bytes({IAC, SB, 24, 1, 'v', 't', IAC, SE}),
         {},
         {},
         0},
        {"a subnegotiation cut short by a command: the command counts",
         bytes({IAC, SB, COMPORT, 106, 0x10, IAC, WILL, 3, 'd'}), bytes({'d'}), bytes({IAC, DO, 3}),
         0},
        {"an over-long subnegotiation is dropped whole",
         bytes({IAC, SB, COMPORT, 106}) + Bytes(200, 0x10) + bytes({IAC, SE, 'e'}),
         bytes({'e'}),
         {},
         0},
        {"an empty subnegotiation", bytes({IAC, SB, COMPORT, IAC, SE, 'f'}), bytes({'f'}), {}, 0},
        // A server that leaves out the option byte must not take the data after it for the
        // subnegotiation's, up to the next IAC SE.
        {"a subnegotiation without an option ends at its IAC SE",
         bytes({IAC, SB, IAC, SE, 'g', 'h'}) + comPort({106, 0x02}) + bytes({'i'}),
         bytes({'g', 'h', 'i'}),
         {},
         serialLineOverrun},
        {"a subnegotiation without an option cut short by a command",
         bytes({IAC, SB, IAC, WILL, 3, 'j'}), bytes({'j'}), bytes({IAC, DO, 3}), 0},
    };
    for (const Case& c : cases) {
        // The second pass splits every command and subnegotiation between calls, so the codec has
        // to carry its parsing state over and still give the same result.
        for (std::size_t piece : {c.input.size(), std::size_t{1}}) {
            SCOPED_TRACE(std::string(c.name) + (piece == 1 ? ", a byte at a time" : ""));
            // A new codec for each pass, since options agreed in one would silence the replies
            // expected in the next.
            TelnetCodec codec = startedCodec(false);
            Decoded got = decode(codec, c.input, piece);
            EXPECT_EQ(got.data, c.data);
            EXPECT_EQ(got.replies, c.replies);
            EXPECT_EQ(got.lineBits, c.lineBits);
        }
    }
}

TEST(TelnetCodec, TheLineIsSentOnceTheServerAgreesAndOnEveryChange) {
    TelnetCodec codec;
    Bytes out;
    codec.start(out);
    // Drops the offers, so that the check below sees only what setLine adds.
    out.clear();
    codec.setLine(115200, 'E', 7, 2, out);
    EXPECT_TRUE(out.empty()) << "nothing before the server agrees";

    Decoded agreed = decode(codec, bytes({IAC, DO, COMPORT}), 3);
    // 115200 is 0x0001C200, sent high byte first. Parity 'E' travels as 3, and the size and stop
    // bits as their own numbers.
    const Bytes line =
        comPort({1, 0x00, 0x01, 0xC2, 0x00}) + comPort({2, 7}) + comPort({3, 3}) + comPort({4, 2});
    EXPECT_EQ(agreed.replies, comPort({10, 0x1E}) + line);

    struct Case {
        int32_t baud;
        char parity;
        int16_t dataBits;
        int16_t stopBits;
        Bytes expected;
    };
    // Parity letters N, O, E, M and S travel as 1 to 5, in either case. All four commands are
    // expected each time, even for a value that stays: stop bits are 1 in both the first and
    // second case.
    const Case cases[] = {
        {9600, 'N', 8, 1,
         comPort({1, 0, 0, 0x25, 0x80}) + comPort({2, 8}) + comPort({3, 1}) + comPort({4, 1})},
        {1200, 'o', 5, 1,
         comPort({1, 0, 0, 0x04, 0xB0}) + comPort({2, 5}) + comPort({3, 2}) + comPort({4, 1})},
        {19200, 'M', 6, 2,
         comPort({1, 0, 0, 0x4B, 0x00}) + comPort({2, 6}) + comPort({3, 4}) + comPort({4, 2})},
        // A rate byte of FF is doubled like any other.
        {0xFF, 's', 8, 1,
         comPort({1, 0, 0, 0, IAC, IAC}) + comPort({2, 8}) + comPort({3, 5}) + comPort({4, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.baud) + c.parity);
        Bytes sent;
        codec.setLine(c.baud, c.parity, c.dataBits, c.stopBits, sent);
        EXPECT_EQ(sent, c.expected);
    }
}

TEST(TelnetCodec, BreakAndPurgeOnlyOnceAgreed) {
    TelnetCodec refused = startedCodec(false);
    // The offer is still open here, so DONT merely settles it; the withdrawal further down ends an
    // agreed option and does get a WONT.
    Decoded answer = decode(refused, bytes({IAC, DONT, COMPORT}), 3);
    EXPECT_TRUE(answer.replies.empty()) << "a refusal of our offer is not answered";
    Bytes out;
    refused.setLine(9600, 'N', 8, 1, out);
    EXPECT_FALSE(refused.setControl(TelnetCodec::breakOn, out));
    EXPECT_FALSE(refused.purgeData(TelnetCodec::purgeReceive, out));
    EXPECT_TRUE(out.empty()) << "a server that refused the option gets none of its commands";

    TelnetCodec agreed = startedCodec(true);
    EXPECT_TRUE(agreed.setControl(TelnetCodec::breakOn, out));
    EXPECT_TRUE(agreed.setControl(TelnetCodec::breakOff, out));
    EXPECT_TRUE(agreed.purgeData(TelnetCodec::purgeReceive, out));
    EXPECT_EQ(out, comPort({5, 5}) + comPort({5, 6}) + comPort({12, 1}));

    // Withdrawn later: answered once, and nothing more is sent.
    Decoded withdrawn = decode(agreed, bytes({IAC, DONT, COMPORT, IAC, DONT, COMPORT}), 6);
    // The first DONT turns the option off and is answered; the second finds it off already, which
    // keeps two ends from answering each other forever.
    EXPECT_EQ(withdrawn.replies, bytes({IAC, WONT, COMPORT}));
    EXPECT_FALSE(agreed.setControl(TelnetCodec::breakOn, out));
}

// A started codec after the server's answer to our BINARY offers, a direction at a time.
TelnetCodec codecWithBinary(bool serverSends, bool serverReceives) {
    TelnetCodec codec = startedCodec(true);
    // The server's WILL or WONT settles what we receive, its DO or DONT what we send.
    const Bytes answer =
        bytes({IAC, serverSends ? WILL : WONT, 0, IAC, serverReceives ? DO : DONT, 0});
    decode(codec, answer, answer.size());
    return codec;
}

TEST(TelnetCodec, SettingsAskedBeforeTheServerAnswersAreSentWhenItAgrees) {
    TelnetCodec codec = startedCodec(false);
    Bytes out;
    EXPECT_TRUE(codec.keepControl(TelnetCodec::flowHardware, out));
    EXPECT_TRUE(codec.keepControl(TelnetCodec::dtrOn, out));
    // Replaces the dtrOn above: the agreement below brings 5 9 for this call and no command for
    // the earlier one.
    EXPECT_TRUE(codec.keepControl(TelnetCodec::dtrOff, out)); // the latest of a kind counts
    EXPECT_TRUE(codec.keepControl(TelnetCodec::rtsOn, out));
    EXPECT_FALSE(codec.setControl(TelnetCodec::breakOn, out)) << "a BREAK is not kept";
    EXPECT_TRUE(out.empty());

    const Decoded agreed = decode(codec, bytes({IAC, DO, COMPORT}), 3);
    // The mask goes first, then one command for each kind of setting kept; the BREAK that returned
    // false is absent.
    EXPECT_EQ(agreed.replies,
              comPort({10, 0x1E}) + comPort({5, 3}) + comPort({5, 9}) + comPort({5, 11}));
    EXPECT_TRUE(codec.keepControl(TelnetCodec::rtsOff, out));
    EXPECT_EQ(out, comPort({5, 12})) << "sent at once from now on";
    out.clear();
    EXPECT_TRUE(decode(codec, bytes({IAC, DO, COMPORT}), 3).replies.empty()) << "sent once";

    TelnetCodec refusing = startedCodec(false);
    EXPECT_TRUE(decode(refusing, bytes({IAC, DONT, COMPORT}), 3).replies.empty());
    // After a refusal a setting can no longer be kept for later, so the call reports false.
    EXPECT_FALSE(refusing.keepControl(TelnetCodec::dtrOff, out));
    EXPECT_TRUE(out.empty());
}

TEST(TelnetCodec, DataToSendHasEveryFfDoubled) {
    Bytes data;
    for (int value = 0; value < 256; ++value) {
        data.push_back(static_cast<uint8_t>(value));
    }
    data.insert(data.end(), {0xFF, 0xFF, 0xFF});
    // BINARY is needed for the count below, as the data includes a CR that would otherwise gain a
    // NUL.
    TelnetCodec sender = codecWithBinary(true, true);
    Bytes encoded;
    sender.encodeData(data.data(), data.size(), encoded);
    // The 256 values hold one FF and three more are appended: 259 bytes with four FFs make 263.
    ASSERT_EQ(encoded.size(), data.size() + 4);

    // Decoding what was encoded gives the data back: the two directions agree.
    TelnetCodec codec = codecWithBinary(true, true);
    Decoded back = decode(codec, encoded, encoded.size());
    EXPECT_EQ(back.data, data);
    EXPECT_TRUE(back.replies.empty());
}

// RFC 854: outside BINARY a CR travels as CR NUL unless LF follows; BINARY carries it bare.
TEST(TelnetCodec, ADirectionWithoutBinaryCarriesCrAsCrNul) {
    constexpr int CR = 13, LF = 10, NUL = 0;
    struct Case {
        const char* name;
        bool binary;
        Bytes from; // received as it arrives, or data to send
        Bytes to;   // the data the terminal gets, or the bytes sent
    };
    const Case received[] = {
        {"CR NUL is CR", false, bytes({'a', CR, NUL, 'b'}), bytes({'a', CR, 'b'})},
        {"CR LF stays", false, bytes({CR, LF}), bytes({CR, LF})},
        {"only the NUL right after the CR goes", false, bytes({CR, NUL, NUL, NUL, CR, CR, NUL}),
         bytes({CR, NUL, NUL, CR, CR})},
        {"a NUL not after CR is data", false, bytes({NUL, 'x', NUL}), bytes({NUL, 'x', NUL})},
        {"a command between keeps the pair", false, bytes({CR, IAC, 241, NUL, 'c'}),
         bytes({CR, 'c'})},
        {"IAC IAC after CR is data", false, bytes({CR, IAC, IAC, NUL}), bytes({CR, 0xFF, NUL})},
        {"BINARY keeps CR NUL", true, bytes({CR, NUL, CR, LF}), bytes({CR, NUL, CR, LF})},
    };
    for (const Case& c : received) {
        for (std::size_t piece : {c.from.size(), std::size_t{1}}) {
            SCOPED_TRACE(std::string("received: ") + c.name +
                         (piece == 1 ? ", a byte at a time" : ""));
            // The sending direction gets the opposite mode, so a codec that consulted the wrong
            // direction's state would fail.
            TelnetCodec codec = codecWithBinary(c.binary, !c.binary);
            EXPECT_EQ(decode(codec, c.from, piece).data, c.to);
        }
    }
    // Without BINARY a CR gains a NUL even when LF comes next: CR LF goes out as CR NUL LF, and
    // the receiver drops the NUL to get CR LF back.
    const Case sent[] = {
        {"a CR alone", false, bytes({'a', CR}), bytes({'a', CR, NUL})},
        {"CR LF", false, bytes({CR, LF}), bytes({CR, NUL, LF})},
        {"CR NUL as data", false, bytes({CR, NUL}), bytes({CR, NUL, NUL})},
        {"FF", false, bytes({0xFF, CR}), bytes({IAC, IAC, CR, NUL})},
        {"BINARY sends CR bare", true, bytes({CR, NUL, LF}), bytes({CR, NUL, LF})},
    };
    for (const Case& c : sent) {
        SCOPED_TRACE(std::string("sent: ") + c.name);
        TelnetCodec codec = codecWithBinary(!c.binary, c.binary);
        Bytes encoded;
        codec.encodeData(c.from.data(), c.from.size(), encoded);
        EXPECT_EQ(encoded, c.to);
        // The far end, the other way round, gets the data back.
        TelnetCodec far = codecWithBinary(c.binary, !c.binary);
        EXPECT_EQ(decode(far, encoded, encoded.size()).data, c.from);
    }

    // Before the server has answered the offers: what it sends is NVT text until its WILL
    // BINARY, what we send goes as BINARY (the server takes it so once it has said DO).
    TelnetCodec offered = startedCodec(false);
    // The server's WILL for BINARY has not come, so the NUL after CR is taken out.
    EXPECT_EQ(decode(offered, bytes({CR, NUL}), 2).data, bytes({CR}));
    Bytes early;
    const Bytes typed = bytes({'a', CR});
    offered.encodeData(typed.data(), typed.size(), early);
    EXPECT_EQ(early, typed);
}

} // namespace
