#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file read to be sent over the serial line. Only a regular file is opened, so that a name the
// operator typed can neither hang the program (a FIFO without a writer) nor read a device.
class SentFile {
public:
    SentFile() = default;
    SentFile(const SentFile&) = delete;
    SentFile& operator=(const SentFile&) = delete;
    ~SentFile() { close(); }

    // Empty when path is open for reading; otherwise why not, for the operator to read
    // ("is a directory", the system's text for the error).
    std::string open(const std::string& path);
    int64_t length() const { return length_; }
    // Seconds since 1970; 0 when the file is dated before then.
    uint32_t modificationTime() const { return modificationTime_; }
    // Up to count bytes: how many, 0 at the end of the file, negative when reading failed.
    int64_t read(uint8_t* buffer, size_t count);
    void close();

private:
    int descriptor_ = -1;
    int64_t length_ = 0;
    uint32_t modificationTime_ = 0;
};
