#pragma once

#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/files/regular_file.h"

// DOS text-mode files. Reading drops every byte 13 and ends the data at the first byte 26;
// writing stores every byte 10 as 13, 10. Everything else passes unchanged, so binary records
// can go through too (a 26-byte record with a 10 in it becomes 27 bytes on disk).

// The translating buffer over a file descriptor, for reading or for writing.
class TextFileBuffer : public std::streambuf {
public:
    TextFileBuffer() = default;
    ~TextFileBuffer() override;
    TextFileBuffer(const TextFileBuffer&) = delete;
    TextFileBuffer& operator=(const TextFileBuffer&) = delete;

    // Takes ownership of fd. forWriting selects the direction.
    void attach(int fd, bool forWriting);
    bool isOpen() const { return fd_ >= 0; }
    std::optional<FileIdentity> identity() const { return fileIdentityOf(fd_); }
    // Writes out what is pending (when writing), puts it on the disk and closes the descriptor;
    // 0 when a write, the flush to the disk or the close failed.
    bool close();

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    int sync() override;
    // Only the start of a file being read can be sought (rewinding a script); anything else fails.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    bool flushPending();

    static constexpr int bufferSize = 4096;
    int fd_ = -1;
    bool writing_ = false;
    bool endOfData_ = false; // a byte 26 was met
    char buffer_[bufferSize];
};

// A text file opened for reading. Only regular files open: a directory, device or FIFO fails
// to open (it is never read, so it never blocks).
class TextInputFile : public std::istream {
public:
    TextInputFile();
    ~TextInputFile() override;

    // 1 when the file is open for reading (and the stream state is cleared), 0 otherwise.
    // With caseInsensitiveFallback, a path whose last component does not exist exactly may
    // match an existing file of the same directory that differs only in ASCII letter case
    // (TEST.SCR finds test.scr).
    bool open(const char* path, bool caseInsensitiveFallback = false);
    bool isOpen() const { return file_.isOpen(); }
    // The open file; none while closed.
    std::optional<FileIdentity> identity() const { return file_.identity(); }
    void close();
    // Back to the first byte, stream state cleared; 0 when not open.
    bool rewind();

private:
    TextFileBuffer file_;
};

// A text file created (or emptied) for writing, appended to, or replaced. Only regular files open.
class TextOutputFile : public std::ostream {
public:
    // replace: what is written goes to a new file beside the one path leads to (a link is
    // followed to its target), which close() puts on the disk and renames over the old one; so at
    // any moment the old file is there whole or the new one. Where that folder takes no new file
    // (or the link leads nowhere), the file is written in place, as by truncate.
    enum class Mode { truncate, append, replace };

    TextOutputFile();
    ~TextOutputFile() override;

    bool open(const char* path, Mode mode = Mode::truncate);
    bool isOpen() const { return file_.isOpen(); }
    // Writes out what is pending and closes; 0 when anything failed. A replacement takes the
    // old file's place only when all of it was written; otherwise it goes and the old one stays.
    bool close();

private:
    int openReplacement(const char* path);

    TextFileBuffer file_;
    // While a replacement is open: its own name, and the file it is to replace.
    std::string replacementPath_;
    std::string replacedPath_;
};
