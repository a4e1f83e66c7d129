/*
 * Holds the fixed tables that tie escape sequences to keys and keys to BIOS scan codes, with the
 * lookups over them. A CSI or SS3 sequence takes two steps: keyOfNumber or keyOfLetter names the
 * key, then scanCodeFor picks its code for the modifiers. Alt chords take one step, and
 * eightBitChordScanCode strips the top bit and hands over to escapeChordScanCode, which falls back
 * on altScanCode. There is no mutable state, and the lookups that can fail report it by false or
 * 0.
 */
#include "platform/terminal/key_decoder_table.h"

#include "platform/terminal/keyboard.h"

namespace {

// One key's codes by modifier. A row repeats a code where a modifier makes no difference, as Shift
// does with Home (0x47 both times).
struct ScanCodes {
    int plain;
    int shift;
    int ctrl;
    int alt;
};

// In the order of NamedKey.
constexpr ScanCodes scanCodes[] = {
    {0x3B, 0x68, 0x5E, 0x68}, {0x3C, 0x69, 0x5F, 0x69}, {0x3D, 0x6A, 0x60, 0x6A},
    {0x3E, 0x6B, 0x61, 0x6B}, {0x3F, 0x6C, 0x62, 0x6C}, {0x40, 0x6D, 0x63, 0x6D},
    {0x41, 0x6E, 0x64, 0x6E}, {0x42, 0x6F, 0x65, 0x6F}, {0x43, 0x70, 0x66, 0x70},
    {0x44, 0x71, 0x67, 0x71}, // F1..F10
    {0x47, 0x47, 0x77, 0x97}, // Home
    {0x4F, 0x4F, 0x75, 0x9F}, // End
    {0x52, 0x52, 0x92, 0xA2}, // Insert
    {0x53, 0x53, 0x93, 0xA3}, // Delete
    {0x49, 0x49, 0x84, 0x99}, // PgUp
    {0x51, 0x76, 0x76, 0x76}, // PgDn
    {0x48, 0x48, 0x8D, 0x98}, // Up
    {0x50, 0x50, 0x91, 0xA0}, // Down
    {0x4B, 0x4B, 0x73, 0x9B}, // Left
    {0x4D, 0x4D, 0x74, 0x9D}, // Right
    {0x0F, 0x0F, 0x0F, 0x0F}, // Shift-Tab
    {0x85, 0x87, 0x89, 0x8B}, // F11
    {0x86, 0x88, 0x8A, 0x8C}, // F12
};

// A number after "CSI" and the key it names; modifiers are those implied by the number itself,
// added to what the sequence carries.
struct NumberedKey {
    int number;
    NamedKey key;
    int modifiers;
};

// Numbers missing here, such as 16, 22, 27 and 30, name no key, and their sequences give nothing.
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

// Alt with the letters, by the keys' rows on the PC keyboard.
constexpr int altLetterScanCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

struct AltPunctuation {
    char character;
    int scanCode;
};

// Only the unshifted characters are listed, so '_' or '{' gets 0 from altScanCode.
constexpr AltPunctuation altPunctuation[] = {
    {'-', 0x82}, {'=', 0x83},  {'[', 0x1A}, {']', 0x1B}, {';', 0x27}, {'\'', 0x28},
    {'`', 0x29}, {'\\', 0x2B}, {',', 0x33}, {'.', 0x34}, {'/', 0x35},
};

} // namespace

int scanCodeFor(NamedKey key, int modifiers) {
    // The enum value is the row index, so a key added to NamedKey needs its row at the same place
    // in scanCodes.
    const ScanCodes& codes = scanCodes[static_cast<int>(key)];
    // One modifier wins when several are held: Ctrl over Alt over Shift. Ctrl-Shift-F1 (bits 5)
    // gives 0x5E, the same as Ctrl-F1.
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

bool keyOfNumber(int number, bool linuxConsole, NamedKey& key, int& modifiers) {
    // Has to come before the table search, which would find 23 and 24 as F11 and F12.
    if (linuxConsole && (number == 23 || number == 24)) {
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
    // On failure key and modifiers are left untouched, so the caller must not use key.
    return false;
}

// Case matters: 'A' and 'a' are both Up, and the caller adds the modifier that the lower case
// stands for, Shift after CSI and Ctrl after SS3.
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
        // Indexed by position in the alphabet: 'x' is entry 23, 0x2D.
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
        return key_codes::altTab;
    case '\r':
        return key_codes::altEnter;
    case '\b':
    // Terminals differ in whether Backspace sends 0x08 or 0x7F, so both count.
    case 0x7F:
        return key_codes::altBackspace;
    case 0x1B:
        return key_codes::altEscape;
    // Caught before altScanCode, which would give the plain Alt-Y code 0x15.
    case 'y':
    case 'Y':
        return key_codes::ctrlPageDown;
    // '0' sorts before '1' but stands for the tenth key, so it is kept out of the arithmetic
    // below.
    case '0':
        return key_codes::f10;
    default:
        break;
    }
    if (byte >= '1' && byte <= '9') {
        // F1 to F9 have consecutive codes: '3' gives 0x3B + 2 = 0x3D, F3.
        return key_codes::f1 + byte - '1';
    }
    // The 0 makes KeyDecoder::escape send a plain Esc and then decode the byte by itself.
    return byte < 0x80 ? altScanCode(static_cast<char>(byte)) : 0;
}

int eightBitChordScanCode(char32_t character) {
    if (character < 0x80 || character > 0xFF) {
        return 0;
    }
    // Clearing the top bit recovers the key: 0xB1 becomes '1' and so F1, 0x9B becomes Esc and so
    // Alt-Esc.
    const unsigned char key = static_cast<unsigned char>(character & 0x7F);
    const bool letterOrDigit =
        (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    const bool namedControl =
        key == '\t' || key == '\r' || key == '\b' || key == 0x7F || key == 0x1B;
    // Punctuation has an Esc chord but is left out here: 0xAD would be Alt with '-', yet gives 0
    // and stays a character.
    return letterOrDigit || namedControl ? escapeChordScanCode(key) : 0;
}
