#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What a YMODEM header block (block 0) announces. The sender is not trusted: the block may lack
// the NUL after the name, any field, or hold numbers of any size.
struct YmodemHeader {
    // The name as sent, directory part included: the block's bytes up to the first NUL, or the
    // whole block when it has none. Empty for the header that ends a batch.
    std::string name;
    // The announced length in bytes; 0 when absent, negative or beyond 63 bits, which all mean
    // "unknown": such a file is not cut.
    int64_t length = 0;
    // Seconds since 1 January 1970; none when absent, 0, signed or beyond 32 bits.
    std::optional<uint32_t> modificationTime;
};

YmodemHeader parseYmodemHeader(const uint8_t* block, size_t blockLength);

// The name without its directory part: what follows the last '/', '\' or ':'.
std::string strippedFileName(const std::string& nameAsSent);
