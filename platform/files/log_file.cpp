/*
 * Writes a log through one owned descriptor, where a negative number means no open file. Opening
 * closes the previous file first, even when the new open then fails. Without an open file, writing
 * gives false and the size is 0.
 */
#include "platform/files/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/regular_file.h"

namespace {

int openFlags(LogFile::Mode mode) {
    switch (mode) {
    case LogFile::Mode::append:
        return O_CREAT | O_APPEND;
    case LogFile::Mode::overwrite:
        return O_CREAT | O_TRUNC;
    case LogFile::Mode::create:
        // Together these flags fail on a name that already exists, so this mode leaves an old file
        // alone.
        return O_CREAT | O_EXCL;
    }
    return O_CREAT | O_EXCL;
}

} // namespace

LogFile::~LogFile() {
    close();
}

bool LogFile::exists(const char* path) {
    if (path == nullptr || !isRegularFile(path)) {
        return false;
    }
    // No O_CREAT or O_TRUNC here, and a file that cannot be opened for writing counts as absent.
    const int fd = openRegularFile(path, O_WRONLY);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool LogFile::open(const char* path, Mode mode) {
    close();
    if (path == nullptr || *path == '\0') {
        return false;
    }
    // An existing name that is not a regular file is refused here; a missing one is created.
    struct stat status {};
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
        return false;
    }
    fd_ = openRegularFile(path, O_WRONLY | openFlags(mode));
    return fd_ >= 0;
}

bool LogFile::write(const char* data, size_t size) {
    return fd_ >= 0 && writeAll(fd_, data, size);
}

uint64_t LogFile::size() const {
    struct stat status {};
    if (fd_ < 0 || fstat(fd_, &status) != 0 || status.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(status.st_size);
}

void LogFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a repeated close, such as the destructor's, do nothing.
        fd_ = -1;
    }
}
