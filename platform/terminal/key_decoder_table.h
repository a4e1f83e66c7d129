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
// The codes of F11 to F20 are what rxvt and the Linux console send for Shift-F1 to Shift-F10,
// so they come back as F1..F10 with Shift added to modifiers.
bool keyOfNumber(int number, NamedKey& key, int& modifiers);

// The key of a final letter of "CSI 1 ; m X" or "SS3 X", or false when the letter names none.
bool keyOfLetter(char letter, NamedKey& key);

// The BIOS scan code of Alt with a printable character (letters in either case), or 0 when the
// PC keyboard has none.
int altScanCode(char character);
