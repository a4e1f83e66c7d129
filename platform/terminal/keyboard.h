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

constexpr int f1 = 0x3B;
constexpr int f2 = 0x3C;
constexpr int f3 = 0x3D;
constexpr int f4 = 0x3E;
constexpr int f5 = 0x3F;
constexpr int f6 = 0x40;
constexpr int f7 = 0x41;
constexpr int f8 = 0x42;
constexpr int f9 = 0x43;
constexpr int f10 = 0x44;
constexpr int f11 = 0x85;
constexpr int f12 = 0x86;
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
constexpr int ctrlF1 = 0x5E; // Ctrl-F1..F10: 0x5E..0x67
constexpr int altF1 = 0x68;  // Alt-F1..F10: 0x68..0x71
constexpr int altF10 = 0x71;
constexpr int ctrlLeft = 0x73;
constexpr int ctrlRight = 0x74;
constexpr int ctrlEnd = 0x75;
constexpr int ctrlPageDown = 0x76;
constexpr int ctrlHome = 0x77;
constexpr int ctrlPageUp = 0x84;
constexpr int altX = 0x2D;
constexpr int altD = 0x20;
constexpr int altH = 0x23;
constexpr int altM = 0x32;
constexpr int altP = 0x19;
constexpr int altR = 0x13;
constexpr int altS = 0x1F;
constexpr int altEscape = 0x01;
constexpr int altBackspace = 0x0E;
constexpr int altEnter = 0x1C;
constexpr int altTab = 0xA5;
} // namespace key_codes
