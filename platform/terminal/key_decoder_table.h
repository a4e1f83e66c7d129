#pragma once

// The keys that arrive as escape sequences, and their BIOS scan codes.
enum class NamedKey {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    home,
    end,
    insert,
    del,
    pageUp,
    pageDown,
    up,
    down,
    left,
    right,
    shiftTab,
    f11,
    f12,
};

// Modifier bits as terminals encode them in "CSI n ; m": m - 1.
namespace key_modifiers {
constexpr int shift = 1;
constexpr int alt = 2;
constexpr int ctrl = 4;
} // namespace key_modifiers

// The scan code of a key with its modifiers. Besides the PC's own chords it holds the second
// chords for keys that desktops and the Linux console take for themselves: Shift-Fn stands for
// Alt-Fn, and Shift-PgDn and Alt-PgDn for Ctrl-PgDn.
int scanCodeFor(NamedKey key, int modifiers);

// The key of "CSI n ~" (also rxvt's "^", "$" and "@" endings), or false when n names none.
// The codes of F13 to F20 are what rxvt and the Linux console send for Shift-F3 to Shift-F10,
// so they come back as F3..F10 with Shift added to modifiers. Those of F11 and F12 are the keys
// F11 and F12, except with shiftF1F2AsF11F12 (the Linux console, rxvt), where they are Shift-F1
// and Shift-F2.
bool keyOfNumber(int number, bool shiftF1F2AsF11F12, NamedKey& key, int& modifiers);

// The key of a final letter of "CSI 1 ; m X" or "SS3 X", or false when the letter names none.
bool keyOfLetter(char letter, NamedKey& key);

// The BIOS scan code of Alt with a printable character (letters in either case), or 0 when the
// PC keyboard has none.
int altScanCode(char character);

// The scan code of Esc followed at once by byte, which is how terminals send Alt with a key:
// Alt with a letter or a punctuation key, Alt-Tab, Alt-Enter, Alt-Backspace and Alt-Esc; and the
// second chords Alt-1..Alt-0 for F1..F10 and Alt-Y for Ctrl-PgDn. 0 when it is none of them.
int escapeChordScanCode(unsigned char byte);

// The chord of a character that is a key's 8-bit Alt form (the key's code with the top bit set,
// as xterm sends Alt by default), or 0. Only the letters, the digits, Tab, Enter, Backspace and
// Esc are read this way; the other characters of 0xA0-0xFF stay characters.
int eightBitChordScanCode(char32_t character);
