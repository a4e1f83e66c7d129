/*
 * Finds the BIOS scan codes for keys and chords in constant tables. A key from an escape sequence
 * takes two steps: keyOfNumber or keyOfLetter names it, then scanCodeFor picks the code for its
 * modifiers. Alt chords skip the naming: eightBitChordScanCode strips the top bit and asks
 * escapeChordScanCode, which tries its own special cases before altScanCode. Nothing here keeps
 * state, and a failed lookup gives false or 0, which is no scan code in these tables.
 */
#include "platform/terminal/key_decoder_table.h"

#include "platform/terminal/keyboard.h"

namespace {

// One code per modifier and none for combinations; scanCodeFor decides which modifier wins.
struct ScanCodes {
    int plain;
    int shift;
    int ctrl;
    int alt;
};

using namespace key_codes;

// Shift-Fn stands for Alt-Fn.
constexpr ScanCodes functionKey(int number) {
    // Works because the codes of F1 to F10 run on without gaps: number 3 gives 0x3D plain, 0x60
    // with Ctrl and 0x6A with Shift or Alt. F11 and F12 lie outside these runs and have rows of
    // their own.
    return {f1 + number - 1, altF1 + number - 1, ctrlF1 + number - 1, altF1 + number - 1};
}

// In the order of NamedKey.
constexpr ScanCodes scanCodes[] = {
    functionKey(1),
    functionKey(2),
    functionKey(3),
    functionKey(4),
    functionKey(5),
    functionKey(6),
    functionKey(7),
    functionKey(8),
    functionKey(9),
    functionKey(10),
    {home, home, ctrlHome, altHome},
    {end, end, ctrlEnd, altEnd},
    {insert, insert, ctrlInsert, altInsert},
    {del, del, ctrlDel, altDel},
    {pageUp, pageUp, ctrlPageUp, altPageUp},
    // Shift-PgDn and Alt-PgDn stand for Ctrl-PgDn.
    {pageDown, ctrlPageDown, ctrlPageDown, ctrlPageDown},
    {up, up, ctrlUp, altUp},
    {down, down, ctrlDown, altDown},
    {left, left, ctrlLeft, altLeft},
    {right, right, ctrlRight, altRight},
    {shiftTab, shiftTab, shiftTab, shiftTab},
    {f11, shiftF11, ctrlF11, altF11},
    {f12, shiftF12, ctrlF12, altF12},
};

// Its modifiers are those the number itself implies; keyOfNumber adds them to what the sequence
// carried.
struct NumberedKey {
    int number;
    NamedKey key;
    int modifiers;
};

// Home and End are listed under two numbers each. Numbers in the gaps, such as 16 or 22, name no
// key.
constexpr NumberedKey numberedKeys[] = {
    {1, NamedKey::home, 0},
    {2, NamedKey::insert, 0},
    {3, NamedKey::del, 0},
    {4, NamedKey::end, 0},
    {5, NamedKey::pageUp, 0},
    {6, NamedKey::pageDown, 0},
    {7, NamedKey::home, 0},
    {8, NamedKey::end, 0},
    {11, NamedKey::f1, 0},
    {12, NamedKey::f2, 0},
    {13, NamedKey::f3, 0},
    {14, NamedKey::f4, 0},
    {15, NamedKey::f5, 0},
    {17, NamedKey::f6, 0},
    {18, NamedKey::f7, 0},
    {19, NamedKey::f8, 0},
    {20, NamedKey::f9, 0},
    {21, NamedKey::f10, 0},
    {23, NamedKey::f11, 0},
    {24, NamedKey::f12, 0},
    {25, NamedKey::f3, key_modifiers::shift},
    {26, NamedKey::f4, key_modifiers::shift},
    {28, NamedKey::f5, key_modifiers::shift},
    {29, NamedKey::f6, key_modifiers::shift},
    {31, NamedKey::f7, key_modifiers::shift},
    {32, NamedKey::f8, key_modifiers::shift},
    {33, NamedKey::f9, key_modifiers::shift},
    {34, NamedKey::f10, key_modifiers::shift},
};

// Holds no modifiers, because 'a' to 'd' mean Shift after CSI but Ctrl after SS3; the decoder's
// handlers add them.
struct LetteredKey {
    char letter;
    NamedKey key;
};

// xterm, VTE and tmux forms, with rxvt's lower-case shifted arrows.
constexpr LetteredKey letteredKeys[] = {
    {'P', NamedKey::f1},   {'Q', NamedKey::f2},    {'R', NamedKey::f3},       {'S', NamedKey::f4},
    {'A', NamedKey::up},   {'B', NamedKey::down},  {'C', NamedKey::right},    {'D', NamedKey::left},
    {'H', NamedKey::home}, {'F', NamedKey::end},   {'Z', NamedKey::shiftTab}, {'a', NamedKey::up},
    {'b', NamedKey::down}, {'c', NamedKey::right}, {'d', NamedKey::left},
};

// Must stay in alphabetical order, as altScanCode indexes it by letter. The codes follow the
// keyboard's rows, so they cannot be computed from the letter.
constexpr int altLetterScanCodes[26] = {
    altA, altB, altC, altD, altE, altF, altG, altH, altI, altJ, altK, altL, altM,
    altN, altO, altP, altQ, altR, altS, altT, altU, altV, altW, altX, altY, altZ,
};

struct AltPunctuation {
    char character;
    int scanCode;
};

constexpr AltPunctuation altPunctuation[] = {
    {'-', altMinus},     {'=', altEquals}, {'[', altLeftBracket}, {']', altRightBracket},
    {';', altSemicolon}, {'\'', altQuote}, {'`', altBackquote},   {'\\', altBackslash},
    {',', altComma},     {'.', altPeriod}, {'/', altSlash},
};

} // namespace

int scanCodeFor(NamedKey key, int modifiers) {
    // The index is not checked: scanCodes needs a row for every NamedKey, in the same order, so a
    // new key has to be added to both.
    const ScanCodes& codes = scanCodes[static_cast<int>(key)];
    // Ctrl wins over Alt, and Alt over Shift: Ctrl-Shift-Right (modifiers 5) gives 0x74, the same
    // as Ctrl-Right.
    if (modifiers & key_modifiers::ctrl) {
        return codes.ctrl;
    }
    if (modifiers & key_modifiers::alt) {
        return codes.alt;
    }
    if (modifiers & key_modifiers::shift) {
        return codes.shift;
    }
    return codes.plain;
}

bool keyOfNumber(int number, bool shiftF1F2AsF11F12, NamedKey& key, int& modifiers) {
    // Tested before the table, which has 23 and 24 as F11 and F12. With the flag set, 23 becomes
    // F1 with Shift, and scanCodeFor then gives 0x68.
    if (shiftF1F2AsF11F12 && (number == 23 || number == 24)) {
        key = number == 23 ? NamedKey::f1 : NamedKey::f2;
        modifiers |= key_modifiers::shift;
        return true;
    }
    for (const NumberedKey& entry : numberedKeys) {
        if (entry.number == number) {
            key = entry.key;
            modifiers |= entry.modifiers;
            return true;
        }
    }
    return false;
}

// Leaves key untouched when it returns false, so a caller must not use it then.
bool keyOfLetter(char letter, NamedKey& key) {
    for (const LetteredKey& entry : letteredKeys) {
        if (entry.letter == letter) {
            key = entry.key;
            return true;
        }
    }
    return false;
}

int altScanCode(char character) {
    if (character >= 'a' && character <= 'z') {
        return altLetterScanCodes[character - 'a'];
    }
    if (character >= 'A' && character <= 'Z') {
        return altLetterScanCodes[character - 'A'];
    }
    for (const AltPunctuation& entry : altPunctuation) {
        if (entry.character == character) {
            return entry.scanCode;
        }
    }
    return 0;
}

int escapeChordScanCode(unsigned char byte) {
    switch (byte) {
    case '\t':
        return altTab;
    case '\r':
        return altEnter;
    case '\b':
    case 0x7F:
        return altBackspace;
    case 0x1B:
        return altEscape;
    // Comes before the general letter lookup, so Esc y never gives Alt-Y's own code 0x15.
    case 'y':
    case 'Y':
        return ctrlPageDown;
    case '0':
        return f10;
    default:
        break;
    }
    // '3' gives 0x3B + 2 = 0x3D, F3. '0' has its own case above because it comes before '1' in
    // ASCII but stands for F10.
    if (byte >= '1' && byte <= '9') {
        return f1 + byte - '1';
    }
    return byte < 0x80 ? altScanCode(static_cast<char>(byte)) : 0;
}

int eightBitChordScanCode(char32_t character) {
    if (character < 0x80 || character > 0xFF) {
        return 0;
    }
    const unsigned char key = static_cast<unsigned char>(character & 0x7F);
    // Without this filter U+00AD would turn into Alt-minus, since its low seven bits are '-'.
    // U+00B1 passes as '1' and gives F1.
    const bool letterOrDigit =
        (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    const bool namedControl =
        key == '\t' || key == '\r' || key == '\b' || key == 0x7F || key == 0x1B;
    return letterOrDigit || namedControl ? escapeChordScanCode(key) : 0;
}
