/*
 * Parses a received header block into name, length and modification time, and cuts the directory
 * part off names. The parser takes the name up to its NUL, then gives one reader the bytes up to
 * the next NUL. That reader keeps its position between calls, so the decimal length must be read
 * before the octal time.
 */
#include "serial/ymodem_header.h"

#include <algorithm>
#include <limits>

namespace {

// Reads the fields the way "%ld %lo" would, but bounded by the field text and without the
// overflow of a C conversion: a value that does not fit is reported as too large.
class FieldReader {
public:
    FieldReader(const uint8_t* begin, const uint8_t* limit) : position_(begin), end_(limit) {}

    struct Number {
        bool negative = false;
        bool tooLarge = false;
        uint64_t value = 0;
    };

    // A value above largest is reported as too large.
    std::optional<Number> read(unsigned radix, uint64_t largest) {
        while (position_ < end_ && isSpace(*position_)) {
            ++position_;
        }
        Number number;
        if (position_ < end_ && (*position_ == '+' || *position_ == '-')) {
            number.negative = *position_ == '-';
            ++position_;
        }
        const uint8_t* digitsStart = position_;
        while (position_ < end_ && *position_ >= '0' && *position_ < '0' + radix) {
            unsigned digit = *position_ - '0';
            // Tested before multiplying, so the sum cannot wrap. For the time (radix 8, largest
            // 4294967295), digit 7 gives a bound of 536870911, and 536870911 * 8 + 7 is exactly
            // the largest. Digits past the bound are still consumed, but value then means nothing:
            // look at tooLarge first.
            if (number.value > (largest - digit) / radix) {
                number.tooLarge = true;
            } else {
                number.value = number.value * radix + digit;
            }
            ++position_;
        }
        if (position_ == digitsStart) {
            return std::nullopt;
        }
        return number;
    }

private:
    static bool isSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    const uint8_t* position_;
    const uint8_t* end_;
};

} // namespace

YmodemHeader parseYmodemHeader(const uint8_t* block, size_t blockLength) {
    YmodemHeader header;
    const uint8_t* end = block + blockLength;
    const uint8_t* nameEnd = std::find(block, end, 0);
    header.name.assign(block, nameEnd);
    if (nameEnd == end) {
        return header;
    }
    const uint8_t* fieldsStart = nameEnd + 1;
    // If the name's NUL is the block's last byte, this range is empty and the first read finds no
    // number.
    FieldReader fields(fieldsStart, std::find(fieldsStart, end, 0));

    auto length = fields.read(10, std::numeric_limits<int64_t>::max());
    if (!length) {
        return header;
    }
    // A refused length stays 0, but its digits are consumed, so the time behind it can still be
    // read.
    if (!length->negative && !length->tooLarge) {
        header.length = static_cast<int64_t>(length->value);
    }
    auto time = fields.read(8, std::numeric_limits<uint32_t>::max());
    if (time && !time->negative && !time->tooLarge && time->value != 0) {
        header.modificationTime = static_cast<uint32_t>(time->value);
    }
    return header;
}

std::string strippedFileName(const std::string& nameAsSent) {
    size_t cut = nameAsSent.find_last_of("/\\:");
    return cut == std::string::npos ? nameAsSent : nameAsSent.substr(cut + 1);
}
