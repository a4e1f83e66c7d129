#pragma once

#include <cstdint>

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
