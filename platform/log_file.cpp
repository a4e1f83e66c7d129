#include "platform/log_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isRegularFile(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// A descriptor for writing, or -1. The file type is checked before the open (nothing but a regular
// file is opened at all) and again on the descriptor, in case the name changed in between.
// O_NONBLOCK keeps even that short window from hanging on a FIFO; it means nothing for a
// regular file.
int openForWriting(const char* path, int flags) {
    const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int openFlags(LogFile::Mode mode) {
    switch (mode) {
    case LogFile::Mode::append:
        return O_CREAT | O_APPEND;
    case LogFile::Mode::overwrite:
        return O_CREAT | O_TRUNC;
    case LogFile::Mode::create:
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
    const int fd = openForWriting(path, 0);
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
    fd = openForWriting(path, openFlags(mode));
    return fd >= 0;
}

bool LogFile::write(const char* data, size_t size) {
    if (fd < 0) {
        return false;
    }
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A regular file takes at least one byte or reports an error; 0 would only repeat forever.
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void LogFile::close() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}
