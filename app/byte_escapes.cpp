#include "app/byte_escapes.h"

namespace {

constexpr const char* controlNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                        "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                        "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
constexpr char deleteByte = 0x7F;

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The byte of a "<NAME>" at the text's start and the length of the name with its brackets;
// 0 when it is not one.
std::size_t controlName(std::string_view text, char& byte) {
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos || close < 3) {
        return 0;
    }
    const std::string_view name = text.substr(1, close - 1);
    if (name == "DEL") {
        byte = deleteByte;
        return close + 1;
    }
    for (std::size_t code = 0; code < std::size(controlNames); ++code) {
        if (name == controlNames[code]) {
            byte = static_cast<char>(code);
            return close + 1;
        }
    }
    return 0;
}

// The byte of a backslash escape at the text's start and its length; 0 when malformed.
std::size_t backslashEscape(std::string_view text, char& byte) {
    if (text.size() < 2) {
        return 0;
    }
    switch (text[1]) {
    case 'r':
        byte = '\r';
        return 2;
    case 'n':
        byte = '\n';
        return 2;
    case 't':
        byte = '\t';
        return 2;
    case '\\':
        byte = '\\';
        return 2;
    case 'x': {
        const int high = text.size() > 2 ? hexValue(text[2]) : -1;
        const int low = text.size() > 3 ? hexValue(text[3]) : -1;
        if (high < 0 || low < 0) {
            return 0;
        }
        byte = static_cast<char>(high * 16 + low);
        return 4;
    }
    default:
        return 0;
    }
}

// How much of a malformed backslash escape to show as such: the backslash, its letter, and
// for \x what of its two digits is there.
std::size_t malformedLength(std::string_view text) {
    if (text.size() < 2) {
        return 1;
    }
    if (text[1] != 'x') {
        return 2;
    }
    std::size_t length = 2;
    while (length < 4 && length < text.size() && hexValue(text[length]) >= 0) {
        ++length;
    }
    return length;
}

} // namespace

EscapeDecoding decodeEscapes(std::string_view text) {
    EscapeDecoding result;
    result.bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        char byte = 0;
        std::size_t used = 0;
        if (rest[0] == '\\') {
            used = backslashEscape(rest, byte);
            if (used == 0) {
                result = EscapeDecoding{{}, false, i, malformedLength(rest)};
                return result;
            }
        } else if (rest[0] == '<') {
            used = controlName(rest, byte);
        }
        if (used == 0) {
            byte = rest[0];
            used = 1;
        }
        result.bytes += byte;
        i += used;
    }
    return result;
}
