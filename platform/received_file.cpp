#include "platform/received_file.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReceivedFile::isAcceptableName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (unsigned char c : name) {
        if (c == '/' || c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

bool ReceivedFile::create(const std::string& name) {
    close();
    if (!isAcceptableName(name)) {
        return false;
    }
    // No O_TRUNC: an existing entry is emptied only once it is known to be a regular file, and
    // O_NONBLOCK keeps a FIFO planted under that name from holding up the open.
    int fd = ::open(name.c_str(),
                    O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    descriptor = fd;
    return true;
}

bool ReceivedFile::write(const uint8_t* data, size_t count) {
    if (descriptor < 0) {
        return false;
    }
    while (count > 0) {
        ssize_t written = ::write(descriptor, data, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool ReceivedFile::setModificationTime(uint32_t secondsSince1970) {
    if (descriptor < 0) {
        return false;
    }
    // The number counts seconds of the sender's calendar without any time zone: break it down
    // as it stands and read the result as this machine's local date and time.
    time_t asCounted = static_cast<time_t>(secondsSince1970);
    struct tm calendar {};
    if (gmtime_r(&asCounted, &calendar) == nullptr) {
        return false;
    }
    calendar.tm_isdst = -1;
    time_t local = mktime(&calendar);
    if (local == static_cast<time_t>(-1)) {
        return false;
    }
    struct timespec times[2] = {{0, UTIME_OMIT}, {local, 0}};
    return futimens(descriptor, times) == 0;
}

void ReceivedFile::close() {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}
