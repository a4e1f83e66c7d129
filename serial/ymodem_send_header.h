#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The name a file is announced under: the last component of its path. Empty when that cannot be
// sent: nothing left, "." or "..", a control character, or too long for a header block. A blank
// is sent as it is: the name ends at its NUL.
std::string sentFileName(const std::string& path);

// The payload of block 0 for a file: the name, a NUL, the length in decimal and the modification
// time in octal, a NUL, zeros. 128 bytes when that fits, 1024 otherwise.
std::vector<uint8_t> headerPayload(const std::string& name, int64_t length,
                                   uint32_t modificationTime);
