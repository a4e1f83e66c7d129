/*
 * Opens one regular file at a time and hands out its bytes, with its length and date captured at
 * the moment of opening. The file type is tested by name before the open and again on the
 * descriptor after it, and the members are filled in only once both tests pass. After a failed
 * open the descriptor is -1, so read() answers -1.
 */
#include "platform/files/sent_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string problemOf(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return "is a directory";
    }
    return S_ISREG(status.st_mode) ? std::string() : "is not a regular file";
}

} // namespace

std::string SentFile::open(const std::string& path) {
    close();
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::strerror(errno);
    }
    if (std::string problem = problemOf(status); !problem.empty()) {
        return problem;
    }
    // O_NONBLOCK: should the name have become a FIFO since the check, the open does not hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    // The name may have come to mean another file since stat(), so only the descriptor's own type
    // counts.
    if (fstat(fd, &status) != 0 || !problemOf(status).empty()) {
        std::string problem = problemOf(status);
        ::close(fd);
        return problem.empty() ? "cannot be read" : problem;
    }
    descriptor_ = fd;
    length_ = status.st_size;
    const auto seconds = static_cast<int64_t>(status.st_mtime);
    // A date that does not fit in 32 unsigned bits, before 1970 or past 4294967295, becomes 0
    // instead of wrapping round.
    modificationTime_ = seconds < 0 || seconds > std::numeric_limits<uint32_t>::max()
                            ? 0
                            : static_cast<uint32_t>(seconds);
    return {};
}

int64_t SentFile::read(uint8_t* buffer, size_t count) {
    if (descriptor_ < 0) {
        return -1;
    }
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer, count);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got;
    }
}

void SentFile::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}
