/*
 * Turns the bytes a terminal sends into key codes, one byte at a time through a state machine
 * whose state outlives each feed(), so a sequence may arrive in pieces. Finished keys wait in
 * codes_ until takeKey() fetches them. An Esc byte may be a key by itself or the start of a
 * sequence, and only time can tell: the caller asks msUntilTimeout() how long to wait and then
 * calls advanceTime(), which settles what is pending.
 */
#include "platform/key_decoder.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"

#include <algorithm>

namespace {

constexpr uint8_t escapeByte = 0x1B;
constexpr int ctrlAtScanCode = 3;

bool isLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "CSI ... ; m": m - 1 holds Shift, Alt, Ctrl and Meta; Meta counts as Alt.
int modifiersOf(int parameter) {
    // 0 is also what an absent parameter reads as, so both 0 and 1 mean no modifier.
    if (parameter < 2) {
        return 0;
    }
    const int bits = parameter - 1;
    // The low three bits pass straight through, so key_modifiers must use the same bit values.
    // Parameter 6 gives bits 5, Shift with Ctrl; parameter 9 gives bits 8, Meta alone, which
    // becomes Alt.
    return (bits & 7) | ((bits & 8) ? key_modifiers::alt : 0);
}

} // namespace

void KeyDecoder::feed(const uint8_t* bytes, size_t count, int64_t nowMs) {
    // Whatever has expired is settled before the new bytes are looked at; otherwise an old Esc
    // would join up with a key typed much later.
    advanceTime(nowMs);
    for (size_t i = 0; i < count; ++i) {
        feedByte(bytes[i]);
    }
    // The timeout runs from the latest bytes, not from the start of the sequence, so a slow line
    // does not cut a long sequence short.
    if (count > 0 && state_ != State::ground) {
        pendingSince_ = nowMs;
    }
}

void KeyDecoder::advanceTime(int64_t nowMs) {
    if (state_ != State::ground && nowMs - pendingSince_ >= escapeTimeoutMs) {
        resolveTimeout();
    }
}

// Gives -1 when the queue is empty. An extended key takes two calls: first key_codes::extended,
// then its scan code.
int KeyDecoder::takeKey() {
    if (codes_.empty()) {
        return -1;
    }
    const int code = codes_.front();
    codes_.pop_front();
    return code;
}

// Gives -1 when nothing is pending and there is no deadline, and 0 when the deadline has already
// passed.
int KeyDecoder::msUntilTimeout(int64_t nowMs) const {
    if (state_ == State::ground) {
        return -1;
    }
    return static_cast<int>(std::max<int64_t>(0, pendingSince_ + escapeTimeoutMs - nowMs));
}

void KeyDecoder::feedByte(uint8_t byte) {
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
        // The Linux console sends F1 to F5 as "CSI [ A" to "CSI [ E". The cast needs the first
        // five values of NamedKey to stand in that order. Any other byte is dropped with the
        // sequence.
        state_ = State::ground;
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
    } else {
        // The number of continuation bytes the lead byte calls for. Bytes that cannot lead a valid
        // sequence (0x80 to 0xC1, 0xF5 and above) get 0 and are taken as Latin-1 at once.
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

void KeyDecoder::startEscape() {
    state_ = State::escape;
    altPrefix_ = false;
}

void KeyDecoder::escape(uint8_t byte) {
    parameterCount_ = 0;
    std::fill(std::begin(parameters_), std::end(parameters_), 0);
    sequenceHasBytes_ = false;
    privateMarker_ = 0;
    // Kept for resolveTimeout(): if nothing follows, "Esc [" was Alt with that character and not
    // the start of a sequence.
    introducer_ = byte;
    switch (byte) {
    case '[':
        state_ = State::csi;
        return;
    case 'O':
        state_ = State::ss3;
        return;
    case 'P':
    case ']':
    case '_':
        state_ = State::controlString;
        return;
    case escapeByte:
        // The second Esc is held back as a possible Alt prefix, and each further one releases one
        // Esc. Three in a row give one here and two more at the timeout, so none is lost.
        if (altPrefix_) {
            character(key_codes::escape);
        }
        altPrefix_ = true;
        return;
    default:
        break;
    }
    state_ = State::ground;
    // With a held prefix the first Esc was a key of its own, and the second belongs to the byte at
    // hand: Esc Esc x gives Esc, then Alt-x.
    if (altPrefix_) {
        character(key_codes::escape);
        altPrefix_ = false;
    }
    // '3' gives f1 + 2, so the codes from f1 to the ninth function key must be consecutive.
    if (byte >= '1' && byte <= '9') {
        extended(key_codes::f1 + byte - '1');
    } else if (byte == '0') {
        extended(key_codes::f10);
    } else if (byte == 'y' || byte == 'Y') {
        extended(key_codes::ctrlPageDown);
    } else if (byte < 0x80 && altScanCode(static_cast<char>(byte)) != 0) {
        extended(altScanCode(static_cast<char>(byte)));
    } else {
        // No Alt key matches: Esc counts as typed and the byte starts afresh, possibly as the lead
        // byte of a UTF-8 character.
        character(key_codes::escape);
        ground(byte);
    }
}

void KeyDecoder::csi(uint8_t byte) {
    if (!sequenceHasBytes_ && byte == '[') {
        state_ = State::linuxFunction;
        return;
    }
    sequenceHasBytes_ = true;
    if (byte >= '0' && byte <= '9') {
        if (parameterCount_ == 0) {
            parameterCount_ = 1;
        }
        // Parameters beyond maxParameters are counted but not stored. The cap of 99999 keeps a
        // long run of digits from overflowing the int.
        if (parameterCount_ <= maxParameters) {
            int& parameter = parameters_[parameterCount_ - 1];
            parameter = std::min(parameter * 10 + (byte - '0'), 99999);
        }
    } else if (byte == ';' || byte == ':') {
        // A separator before any digit means that the first parameter was left out: the count goes
        // from 0 to 2, parameters_[0] stays 0 and the next digits go to parameters_[1].
        parameterCount_ = std::min(parameterCount_ == 0 ? 2 : parameterCount_ + 1, 99);
    } else if (byte >= '<' && byte <= '?') {
        privateMarker_ = static_cast<char>(byte);
    } else if (byte == '$' && parameterCount_ > 0) {
        finishCsi(byte); // rxvt's Shift form ends on an intermediate byte
    } else if (byte >= 0x20 && byte <= 0x2F) {
        // intermediate bytes name no key
    } else if (byte >= 0x40 && byte <= 0x7E) {
        finishCsi(byte);
    } else {
        // Not a sequence after all: what it interrupted is dropped, the byte stands alone.
        state_ = State::ground;
        altPrefix_ = false;
        ground(byte);
    }
}

void KeyDecoder::finishCsi(uint8_t final) {
    state_ = State::ground;
    // Taken before the reset, because an Esc ahead of the whole sequence means Alt with that key.
    const bool alt = altPrefix_;
    altPrefix_ = false;
    if (privateMarker_ != 0) {
        return; // device attributes, mouse and other replies
    }
    const int count = std::min(parameterCount_, maxParameters);
    const int first = count >= 1 ? parameters_[0] : 0;
    const int second = count >= 2 ? parameters_[1] : 0;
    int modifiers = modifiersOf(second) | (alt ? key_modifiers::alt : 0);
    NamedKey named;
    switch (final) {
    case '~':
    case '^':
    case '$':
    case '@':
        if (!keyOfNumber(first, named, modifiers)) {
            return; // also the paste markers 200 and 201
        }
        // rxvt tells the modifiers by the final byte: '^' is Ctrl, '$' is Shift and '@' is both.
        if (final == '^' || final == '@') {
            modifiers |= key_modifiers::ctrl;
        }
        if (final == '$' || final == '@') {
            modifiers |= key_modifiers::shift;
        }
        key(named, modifiers);
        return;
    case 'R':
        // A cursor position report unless it is xterm's modified F3 "CSI 1 ; m R".
        if (parameterCount_ != 2 || first != 1 || second < 2 || second > 16) {
            return;
        }
        break;
    case 'I':
    case 'O':
        return; // focus in and out
    default:
        break;
    }
    if (count >= 1 && first > 1) {
        return; // a letter key's sequence never counts past 1
    }
    if (!keyOfLetter(static_cast<char>(final), named)) {
        return;
    }
    if (final >= 'a' && final <= 'd') {
        modifiers |= key_modifiers::shift; // rxvt's Shift with the arrows
    }
    key(named, modifiers);
}

void KeyDecoder::ss3(uint8_t byte) {
    // Some terminals put the modifier number between "Esc O" and the letter; "Esc O 5 P" leaves 5
    // here, which modifiersOf() reads as Ctrl.
    if (byte >= '0' && byte <= '9') {
        sequenceHasBytes_ = true;
        parameters_[0] = std::min(parameters_[0] * 10 + (byte - '0'), 99999);
        return;
    }
    const bool alt = altPrefix_;
    altPrefix_ = false;
    state_ = State::ground;
    // A control or 8-bit byte cannot end the sequence. The sequence is dropped and the byte
    // decoded anew, so an Esc here begins the next one.
    if (byte < 0x20 || byte > 0x7E) {
        ground(byte);
        return;
    }
    int modifiers = modifiersOf(parameters_[0]) | (alt ? key_modifiers::alt : 0);
    if (byte == 'M') {
        character(key_codes::enter); // keypad Enter
        return;
    }
    NamedKey named;
    if (!keyOfLetter(static_cast<char>(byte), named)) {
        return;
    }
    if (byte >= 'a' && byte <= 'd') {
        modifiers |= key_modifiers::ctrl; // rxvt's Ctrl with the arrows
    }
    key(named, modifiers);
}

// OSC, DCS and APC strings are only ever replies: everything up to the terminator is dropped.
void KeyDecoder::controlString(uint8_t byte) {
    if (state_ == State::stringEscape) {
        // Esc and a backslash form the string terminator. With any other byte the string is given
        // up, and that Esc starts a new sequence with this byte.
        if (byte == '\\') {
            state_ = State::ground;
        } else {
            startEscape();
            escape(byte);
        }
        return;
    }
    if (byte == escapeByte) {
        state_ = State::stringEscape;
    } else if (byte == 0x07) {
        state_ = State::ground;
    } else {
        sequenceHasBytes_ = true;
    }
}

void KeyDecoder::utf8(uint8_t byte) {
    // The character is broken off: the bytes held come out one by one, then this byte is decoded
    // anew. The flush returns to ground first, so feedByte() does not come back here.
    if ((byte & 0xC0) != 0x80) {
        flushUtf8AsLatin1();
        feedByte(byte);
        return;
    }
    utf8Bytes_[utf8Have_++] = byte;
    // utf8Have_ counts the lead byte too, so the character is complete when it exceeds utf8Need_,
    // at four bytes at the most.
    if (utf8Have_ <= utf8Need_) {
        return;
    }
    state_ = State::ground;
    // The lead byte keeps the bits below its length mark. For C3 A4 that is 3, and 3 << 6 | 0x24
    // makes U+00E4.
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

void KeyDecoder::typedCodePoint(char32_t codePoint) {
    const int cp437 = unicodeToCp437(codePoint);
    if (cp437 >= 0) {
        character(cp437);
        return;
    }
    // xterm's 8-bit meta sets the top bit of the key: Alt-x arrives as U+00F8. Only characters
    // that CP437 lacks are read this way, so no typed letter that the instrument could receive
    // is lost to it.
    const int meta = static_cast<int>(codePoint) & 0x7F;
    // 0xF8 & 0x7F is 0x78, the letter x. A character that passes neither test gives no key.
    if (codePoint >= 0xC0 && codePoint <= 0xFF && isLetter(meta)) {
        extended(altScanCode(static_cast<char>(meta)));
    }
}

// Both codes are queued together, so a reader that has fetched the marker finds the scan code
// next.
void KeyDecoder::extended(int scanCode) {
    codes_.push_back(key_codes::extended);
    codes_.push_back(scanCode);
}

void KeyDecoder::key(NamedKey named, int modifiers) {
    extended(scanCodeFor(named, modifiers));
}

void KeyDecoder::resolveTimeout() {
    // State and prefix are copied and reset first, so each branch only has to emit keys.
    const State state = state_;
    const bool alt = altPrefix_;
    state_ = State::ground;
    altPrefix_ = false;
    switch (state) {
    case State::escape:
        character(key_codes::escape);
        if (alt) {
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
        // In a Latin-1 locale a single 0xE9 looks like the lead of a three-byte character; the
        // timeout lets it through as U+00E9.
        flushUtf8AsLatin1();
        return;
    case State::ground:
    case State::linuxFunction:
    case State::stringEscape:
        return;
    }
}
