#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Code page 437, the PC's character set, as Unicode: every byte is a glyph, the control range
// 0x01-0x1F and 0x7F included (smileys, card suits, arrows, the house); 0x00 shows as a space.
char32_t cp437ToUnicode(uint8_t character);

// The UTF-8 form of a byte's glyph, ready for the terminal.
struct Utf8Glyph {
    char bytes[3];
    uint8_t length;
};
const Utf8Glyph& cp437Utf8(uint8_t character);

// The CP437 byte of a typed character 0x80 and above, or -1 when the character set has none: a
// glyph of the range 0x01-0x1F or 0x7F gives that control code (the pilcrow gives 0x14). Both
// the sharp s and the Greek beta give 0xE1, which stands for either.
int unicodeToCp437(char32_t codePoint);

// A byte's glyph for a terminal whose character set is no UTF-8, in 7 bits: the character of the
// DEC special graphics set that draws it (box lines, shades, a few symbols), 0 where that set
// has none, and a plain ASCII stand-in (letters without their accents, + for corners).
struct SevenBitGlyph {
    char decGraphics;
    char ascii;
};
SevenBitGlyph cp437SevenBit(uint8_t character);

// The character sets of the locales whose terminals the keyboard reads: UTF-8, or an 8-bit set
// read as Latin-1.
enum class LocaleCharacters { utf8, latin1 };

// Text of CP437 bytes (what a field shows, one glyph a byte) in a locale's character set, as the
// characters it shows: printable ASCII as it is, every other byte as its glyph, in UTF-8 or as
// the glyph's Latin-1 byte (the byte the terminal sent for it: the section sign for 0x15). A
// byte whose glyph Latin-1 lacks, which no key of such a terminal types, is left as it is.
std::string cp437InLocale(std::string_view text, LocaleCharacters characters);

// The CP437 text whose cp437InLocale form is exactly these bytes; none when there is no such
// text (a character without a CP437 byte, bytes that are no text of the set, a control code in
// UTF-8).
std::optional<std::string> cp437FromLocale(std::string_view bytes, LocaleCharacters characters);
