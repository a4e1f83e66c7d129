/*
 * Feeds ParmrkDecoder the byte streams a terminal gives with PARMRK set and checks the data bytes
 * and line bits that come out. Each table case runs its reads through one decoder, so a mark cut
 * by a read boundary has to be carried over to the next call. The last test passes each byte value
 * through in a single call.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/serial/device/parmrk_decoder.h"
#include "platform/serial/serial_service.h"

namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    std::vector<std::string> reads; // what successive reads of the device gave
    // Picks the bit for a marked byte other than 0, as the mark itself does not tell the causes
    // apart: FF 00 X gives serialLineParity when set, else serialLineFraming.
    bool parityChecked;
    std::string data;
    // Gathered over all reads of a case: in "one byte per read" the parity bit from the third read
    // must outlast the fifth.
    uint16_t bits;
};

// Literals are split where a hex digit follows, since "\xFFb" would be one escape; the s suffix
// keeps zero bytes that would end a C string.
const Case cases[] = {
    {"plain data", {"hello"s}, false, "hello"s, 0},
    {"escaped FF",
     {"a\xFF\xFF"
      "b"s},
     false,
     "a\xFF"
     "b"s,
     0},
    {"FF FF FF FF", {"\xFF\xFF\xFF\xFF"s}, false, "\xFF\xFF"s, 0},
    {"framing error without parity",
     {"a\xFF\x00X"
      "b"s},
     false,
     "aXb"s,
     serialLineFraming},
    {"parity error with parity", {"\xFF\x00X"s}, true, "X"s, serialLineParity},
    {"error on a byte FF", {"\xFF\x00\xFF"s}, false, "\xFF"s, serialLineFraming},
    {"BREAK is a data 0",
     {"a\xFF\x00\x00"
      "b"s},
     false,
     "a\x00"
     "b"s,
     serialLineBreak},
    {"BREAK and error",
     {"\xFF\x00\x00\xFF\x00Q"s},
     false,
     "\x00Q"s,
     serialLineBreak | serialLineFraming},
    {"plain zero bytes", {"\x00\x00"s}, false, "\x00\x00"s, 0},
    {"FF split from FF",
     {"a\xFF"s, "\xFF"
                "b"s},
     false,
     "a\xFF"
     "b"s,
     0},
    {"mark split after FF", {"\xFF"s, "\x00X"s}, false, "X"s, serialLineFraming},
    {"mark split after 00", {"\xFF\x00"s, "\x00"s}, false, "\x00"s, serialLineBreak},
    {"one byte per read",
     {"\xFF"s, "\x00"s, "Z"s, "\xFF"s, "\xFF"s},
     true,
     "Z\xFF"s,
     serialLineParity},
    {"empty reads between", {"\xFF"s, ""s, "\xFF"s}, false, "\xFF"s, 0},
    {"stray byte after FF kept",
     {"\xFF"
      "A"s},
     false,
     "\xFF"
     "A"s,
     0},
    {"stray byte after a split FF kept, the rest intact",
     {"\xFF"s, "AB"s},
     false,
     "\xFF"
     "AB"s,
     0},
    {"mark at the very end waits", {"ab\xFF"s}, false, "ab"s, 0},
};

TEST(ParmrkDecoder, TurnsMarksIntoDataAndLineBitsAcrossReads) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, because a case may end with an FF still held back, which would spoil
        // the next one.
        ParmrkDecoder decoder;
        decoder.setParityChecked(c.parityChecked);
        std::string data;
        uint16_t bits = 0;
        for (const std::string& read : c.reads) {
            // Exactly the room the decoder asks for, so that the sanitizer build sees a write
            // past it.
            std::vector<uint8_t> input(read.begin(), read.end());
            // One read can give more bytes than it holds: after a lone FF, the read "AB" yields
            // FF, A and B.
            std::vector<uint8_t> output(read.size() + ParmrkDecoder::extraOutputRoom);
            std::size_t count = decoder.decode(input.data(), input.size(), output.data(), bits);
            ASSERT_LE(count, output.size());
            data.append(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(count));
        }
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(bits, c.bits);
    }
}

TEST(ParmrkDecoder, EveryByteValueSurvivesEscaping) {
    std::string escaped;
    std::string expected;
    for (int value = 0; value < 256; ++value) {
        expected += static_cast<char>(value);
        escaped += static_cast<char>(value);
        // Only FF is doubled, so 257 bytes go in and 256 must come out.
        if (value == 0xFF) {
            escaped += '\xFF';
        }
    }
    ParmrkDecoder decoder;
    std::string output(escaped.size(), '\0');
    uint16_t bits = 0;
    std::size_t count =
        decoder.decode(reinterpret_cast<const uint8_t*>(escaped.data()), escaped.size(),
                       reinterpret_cast<uint8_t*>(output.data()), bits);
    EXPECT_EQ(output.substr(0, count), expected);
    EXPECT_EQ(bits, 0);
}

} // namespace
