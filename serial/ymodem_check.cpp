/*
 * Computes the two block checks over a whole buffer in one call, the CRC through a table built at
 * compile time and the checksum by plain addition.
 */
#include "serial/ymodem_check.h"

#include <array>

namespace {

// A byte-at-a-time table: every data byte of a 1 MB/s stream passes through here.
constexpr std::array<uint16_t, 256> crcTable = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        uint16_t crc = static_cast<uint16_t>(value << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // For value 1, seven shifts turn 0x0100 into 0x8000; the eighth drops the top bit and
            // leaves 0x1021.
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        table[value] = crc;
    }
    return table;
}();

} // namespace

uint16_t ymodemCrc16(const uint8_t* data, size_t count) {
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ crcTable[((crc >> 8) ^ data[i]) & 0xFF]);
    }
    return crc;
}

uint8_t ymodemChecksum(const uint8_t* data, size_t count) {
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        // The sum wraps modulo 256: 200 + 100 gives 44.
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    return sum;
}
