#pragma once

// The keyboard in the BIOS form: readKey gives a character code 1-255, or 0 followed by the
// extended key's scan code on the next call (see key_codes).
class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Never waits.
    virtual bool keyWaiting() = 0;
    // Waits for a key; a blocking keyboard shows the screen (console().present(true)) first.
    virtual int readKey() = 0;

    // For an idle wait over several sources: a descriptor that becomes readable when input
    // arrives (-1: none, as for test keyboards). Check keyWaiting() first: decoded keys may
    // already be waiting with nothing left to read.
    virtual int pollDescriptor() const { return -1; }
    // Milliseconds until a key that is held back (a lone Esc that may still begin a sequence)
    // is given out; -1 when nothing is held back. An idle wait must not sleep past it.
    virtual int msUntilPendingKey() const { return -1; }
};

// The program's keyboard. Until one is installed it is a QueueKeyboard with nothing queued.
Keyboard& keyboard();
void installKeyboard(Keyboard& keyboard);

// Scan codes of the extended keys the program tells apart (the code after the 0).
namespace key_codes {
constexpr int extended = 0;
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int enter = 13;
constexpr int escape = 27;

constexpr int f1 = 0x3B; // F1..F10: 0x3B..0x44
constexpr int f2 = 0x3C;
constexpr int f3 = 0x3D;
constexpr int f4 = 0x3E;
constexpr int f5 = 0x3F;
constexpr int f6 = 0x40;
constexpr int f7 = 0x41;
constexpr int f8 = 0x42;
constexpr int f9 = 0x43;
constexpr int f10 = 0x44;
constexpr int ctrlF1 = 0x5E; // Ctrl-F1..F10: 0x5E..0x67
constexpr int altF1 = 0x68;  // Alt-F1..F10: 0x68..0x71
constexpr int altF10 = 0x71;
constexpr int f11 = 0x85;
constexpr int f12 = 0x86;
constexpr int shiftF11 = 0x87;
constexpr int shiftF12 = 0x88;
constexpr int ctrlF11 = 0x89;
constexpr int ctrlF12 = 0x8A;
constexpr int altF11 = 0x8B;
constexpr int altF12 = 0x8C;

constexpr int shiftTab = 0x0F;
constexpr int home = 0x47;
constexpr int up = 0x48;
constexpr int pageUp = 0x49;
constexpr int left = 0x4B;
constexpr int right = 0x4D;
constexpr int end = 0x4F;
constexpr int down = 0x50;
constexpr int pageDown = 0x51;
constexpr int insert = 0x52;
constexpr int del = 0x53;
constexpr int ctrlLeft = 0x73;
constexpr int ctrlRight = 0x74;
constexpr int ctrlEnd = 0x75;
constexpr int ctrlPageDown = 0x76;
constexpr int ctrlHome = 0x77;
constexpr int ctrlPageUp = 0x84;
constexpr int ctrlUp = 0x8D;
constexpr int ctrlDown = 0x91;
constexpr int ctrlInsert = 0x92;
constexpr int ctrlDel = 0x93;
constexpr int altHome = 0x97;
constexpr int altUp = 0x98;
constexpr int altPageUp = 0x99;
constexpr int altLeft = 0x9B;
constexpr int altRight = 0x9D;
constexpr int altEnd = 0x9F;
constexpr int altDown = 0xA0;
constexpr int altInsert = 0xA2;
constexpr int altDel = 0xA3;

// Alt with the letters, by the keys' rows on the PC keyboard.
constexpr int altQ = 0x10;
constexpr int altW = 0x11;
constexpr int altE = 0x12;
constexpr int altR = 0x13;
constexpr int altT = 0x14;
constexpr int altY = 0x15;
constexpr int altU = 0x16;
constexpr int altI = 0x17;
constexpr int altO = 0x18;
constexpr int altP = 0x19;
constexpr int altA = 0x1E;
constexpr int altS = 0x1F;
constexpr int altD = 0x20;
constexpr int altF = 0x21;
constexpr int altG = 0x22;
constexpr int altH = 0x23;
constexpr int altJ = 0x24;
constexpr int altK = 0x25;
constexpr int altL = 0x26;
constexpr int altZ = 0x2C;
constexpr int altX = 0x2D;
constexpr int altC = 0x2E;
constexpr int altV = 0x2F;
constexpr int altB = 0x30;
constexpr int altN = 0x31;
constexpr int altM = 0x32;
// Alt with the punctuation keys.
constexpr int altLeftBracket = 0x1A;
constexpr int altRightBracket = 0x1B;
constexpr int altSemicolon = 0x27;
constexpr int altQuote = 0x28;
constexpr int altBackquote = 0x29;
constexpr int altBackslash = 0x2B;
constexpr int altComma = 0x33;
constexpr int altPeriod = 0x34;
constexpr int altSlash = 0x35;
constexpr int altMinus = 0x82;
constexpr int altEquals = 0x83;
// Alt with the named keys.
constexpr int altEscape = 0x01;
constexpr int altBackspace = 0x0E;
constexpr int altEnter = 0x1C;
constexpr int altTab = 0xA5;
// The markers around a bracketed paste: no PC key has these codes.
constexpr int pasteStart = 0xF0;
constexpr int pasteEnd = 0xF1;
} // namespace key_codes
