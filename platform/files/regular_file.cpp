/*
 * Opens, identifies and writes files at the descriptor level for the log and received files. A
 * path check alone can be outdated by the time of the open, so openRegularFile asks the descriptor
 * again.
 */
#include "platform/files/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isRegularFile(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

int openRegularFile(const char* path, int flags) {
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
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

bool writeAll(int fd, const void* data, size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        // A signal arrived before anything was written, so the same range is tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // If 600 of 1000 bytes were taken, the next round starts at byte 600 with 400 left.
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::optional<FileIdentity> fileIdentityOf(int fd) {
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

// Does not check the type: a directory or device has an identity here as well.
std::optional<FileIdentity> fileIdentityAt(const char* path) {
    struct stat status {};
    if (path == nullptr || stat(path, &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}
