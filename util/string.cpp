/*
 * Builds, copies, cuts, joins and reads text values whose pointer is either on the shared
 * emptyText or on a heap buffer of their own. Constructors start on emptyText and move to a buffer
 * only once it is filled, so a failed allocation leaves a valid empty String. left, right and
 * before go through mid to copyOf. The appending operators build the whole result first and then
 * assign it, and release does the freeing.
 */
#include "util/string.h"

#include <cstring>
#include <istream>
#include <new>

const char String::emptyText[1] = {'\0'};

namespace {

// Length of text, never counting past String::maxLength.
int16_t boundedLength(const char* text) {
    return static_cast<int16_t>(strnlen(text, static_cast<size_t>(String::maxLength)));
}

char* allocateText(int16_t length) {
    return new (std::nothrow) char[static_cast<size_t>(length) + 1];
}

// A new buffer holding the first n characters of text and a NUL, or null.
char* duplicate(const char* text, int16_t n) {
    char* buffer = allocateText(n);
    if (buffer != nullptr) {
        memcpy(buffer, text, static_cast<size_t>(n));
        buffer[n] = '\0';
    }
    return buffer;
}

bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

// The n characters must be readable at text, since the copy does not stop at a NUL; mid clamps its
// count before calling.
String String::copyOf(const char* text, int16_t n) {
    if (n <= 0) {
        return String();
    }
    char* buffer = duplicate(text, n);
    return buffer == nullptr ? String() : String(Adopt{}, buffer);
}

String::String(const char* text) : String() {
    if (text != nullptr && text[0] != '\0') {
        char* buffer = duplicate(text, boundedLength(text));
        if (buffer != nullptr) {
            chars_ = buffer;
        }
    }
}

String::String(const String& other) : String() {
    if (other.onEmptyText()) {
        return;
    }
    char* buffer = duplicate(other.chars_, other.length());
    if (buffer != nullptr) {
        chars_ = buffer;
    }
}

String::String(char c) : String() {
    char* buffer = allocateText(1);
    if (buffer != nullptr) {
        buffer[0] = c;
        buffer[1] = '\0';
        chars_ = buffer;
    }
}

String::String(int32_t value, int16_t width, int16_t radix, char fill) : String() {
    if (radix < 2 || radix > 36) {
        radix = 10;
    }
    // 32 binary digits and a sign at most.
    char digits[34];
    int16_t count = 0;
    const bool negative = radix == 10 && value < 0;
    uint32_t magnitude = static_cast<uint32_t>(value);
    // Negating as unsigned also covers the smallest value: -2147483648 gives 2147483648, which
    // int32_t cannot hold.
    if (negative) {
        magnitude = 0u - magnitude;
    }
    // Digits come out lowest first, and the body runs once even for 0, which gives "0".
    do {
        const uint32_t digit = magnitude % static_cast<uint32_t>(radix);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude != 0);
    if (negative) {
        digits[count++] = '-';
    }
    // The sign counts towards width and follows the fill: -5 with width 4 and fill '0' gives
    // "00-5".
    const int16_t fillCount = width > count ? static_cast<int16_t>(width - count) : 0;
    const int16_t total = static_cast<int16_t>(fillCount + count);
    char* buffer = allocateText(total);
    if (buffer == nullptr) {
        return;
    }
    memset(buffer, fill, static_cast<size_t>(fillCount));
    for (int16_t i = 0; i < count; ++i) {
        buffer[fillCount + i] = digits[count - 1 - i];
    }
    buffer[total] = '\0';
    chars_ = buffer;
}

String::~String() {
    release();
}

void String::release() {
    if (!onEmptyText()) {
        delete[] chars_;
    }
    chars_ = const_cast<char*>(emptyText);
}

String& String::operator=(const String& other) {
    // Equal pointers mean self-assignment or two Strings on emptyText. Past this test, releasing
    // this buffer cannot touch the source characters.
    if (chars_ == other.chars_) {
        return *this;
    }
    const int16_t n = other.length();
    if (n == length()) {
        // Equal lengths: the existing buffer holds the copy. With both empty nothing is
        // written, so emptyText stays untouched.
        if (n != 0) {
            memcpy(chars_, other.chars_, static_cast<size_t>(n) + 1);
        }
        return *this;
    }
    release();
    if (n != 0) {
        char* buffer = duplicate(other.chars_, n);
        if (buffer != nullptr) {
            chars_ = buffer;
        }
    }
    return *this;
}

String& String::operator=(const char* text) {
    // The temporary copies text before the old buffer is written or freed, so text may point into
    // this String's own characters.
    return *this = String(text);
}

int16_t String::length() const {
    return boundedLength(chars_);
}

char String::charAt(int16_t index) const {
    if (index < 0 || index >= length()) {
        return '\0';
    }
    return chars_[index];
}

const char* String::find(char c) const {
    return strchr(chars_, c);
}

int16_t String::indexOf(const char* s) const {
    if (s == nullptr || s[0] == '\0') {
        return 0;
    }
    const char* found = strstr(chars_, s);
    return found == nullptr ? static_cast<int16_t>(-1) : static_cast<int16_t>(found - chars_);
}

bool String::operator==(const String& other) const {
    return strcmp(chars_, other.chars_) == 0;
}

bool String::operator==(const char* text) const {
    return strcmp(chars_, text == nullptr ? emptyText : text) == 0;
}

String String::mid(int16_t start, int16_t count) const {
    const int16_t n = length();
    // start == length is accepted and ends in copyOf with 0. For "hello", mid(3, 10) has 2
    // characters available and gives "lo".
    if (start < 0 || start > n || count <= 0) {
        return String();
    }
    const int16_t available = static_cast<int16_t>(n - start);
    return copyOf(chars_ + start, count < available ? count : available);
}

String String::left(int16_t n) const {
    return mid(0, n);
}

String String::right(int16_t n) const {
    const int16_t total = length();
    if (total < n) {
        return *this;
    }
    return mid(static_cast<int16_t>(total - n), n);
}

String String::before(char c) const {
    // find would return the terminator for NUL, and the result would be the whole text instead of
    // empty.
    const char* found = c == '\0' ? nullptr : find(c);
    if (found == nullptr) {
        return String();
    }
    return left(static_cast<int16_t>(found - chars_));
}

String String::after(char c) const {
    // Without the NUL test, found + 1 would lie past the terminator, outside the text.
    const char* found = c == '\0' ? nullptr : find(c);
    if (found == nullptr) {
        return String();
    }
    return String(found + 1);
}

String& String::trimLeft() {
    const char* start = chars_;
    // NUL is not white space, so the scan stops at the end of an all-blank text.
    while (isWhiteSpace(*start)) {
        ++start;
    }
    return *this = String(start);
}

String& String::trimRight() {
    // An empty text starts at i = -1, so the loop never writes to emptyText.
    for (int16_t i = static_cast<int16_t>(length() - 1); i >= 0 && isWhiteSpace(chars_[i]); --i) {
        chars_[i] = '\0';
    }
    return *this = String(chars_);
}

String operator+(const String& left, const String& right) {
    const int16_t leftLength = left.length();
    const int16_t rightLength = right.length();
    // Summed in 32 bits, as two full Strings give 65534.
    const int32_t wanted = int32_t{leftLength} + rightLength;
    if (wanted == 0) {
        return String();
    }
    const int16_t total =
        wanted > String::maxLength ? String::maxLength : static_cast<int16_t>(wanted);
    char* buffer = allocateText(total);
    if (buffer == nullptr) {
        return String();
    }
    memcpy(buffer, left.chars_, static_cast<size_t>(leftLength));
    // Only right is cut: 32000 and 1000 characters give a total of 32767, leaving room for 767 of
    // right.
    memcpy(buffer + leftLength, right.chars_, static_cast<size_t>(total - leftLength));
    buffer[total] = '\0';
    return String(String::Adopt{}, buffer);
}

String operator+(const String& left, const char* right) {
    return left + String(right);
}

String operator+(const String& left, char right) {
    return left + String(right);
}

String& String::operator+=(const String& other) {
    // The sum is complete before the assignment, so a String can be appended to itself. If no
    // buffer can be had, this String ends up empty.
    return *this = *this + other;
}

String& String::operator+=(const char* text) {
    return *this = *this + String(text);
}

String& String::operator+=(char c) {
    return *this = *this + String(c);
}

String& readLine(std::istream& in, String& line) {
    // One more than the longest line, for the NUL.
    constexpr int lineLimit = 132;
    line = String();
    if (in.fail()) {
        return line;
    }
    // After a last line without LF only eof is set; the sentry then adds fail, so a caller's loop
    // testing the stream ends. The true argument keeps leading white space.
    const std::istream::sentry ready(in, true);
    if (!ready) {
        return line;
    }
    char stored[lineLimit];
    int16_t count = 0;
    std::ios_base::iostate state = std::ios_base::goodbit;
    std::streambuf* source = in.rdbuf();
    // The count is tested before reading, so character 132 stays for the next call. After exactly
    // 131 characters that is the LF, which the next call takes as an empty line.
    while (count < lineLimit - 1) {
        // Kept as int so that byte 255 differs from the end of the stream.
        const int c = source->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            state |= std::ios_base::eofbit;
            if (count == 0) {
                state |= std::ios_base::failbit;
            }
            break;
        }
        if (c == '\n') {
            break;
        }
        stored[count++] = static_cast<char>(c);
    }
    stored[count] = '\0';
    if (state != std::ios_base::goodbit) {
        in.setstate(state);
    }
    line = stored;
    return line;
}
