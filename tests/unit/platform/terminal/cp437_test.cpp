#include <cstring>
#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>
#include <string>
#include <vector>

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

// A typed name (CP437 bytes, as a field holds it) as the path of each locale, and back.
TEST(Cp437Test, TextInTheLocalesCharacterSets) {
    struct Case {
        const char* name;
        std::string text;
        std::string utf8;
        std::string latin1;
    };
    const std::vector<Case> cases = {
        {"ASCII stays", "data-1.bin", "data-1.bin", "data-1.bin"},
        {"e acute", "\x82.bin", "\xC3\xA9.bin", "\xE9.bin"},
        {"micro and degree", "5\xE6s 20\xF8", "5\xC2\xB5s 20\xC2\xB0", "5\xB5s 20\xB0"},
        {"umlauts", "M\x81ller \x8E\x99", "M\xC3\xBCller \xC3\x84\xC3\x96", "M\xFCller \xC4\xD6"},
        {"the sharp s",
         "Stra\xE1"
         "e",
         "Stra\xC3\x9F"
         "e",
         "Stra\xDF"
         "e"},
        // The section sign and the pilcrow, as typed, and the glyphs of other control codes.
        {"control glyphs", "\x15\x14 \x01\x7F", "\xC2\xA7\xC2\xB6 \xE2\x98\xBA\xE2\x8C\x82",
         "\xA7\xB6 \x01\x7F"},
        // A shade and the peseta sign have no Latin-1 form: the byte is left as it is.
        {"glyphs beyond Latin-1", "\xB0\x9E", "\xE2\x96\x91\xE2\x82\xA7", "\xB0\x9E"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp437InLocale(c.text, LocaleCharacters::utf8), c.utf8);
        EXPECT_EQ(cp437InLocale(c.text, LocaleCharacters::latin1), c.latin1);
        EXPECT_EQ(cp437FromLocale(c.utf8, LocaleCharacters::utf8), c.text);
    }
    // Every byte but NUL comes back from its UTF-8 form, and from its Latin-1 form where it has
    // one.
    for (int character = 0x01; character <= 0xFF; ++character) {
        SCOPED_TRACE(character);
        const std::string text(1, static_cast<char>(character));
        EXPECT_EQ(
            cp437FromLocale(cp437InLocale(text, LocaleCharacters::utf8), LocaleCharacters::utf8),
            text);
        const char32_t glyph = cp437ToUnicode(static_cast<uint8_t>(character));
        if (glyph <= 0xFF && (glyph >= 0xA0 || (character >= 0x20 && character < 0x7F))) {
            EXPECT_EQ(cp437FromLocale(cp437InLocale(text, LocaleCharacters::latin1),
                                      LocaleCharacters::latin1),
                      text);
        }
    }
}

// Paths a field cannot show so that they come back the same.
TEST(Cp437Test, PathsWithoutACp437Text) {
    struct Case {
        const char* name;
        std::string bytes;
        LocaleCharacters characters;
    };
    const std::vector<Case> cases = {
        {"a character CP437 lacks", "\xE4\xB8\xAD.txt", LocaleCharacters::utf8},
        {"the euro sign", "\xE2\x82\xAC", LocaleCharacters::utf8},
        {"a control code", "a\x01", LocaleCharacters::utf8},
        {"the beta comes back as the sharp s", "\xCE\xB2", LocaleCharacters::utf8},
        {"a lone lead byte", "a\xC3", LocaleCharacters::utf8},
        {"a lone continuation byte", "\xA9", LocaleCharacters::utf8},
        {"a lead byte before ASCII", "\xC3z", LocaleCharacters::utf8},
        {"an overlong slash", "\xC0\xAF", LocaleCharacters::utf8},
        {"no UTF-8 lead", "\xFF\xFE", LocaleCharacters::utf8},
        {"a Latin-1 sign CP437 lacks", "\xA4", LocaleCharacters::latin1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp437FromLocale(c.bytes, c.characters), std::nullopt);
    }
}

} // namespace
