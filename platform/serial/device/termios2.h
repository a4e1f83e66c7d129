#pragma once

#include <cstdint>

// Baud rates without a Bnnn constant, through the kernel's termios2 (BOTHER). Kept apart because
// its header cannot share a translation unit with <termios.h>.

// Sets input and output speed of the open terminal fd to baud; false when the kernel refuses.
bool setCustomBaud(int fd, uint32_t baud);
// The output speed the device now runs at, or -1 when it cannot be read.
int64_t readCustomBaud(int fd);
