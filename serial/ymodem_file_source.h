#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where the YMODEM sender's files come from: one open file at a time. Like the line, it does no
// I/O the engine could not be tested without.
class YmodemFileSource {
public:
    virtual ~YmodemFileSource() = default;
    // Opens the file at path for reading and gives its length and its modification time (seconds
    // since 1970, 0 when unknown). false when it cannot be read; problem then says why.
    virtual bool open(const std::string& path, int64_t& length, uint32_t& modificationTime,
                      std::string& problem) = 0;
    // Up to count bytes from where the last read ended: how many were read, fewer than count only
    // at the end of the file; negative when reading failed.
    virtual int64_t read(uint8_t* buffer, size_t count) = 0;
    virtual void close() = 0;
};
