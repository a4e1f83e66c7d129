#include <cstring>
#include <gtest/gtest.h>
#include <iconv.h>

#include "platform/terminal/cp437.h"

namespace {

// The C library's own CP437 table, asked at run time.
char32_t iconvUnicodeOf(iconv_t converter, uint8_t character) {
    char in[1] = {static_cast<char>(character)};
    char32_t out[2] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) {
        return 0;
    }
    return out[0];
}

TEST(Cp437Test, UpperHalfMatchesTheSystemTable) {
    iconv_t converter = iconv_open("UTF-32LE", "CP437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int character = 0x80; character <= 0xFF; ++character) {
        SCOPED_TRACE(character);
        // 0xE1 is listed by iconv as the sharp s (the kernel's font lists beta first).
        EXPECT_EQ(cp437ToUnicode(static_cast<uint8_t>(character)),
                  iconvUnicodeOf(converter, static_cast<uint8_t>(character)));
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(character))), character);
    }
    iconv_close(converter);
}

TEST(Cp437Test, EveryByteIsAPrintableGlyph) {
    EXPECT_EQ(cp437ToUnicode(0x00), U' ');
    EXPECT_EQ(cp437ToUnicode(0x01), U'\u263A');
    EXPECT_EQ(cp437ToUnicode(0x07), U'\u2022');
    EXPECT_EQ(cp437ToUnicode(0x10), U'\u25BA');
    EXPECT_EQ(cp437ToUnicode(0x1B), U'\u2190');
    EXPECT_EQ(cp437ToUnicode(0x7F), U'\u2302');
    for (int character = 0; character <= 0xFF; ++character) {
        SCOPED_TRACE(character);
        const char32_t glyph = cp437ToUnicode(static_cast<uint8_t>(character));
        EXPECT_GE(glyph, U' ');
        EXPECT_NE(glyph, U'\x7f');
        EXPECT_FALSE(glyph >= 0x80 && glyph < 0xA0) << "a C1 control";
    }
}

// What an 8-bit terminal is sent: printable ASCII, or a character of DEC's line-drawing set
// (0x5F-0x7E), for every byte; the frame of a popup in lines, not stand-ins.
TEST(Cp437Test, SevenBitFormsArePrintableAscii) {
    for (int character = 0; character <= 0xFF; ++character) {
        SCOPED_TRACE(character);
        const SevenBitGlyph glyph = cp437SevenBit(static_cast<uint8_t>(character));
        EXPECT_GE(glyph.ascii, ' ');
        EXPECT_LE(glyph.ascii, '~');
        if (glyph.decGraphics != 0) {
            EXPECT_GE(glyph.decGraphics, '_');
            EXPECT_LE(glyph.decGraphics, '~');
        }
    }
    for (int character = 0xB3; character <= 0xDA; ++character) {
        SCOPED_TRACE(character);
        EXPECT_NE(cp437SevenBit(static_cast<uint8_t>(character)).decGraphics, 0) << "a box line";
    }
}

TEST(Cp437Test, Utf8FormsDecodeToTheGlyphs) {
    iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int character = 0; character <= 0xFF; ++character) {
        SCOPED_TRACE(character);
        const Utf8Glyph& glyph = cp437Utf8(static_cast<uint8_t>(character));
        char in[3];
        std::memcpy(in, glyph.bytes, glyph.length);
        char32_t out[2] = {};
        char* inPointer = in;
        char* outPointer = reinterpret_cast<char*>(out);
        size_t inLeft = glyph.length;
        size_t outLeft = sizeof out;
        ASSERT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft),
                  static_cast<size_t>(-1));
        EXPECT_EQ(inLeft, 0u);
        EXPECT_EQ(out[0], cp437ToUnicode(static_cast<uint8_t>(character)));
    }
    iconv_close(converter);
}

// A typed smiley or pilcrow is the control code whose glyph it is.
TEST(Cp437Test, TypedGlyphsOfTheControlCodesGiveThoseCodes) {
    for (int character = 0x01; character <= 0x7F;
         character = character == 0x1F ? 0x7F : character + 1) {
        SCOPED_TRACE(character);
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(character))), character);
    }
    EXPECT_EQ(unicodeToCp437(U'\u00B6'), 0x14);
    EXPECT_EQ(unicodeToCp437(U'\u00A7'), 0x15);
}

TEST(Cp437Test, TypedCharactersWithoutAByteGiveNone) {
    EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1); // euro sign
    EXPECT_EQ(unicodeToCp437(U'\u00F8'), -1); // o with stroke
    EXPECT_EQ(unicodeToCp437(U'\u03B2'), 0xE1);
}

} // namespace
