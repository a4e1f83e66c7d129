/*
 * Reads a whole file into memory through one descriptor, checking its type before the first read.
 * Later exits close that descriptor, and a failure drops the text gathered so far, so the caller
 * gets all of it or none.
 */
#include "platform/files/config_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ConfigFileText failure(std::string reason) {
    ConfigFileText file;
    file.outcome = ConfigFileText::Outcome::failed;
    file.reason = std::move(reason);
    return file;
}

} // namespace

ConfigFileText readConfigFile(const std::string& path, std::size_t limit) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check is
    // reached.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? ConfigFileText{} : failure(std::strerror(errno));
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return failure("not a regular file");
    }
    ConfigFileText file;
    file.outcome = ConfigFileText::Outcome::read;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            // Saved first, because close may change errno.
            const int error = errno;
            ::close(fd);
            return failure(std::strerror(error));
        }
        if (count == 0) {
            break;
        }
        // With a limit of 5000, 4096 bytes and then 904 fit; 905 would fail.
        if (file.text.size() + static_cast<std::size_t>(count) > limit) {
            ::close(fd);
            return failure("longer than " + std::to_string(limit) + " bytes");
        }
        file.text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return file;
}
