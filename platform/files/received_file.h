#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file that arrives over the serial line, written as raw bytes in the current directory,
// through a buffer of its own (a block at a time would cost a system call per block).
// Its name comes from the other end of the line, so it is checked here, where the file is made:
// a plain name without any directory part, never a symbolic link, never anything but a regular
// file, and no directories are ever created.
class ReceivedFile {
public:
    ReceivedFile() = default;
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;
    ~ReceivedFile() { close(); }

    // Not empty, not "." or "..", no '/', no control character.
    static bool isAcceptableName(const std::string& name);

    // Creates the file, or empties an existing regular file of that name. Refuses an unacceptable
    // name, a symbolic link, and an existing entry that is not a regular file.
    bool create(const std::string& name);
    bool isOpen() const { return descriptor_ >= 0; }
    // Takes all of the bytes, or gives false once they cannot all be written.
    bool write(const uint8_t* data, size_t count);
    // The date and time that secondsSince1970 stands for, as local calendar date and time.
    bool setModificationTime(uint32_t secondsSince1970);
    // false when what was still buffered could not be written.
    bool close();

private:
    static constexpr size_t bufferSize = 64 * 1024;

    bool flush();

    int descriptor_ = -1;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t buffered_ = 0;
};
