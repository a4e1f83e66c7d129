#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file that arrives over the serial line, written as raw bytes in the current directory.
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
    bool isOpen() const { return descriptor >= 0; }
    // All of the bytes, or false.
    bool write(const uint8_t* data, size_t count);
    // The date and time that secondsSince1970 stands for, as local calendar date and time.
    bool setModificationTime(uint32_t secondsSince1970);
    void close();

private:
    int descriptor = -1;
};
