/*
 * Turns terminal bytes into the key codes queued in codes_, covering plain characters, UTF-8,
 * pasted text and the timeouts that settle unfinished input. feed lets advanceTime settle what has
 * run out of time, then sends each byte through feedByte to the handler for state_, which queues
 * codes or changes the state. The escape, CSI, SS3 and string handlers of the same class share
 * state_ and altPrefix_ with these. While no bytes come, the caller has to call advanceTime once
 * the delay from msUntilTimeout is over, or a lone Esc stays held back.
 */
#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "platform/terminal/cp437.h"
#include "platform/terminal/keyboard.h"

namespace {

constexpr int ctrlAtScanCode = 3;

constexpr std::string_view pasteEnd = "\x1b[201~";

bool isLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

void KeyDecoder::feed(const uint8_t* bytes, size_t count, int64_t nowMs) {
    // Has to run before the new bytes: Esc at 0 ms and x at 50 ms then give 27 and x, not Alt-X.
    advanceTime(nowMs);
    for (size_t i = 0; i < count; ++i) {
        feedByte(bytes[i]);
    }
    // Time counts from the latest bytes, so a sequence in pieces stays open while each piece
    // follows within escapeTimeoutMs.
    if (count > 0 && state_ != State::ground) {
        pendingSince_ = nowMs;
    }
    if (count > 0 && pasting_) {
        pastedLastMs_ = nowMs;
    }
}

void KeyDecoder::advanceTime(int64_t nowMs) {
    // Settled before the paste is ended below, so that a cut-off UTF-8 character in a paste still
    // counts as its text and cannot become a chord.
    if (state_ != State::ground && nowMs - pendingSince_ >= escapeTimeoutMs) {
        resolveTimeout();
    }
    if (pasting_ && nowMs - pastedLastMs_ >= pasteQuietMs) {
        // What came of an end marker was text of the paste.
        for (size_t i = 0; i < pasteEndMatched_; ++i) {
            character(static_cast<uint8_t>(pasteEnd[i]));
        }
        endPaste();
    }
}

int KeyDecoder::takeKey() {
    if (codes_.empty()) {
        return -1;
    }
    const int code = codes_.front();
    codes_.pop_front();
    return code;
}

int KeyDecoder::msUntilTimeout(int64_t nowMs) const {
    int64_t due = -1;
    if (state_ != State::ground) {
        due = pendingSince_ + escapeTimeoutMs;
    }
    if (pasting_ && (due < 0 || pastedLastMs_ + pasteQuietMs < due)) {
        due = pastedLastMs_ + pasteQuietMs;
    }
    // An overdue deadline gives 0, as -1 would mean that nothing is held back.
    return due < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, due - nowMs));
}

void KeyDecoder::feedByte(uint8_t byte) {
    // Inside a paste the only other state is utf8, so the end marker is looked for between
    // characters, not within one.
    if (pasting_ && state_ == State::ground) {
        pasted(byte);
        return;
    }
    switch (state_) {
    case State::ground:
        ground(byte);
        break;
    case State::escape:
        escape(byte);
        break;
    case State::csi:
        csi(byte);
        break;
    case State::ss3:
        ss3(byte);
        break;
    case State::linuxFunction:
        state_ = State::ground;
        // The byte's distance from 'A' is used as the NamedKey, so f1 to f5 must stay first in
        // that enum: 'C' gives 2, which is f3.
        if (byte >= 'A' && byte <= 'E') {
            key(static_cast<NamedKey>(byte - 'A'), 0);
        }
        break;
    case State::controlString:
    case State::stringEscape:
        controlString(byte);
        break;
    case State::utf8:
        utf8(byte);
        break;
    }
}

void KeyDecoder::ground(uint8_t byte) {
    if (byte == escapeByte) {
        startEscape();
    } else if (byte == 0x7F) {
        character(key_codes::backspace);
    } else if (byte == 0) {
        extended(ctrlAtScanCode);
    } else if (byte < 0x80) {
        character(byte);
    } else if (!options_.utf8Input) {
        typedCodePoint(byte);
    } else {
        // Counts the continuation bytes still to come. 0x80-0xC1 and 0xF5-0xFF cannot start a
        // character, get 0 and are taken as Latin-1 at once.
        utf8Need_ = byte >= 0xC2 && byte <= 0xDF   ? 1
                    : byte >= 0xE0 && byte <= 0xEF ? 2
                    : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                   : 0;
        if (utf8Need_ == 0) {
            typedCodePoint(byte);
            return;
        }
        utf8Bytes_[0] = byte;
        utf8Have_ = 1;
        state_ = State::utf8;
    }
}

// Pasted text: only the end marker is looked for; a start of it that goes on otherwise was text.
void KeyDecoder::pasted(uint8_t byte) {
    if (byte == static_cast<uint8_t>(pasteEnd[pasteEndMatched_])) {
        if (++pasteEndMatched_ == pasteEnd.size()) {
            endPaste();
        }
        return;
    }
    // The held-back bytes need no second search, since the marker has its only Esc at the front:
    // Esc [ 2 x gives 27, '[', '2' and x. They go straight to character because ground would take
    // the Esc as the start of a sequence.
    const size_t matched = pasteEndMatched_;
    pasteEndMatched_ = 0;
    for (size_t i = 0; i < matched; ++i) {
        character(static_cast<uint8_t>(pasteEnd[i]));
    }
    if (byte == escapeByte) {
        pasteEndMatched_ = 1;
    } else {
        ground(byte);
    }
}

void KeyDecoder::endPaste() {
    pasting_ = false;
    pasteEndMatched_ = 0;
    extended(key_codes::pasteEnd);
}

void KeyDecoder::utf8(uint8_t byte) {
    if ((byte & 0xC0) != 0x80) {
        flushUtf8AsLatin1();
        // Goes through feedByte, not ground, so that an Esc after a broken character in a paste
        // can still begin the end marker.
        feedByte(byte);
        return;
    }
    utf8Bytes_[utf8Have_++] = byte;
    if (utf8Have_ <= utf8Need_) {
        return;
    }
    state_ = State::ground;
    // The lead byte gives its low bits and each later byte six more: C3 A9 gives 3, then 3 << 6 |
    // 0x29 = U+00E9.
    const int leadBits = utf8Need_ == 1 ? 0x1F : utf8Need_ == 2 ? 0x0F : 0x07;
    char32_t codePoint = utf8Bytes_[0] & leadBits;
    for (int i = 1; i < utf8Have_; ++i) {
        codePoint = (codePoint << 6) | (utf8Bytes_[i] & 0x3F);
    }
    typedCodePoint(codePoint);
}

// Bytes that are no UTF-8 come from a terminal in an 8-bit locale: take them as Latin-1.
void KeyDecoder::flushUtf8AsLatin1() {
    state_ = State::ground;
    for (int i = 0; i < utf8Have_; ++i) {
        typedCodePoint(utf8Bytes_[i]);
    }
    utf8Have_ = 0;
}

int KeyDecoder::eightBitChord(char32_t codePoint, bool withoutCharacter) const {
    if (pasting_ || options_.eightBitForms == EightBitForms::characters) {
        return 0;
    }
    int chord = 0;
    if (withoutCharacter) {
        // xterm's 8-bit meta sets the top bit of the key: Alt-x arrives as U+00F8.
        const int meta = static_cast<int>(codePoint) & 0x7F;
        // The range check keeps out characters beyond Latin-1 whose low seven bits happen to be a
        // letter, such as U+0141 with 0x41.
        if (codePoint >= 0xC0 && codePoint <= 0xFF && isLetter(meta)) {
            chord = altScanCode(static_cast<char>(meta));
        }
    } else if (options_.eightBitForms == EightBitForms::chords) {
        chord = eightBitChordScanCode(codePoint);
    }
    return chord != 0 && (options_.chordActs == nullptr || options_.chordActs(chord)) ? chord : 0;
}

void KeyDecoder::typedCodePoint(char32_t codePoint) {
    // Looked up first, because a character that CP437 lacks may be read as a chord under more
    // settings. U+00E9 is in CP437, so it becomes Alt-I only with EightBitForms::chords.
    const int cp437 = unicodeToCp437(codePoint);
    const int chord = eightBitChord(codePoint, cp437 < 0);
    if (chord != 0) {
        extended(chord);
    } else if (cp437 >= 0) {
        character(cp437);
    }
}

void KeyDecoder::extended(int scanCode) {
    codes_.push_back(key_codes::extended);
    codes_.push_back(scanCode);
}

void KeyDecoder::key(NamedKey named, int modifiers) {
    extended(scanCodeFor(named, modifiers));
}

void KeyDecoder::resolveTimeout() {
    // Both are copied and reset first, so every way out leaves the decoder in the ground state.
    const State state = state_;
    const bool alt = altPrefix_;
    state_ = State::ground;
    altPrefix_ = false;
    switch (state) {
    case State::escape:
        if (alt) {
            extended(key_codes::altEscape);
        } else {
            character(key_codes::escape);
        }
        return;
    case State::csi:
    case State::ss3:
    case State::controlString:
        // Esc and a character typed as Alt with it; a sequence cut short gives nothing.
        if (!sequenceHasBytes_) {
            if (alt) {
                character(key_codes::escape);
            }
            // Esc [ and then quiet gives Alt-[ (0x1A); Esc _ has no scan code and gives 27 and
            // '_'.
            const int scanCode = altScanCode(static_cast<char>(introducer_));
            if (scanCode != 0) {
                extended(scanCode);
            } else {
                character(key_codes::escape);
                character(introducer_);
            }
        }
        return;
    case State::utf8:
        flushUtf8AsLatin1();
        return;
    case State::ground:
    case State::linuxFunction:
    case State::stringEscape:
        return;
    }
}
