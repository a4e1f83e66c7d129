#pragma once

#include <cstdint>

// The control bytes and block sizes of the YMODEM protocol.
constexpr uint8_t ymodemSoh = 0x01; // a 128-byte block follows
constexpr uint8_t ymodemStx = 0x02; // a 1024-byte block follows
constexpr uint8_t ymodemEot = 0x04;
constexpr uint8_t ymodemAck = 0x06;
constexpr uint8_t ymodemBs = 0x08;
constexpr uint8_t ymodemNak = 0x15;
constexpr uint8_t ymodemCan = 0x18;
constexpr uint8_t ymodemCrcRequest = 'C';

constexpr int16_t ymodemShortBlock = 128;
constexpr int16_t ymodemLongBlock = 1024;
