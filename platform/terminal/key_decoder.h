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
// - A character that is a chord's 8-bit Alt form (the key's code with the top bit set, as
//   xterm sends Alt by default: U+00E9 for Alt-i) is read as the chord only as eightBitForms
//   says, and only for a chord that does something (chordActs); a chord without a function
//   never costs a character.
// - Inside a bracketed paste nothing is a chord or a key: every byte is text up to the paste's
//   end marker. The markers give the extended codes pasteStart and pasteEnd around it, so that
//   a paste can be told from typing. A paste whose end marker has not come after pasteQuietMs
//   without a byte ends there, as if it had come: a lost marker never makes keys text for good.
// - Terminal replies (device attributes, position reports, mode reports, focus, control
//   strings) and sequences it does not know give nothing.
// - Typed characters are UTF-8 (or, with utf8Input off, single bytes read as Latin-1) and
//   become their code-page 437 bytes. A character that CP437 lacks gives nothing.
// - Backspace (0x7F) gives 8; Ctrl-@ (0x00) gives the PC's 0 then 3.
class KeyDecoder {
public:
    static constexpr int escapeTimeoutMs = 40;
    // A terminal writes a paste at once, its end marker with the rest; over a slow remote link
    // its pieces may come a few hundred milliseconds apart. Longer quiet than this is no paste.
    static constexpr int pasteQuietMs = 1500;
    static constexpr uint8_t escapeByte = 0x1B;

    // How the 8-bit Alt forms are read.
    enum class EightBitForms {
        // Every one is a character (the terminal sends Alt as Esc and the key).
        characters,
        // Only those that CP437 lacks, which could not be typed to the line anyway, are chords:
        // xterm's 8-bit Alt-x (U+00F8) passed on by a terminal that cannot tell us its form.
        chordsWithoutCharacter,
        // Every one is a chord (the terminal is known to send them).
        chords,
    };

    struct Options {
        // The Linux console's and rxvt's codes: their Shift-F1 and Shift-F2 send what is F11
        // and F12 elsewhere.
        bool shiftF1F2AsF11F12 = false;
        bool utf8Input = true;
        EightBitForms eightBitForms = EightBitForms::chordsWithoutCharacter;
        // Whether a chord does something; null: every chord does.
        bool (*chordActs)(int scanCode) = nullptr;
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
    void pasted(uint8_t byte);
    void ground(uint8_t byte);
    void escape(uint8_t byte);
    void csi(uint8_t byte);
    void ss3(uint8_t byte);
    void controlString(uint8_t byte);
    void utf8(uint8_t byte);
    void finishCsi(uint8_t final);
    void startEscape();
    void resolveTimeout();
    void endPaste();

    void character(int code) { codes_.push_back(code); }
    void extended(int scanCode);
    void key(NamedKey key, int modifiers);
    void typedCodePoint(char32_t codePoint);
    // The chord of an 8-bit Alt form when it is to be read as one, or 0.
    int eightBitChord(char32_t codePoint, bool withoutCharacter) const;
    void flushUtf8AsLatin1();

    Options options_;
    std::deque<int> codes_;
    State state_ = State::ground;
    int64_t pendingSince_ = 0;
    bool altPrefix_ = false; // ESC ESC: rxvt's Alt in front of a sequence
    // Inside a bracketed paste, and how much of its end marker has come.
    bool pasting_ = false;
    size_t pasteEndMatched_ = 0;
    int64_t pastedLastMs_ = 0;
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
