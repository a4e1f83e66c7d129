#pragma once

#include <cstdint>

// The line of an open terminal device set for the serial service: raw bytes both ways, the
// receiver reporting errors and BREAK in-band (PARMRK), no flow control of any kind, and the
// given baud rate, parity, data and stop bits. The settings are read back afterwards, since
// drivers may quietly drop what they cannot do.

// 0 when the device runs with these values, else a negative serial code. Parity is a letter
// N, O, E, M or S in either case; the values must have passed serialParametersValid.
int16_t applyLineSettings(int fd, int32_t baud, char parity, int16_t dataBits, int16_t stopBits);
