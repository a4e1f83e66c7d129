#include <algorithm>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"

// The escape sequences: CSI and SS3 keys, rxvt's and the Linux console's forms, the Alt
// prefix, and the replies and strings that are no keys.

namespace {

// "CSI ... ; m": m - 1 holds Shift, Alt, Ctrl and Meta; Meta counts as Alt.
int modifiersOf(int parameter) {
    if (parameter < 2) {
        return 0;
    }
    const int bits = parameter - 1;
    return (bits & 7) | ((bits & 8) ? key_modifiers::alt : 0);
}

} // namespace

void KeyDecoder::startEscape() {
    state_ = State::escape;
    altPrefix_ = false;
}

void KeyDecoder::escape(uint8_t byte) {
    parameterCount_ = 0;
    std::fill(std::begin(parameters_), std::end(parameters_), 0);
    sequenceHasBytes_ = false;
    privateMarker_ = 0;
    intermediate_ = false;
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
        if (altPrefix_) {
            // A third Esc: the first two were Alt-Esc, this one starts anew.
            extended(key_codes::altEscape);
            altPrefix_ = false;
            return;
        }
        altPrefix_ = true;
        return;
    default:
        break;
    }
    state_ = State::ground;
    if (altPrefix_) {
        character(key_codes::escape);
        altPrefix_ = false;
    }
    const int chord = escapeChordScanCode(byte);
    if (chord != 0) {
        extended(chord);
    } else {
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
        if (parameterCount_ <= maxParameters) {
            int& parameter = parameters_[parameterCount_ - 1];
            parameter = std::min(parameter * 10 + (byte - '0'), 99999);
        }
    } else if (byte == ';' || byte == ':') {
        parameterCount_ = std::min(parameterCount_ == 0 ? 2 : parameterCount_ + 1, 99);
    } else if (byte >= '<' && byte <= '?') {
        privateMarker_ = static_cast<char>(byte);
    } else if (byte == '$' && parameterCount_ > 0 && privateMarker_ == 0) {
        finishCsi(byte); // rxvt's Shift form ends on an intermediate byte
    } else if (byte >= 0x20 && byte <= 0x2F) {
        intermediate_ = true; // as in a mode report "CSI ? 1036 ; 2 $ y"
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
    const bool alt = altPrefix_;
    altPrefix_ = false;
    if (privateMarker_ != 0 || intermediate_) {
        return; // device attributes, mode reports, mouse and other replies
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
        if (first == 200 && count == 1) {
            pasting_ = true;
            extended(key_codes::pasteStart);
            return;
        }
        if (!keyOfNumber(first, options_.shiftF1F2AsF11F12, named, modifiers)) {
            return; // also a paste's end marker without its start
        }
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
    if (byte >= '0' && byte <= '9') {
        sequenceHasBytes_ = true;
        parameters_[0] = std::min(parameters_[0] * 10 + (byte - '0'), 99999);
        return;
    }
    const bool alt = altPrefix_;
    altPrefix_ = false;
    state_ = State::ground;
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
