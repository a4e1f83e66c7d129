#pragma once

#include <cstdint>
#include <iosfwd>

// The program's one text type: a value over an exactly sized heap buffer (length + 1 bytes) that
// it owns alone, or over the shared static String::emptyText. No spare capacity, no stored
// length, no sharing; every copy copies the characters. Characters are plain bytes.
//
// Lengths are signed 16-bit: a String never holds more than maxLength characters. Building one
// from a longer text, or concatenating past that, keeps the first maxLength characters.
//
// Allocation failure: buffers come from new (std::nothrow), so the program's new_handler runs
// first; if no buffer can be had after all, the String being built is empty.
class String {
public:
    static constexpr int16_t maxLength = INT16_MAX;

    // The one shared empty text (a single NUL), recognised by its address; never freed or written.
    static const char emptyText[1];

    String() : chars_(const_cast<char*>(emptyText)) {}
    // Null or "" gives emptyText; anything else a heap copy.
    String(const char* text);
    // On emptyText when the source is; otherwise a heap copy (also of an empty owned buffer).
    String(const String& other);
    // A two-byte buffer holding c and NUL; with c = NUL an empty String that owns its buffer.
    explicit String(char c);
    // value rendered in radix (2 to 36; any other radix is taken as 10) as ltoa does: lowercase
    // digits, "-" only in radix 10, the 32-bit pattern as unsigned otherwise; fill characters in
    // front up to width characters.
    String(int32_t value, int16_t width, int16_t radix, char fill);
    virtual ~String();

    String& operator=(const String& other);
    String& operator=(const char* text);

    const char* text() const { return chars_; }
    // Counted on every call.
    int16_t length() const;
    // NUL for an index outside 0 .. length - 1.
    char charAt(int16_t index) const;

    // The first occurrence of c in the text, or null; NUL finds the terminator.
    const char* find(char c) const;
    bool contains(char c) const { return find(c) != nullptr; }
    // An empty s always occurs.
    bool contains(const char* s) const { return indexOf(s) >= 0; }
    // -1 when s does not occur, 0 for an empty (or null) s.
    int16_t indexOf(const char* s) const;

    bool operator==(const String& other) const;
    bool operator==(const char* text) const;

    // Empty unless 0 <= start <= length and count > 0; at most count characters from start.
    String mid(int16_t start, int16_t count) const;
    String left(int16_t n) const;
    // The whole text when length < n; otherwise the last n characters (empty for n <= 0).
    String right(int16_t n) const;
    // The text before / after the first c; empty when c is NUL or does not occur.
    String before(char c) const;
    String after(char c) const;

    // White space is TAB, LF, VT, FF, CR and SPACE only. Both change this String and return it.
    String& trimLeft();
    String& trimRight();

    String& operator+=(const String& other);
    String& operator+=(const char* text);
    String& operator+=(char c);

private:
    // Adopts a buffer of at least length + 1 bytes already holding NUL-terminated text.
    struct Adopt {};
    String(Adopt, char* buffer) : chars_(buffer) {}
    // A copy of the first n characters of text (n >= 0); emptyText when n is 0.
    static String copyOf(const char* text, int16_t n);
    bool onEmptyText() const { return chars_ == emptyText; }
    void release();

    friend String operator+(const String& left, const String& right);

    char* chars_;
};

// emptyText when both are empty; a String whose work buffer cannot be had is empty.
String operator+(const String& left, const String& right);
String operator+(const String& left, const char* right);
String operator+(const String& left, char right);

// Reads one line of at most 131 characters into line and returns it. Nothing is read from a
// stream already failed or bad. The LF ending a line is taken and not stored; a longer line is
// left in the stream after its first 131 characters, without an error state. The end of the
// stream before any character sets eof and fail; after some characters, eof only.
String& readLine(std::istream& in, String& line);
