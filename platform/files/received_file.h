#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/regular_file.h"

// A file that arrives over the serial line, written as raw bytes in the current directory,
// through a buffer of its own (a block at a time would cost a system call per block).
// Its name comes from the other end of the line, so it is checked here, where the file is made:
// a plain name without any directory part, never a symbolic link, never anything but a regular
// file, and no directories are ever created.
//
// The bytes go to a new file under a temporary name beside it, which takes the announced name
// only when it is closed. So an entry already under that name is replaced, never written
// through: a hard link planted there leaves the file it points to as it was.
class ReceivedFile {
public:
    ReceivedFile() = default;
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;
    ~ReceivedFile() { close(); }

    // Not empty, not "." or "..", no '/', no control character.
    static bool isAcceptableName(const std::string& name);

    // Starts the file. Refuses an unacceptable name, an existing entry that is not a regular file
    // (a symbolic link among them), and one that is any of keepOut (the program's own files).
    bool create(const std::string& name, const std::vector<FileIdentity>& keepOut = {});
    bool isOpen() const { return descriptor_ >= 0; }
    // Takes all of the bytes, or gives false once they cannot all be written.
    bool write(const uint8_t* data, size_t count);
    // The date and time that secondsSince1970 stands for, as local calendar date and time.
    bool setModificationTime(uint32_t secondsSince1970);
    // Writes what is buffered and gives the file its name, also after a failed write (what was
    // received stays); false when either failed.
    bool close();

private:
    static constexpr size_t bufferSize = 64 * 1024;

    bool flush();

    int descriptor_ = -1;
    std::string name_;
    std::string temporaryName_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t buffered_ = 0;
};
