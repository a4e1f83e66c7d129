#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/files/regular_file.h"

// The log file: raw bytes, written exactly as given (no line-end translation, no user-space
// buffering, so what write() returned for is on its way to the disk).
//
// Only regular files are opened. A directory, FIFO, socket or device is refused before it is
// opened, so a log name can neither hang the program (a FIFO without a reader) nor touch a device.
class LogFile {
public:
    enum class Mode {
        append,    // open for appending, creating the file when it is missing
        overwrite, // open for writing, emptying the file (creating it when it is missing)
        create,    // create a new file; fails when one of that name is already there
    };

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // 1 when a regular file of that name exists and can be opened for writing without being
    // created; the file is not changed.
    static bool exists(const char* path);

    // Closes the file open before, then opens path; 1 on success.
    bool open(const char* path, Mode mode);
    bool isOpen() const { return fd_ >= 0; }
    // The bytes the open file holds; 0 while closed.
    uint64_t size() const;
    // The open file; none while closed.
    std::optional<FileIdentity> identity() const { return fileIdentityOf(fd_); }

    // Writes every byte, going on after partial writes and interrupted calls. A failing write
    // (disk full, file too large, I/O error) gives up at once and returns 0; the file stays open.
    bool write(const char* data, size_t size);

    void close();

private:
    int fd_ = -1;
};
