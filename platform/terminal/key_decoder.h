#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/terminal/key_decoder_table.h"

// Turns the bytes a terminal sends for typed keys into BIOS key codes. A push parser: it is fed
// bytes with the time they came, and told the time when nothing comes, and never reads a
// descriptor itself.
//
// - Escape sequences of xterm, VTE, tmux, rxvt and the Linux console give extended keys
//   (0 then the scan code), with Shift, Ctrl and Alt from their modifier forms.
// - A lone Esc is told from the start of a sequence by escapeTimeoutMs of quiet after it.
// - Esc followed at once by a key is Alt with it (escapeChordScanCode): Alt-letters, Alt-Tab,
//   Alt-Enter, Alt-Backspace, Alt-Esc give extended keys, never bytes for the line; Esc with a
//   digit 1..9, 0 is F1..F10, Esc with y is Ctrl-PgDn (second chords for terminals whose
//   desktop takes the real keys).
// - Where the terminal may send Alt as the key's 8-bit form (eightBitAlt), the 8-bit forms of
//   the letters, digits, Tab, Enter, Backspace and Esc are those chords too. In such a terminal
//   the Latin-1 letters they share a code with (a with acute is Alt-a) cannot be typed; with
//   eightBitAlt off (the terminal sends Esc-prefixed Alt) they are characters like any other.
// - Terminal replies (device attributes, position reports, mode reports, focus, paste markers,
//   control strings) and sequences it does not know give nothing.
// - Typed characters are UTF-8 (or, with utf8Input off, single bytes read as Latin-1) and
//   become their code-page 437 bytes. A character that CP437 lacks gives nothing, except the
//   letters of xterm's 8-bit meta (Alt-x as U+00F8 and the like), which give Alt with the letter.
// - Backspace (0x7F) gives 8; Ctrl-@ (0x00) gives the PC's 0 then 3.
class KeyDecoder {
public:
    static constexpr int escapeTimeoutMs = 40;
    static constexpr uint8_t escapeByte = 0x1B;

    struct Options {
        // The Linux console's codes: its Shift-F1 and Shift-F2 send what is F11 and F12 elsewhere.
        bool linuxConsole = false;
        bool utf8Input = true;
        bool eightBitAlt = true;
    };

    KeyDecoder() = default;
    explicit KeyDecoder(Options options) : options_(options) {}

    void feed(const uint8_t* bytes, size_t count, int64_t nowMs);
    // Gives out a held-back Esc (or unfinished sequence) once its time is up.
    void advanceTime(int64_t nowMs);

    bool keyReady() const { return !codes_.empty(); }
    // The next code, or -1 when none is ready.
    int takeKey();
    // Milliseconds from nowMs until advanceTime will give out what is held back; -1 for nothing.
    int msUntilTimeout(int64_t nowMs) const;

private:
    enum class State { ground, escape, csi, ss3, linuxFunction, controlString, stringEscape, utf8 };

    void feedByte(uint8_t byte);
    void ground(uint8_t byte);
    void escape(uint8_t byte);
    void csi(uint8_t byte);
    void ss3(uint8_t byte);
    void controlString(uint8_t byte);
    void utf8(uint8_t byte);
    void finishCsi(uint8_t final);
    void startEscape();
    void resolveTimeout();

    void character(int code) { codes_.push_back(code); }
    void extended(int scanCode);
    void key(NamedKey key, int modifiers);
    void typedCodePoint(char32_t codePoint);
    void flushUtf8AsLatin1();

    Options options_;
    std::deque<int> codes_;
    State state_ = State::ground;
    int64_t pendingSince_ = 0;
    bool altPrefix_ = false; // ESC ESC: rxvt's Alt in front of a sequence
    // CSI and SS3 collection.
    static constexpr int maxParameters = 4;
    int parameters_[maxParameters] = {};
    int parameterCount_ = 0;
    bool sequenceHasBytes_ = false;
    char privateMarker_ = 0;
    bool intermediate_ = false;
    uint8_t introducer_ = 0;
    // UTF-8 collection.
    uint8_t utf8Bytes_[4] = {};
    int utf8Have_ = 0;
    int utf8Need_ = 0;
};
