#pragma once

#include <cstddef>
#include <cstdint>

// The two block checks a YMODEM sender may use: CRC-16 (polynomial 0x1021, initial value 0, no
// reflection, no final exclusive-or; sent high byte first) and the 8-bit arithmetic checksum.
uint16_t ymodemCrc16(const uint8_t* data, size_t count);
uint8_t ymodemChecksum(const uint8_t* data, size_t count);
