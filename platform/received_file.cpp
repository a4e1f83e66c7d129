#include "platform/received_file.h"

#include "platform/regular_file.h"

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
    // No O_TRUNC: an existing entry is emptied only once it is known to be a regular file.
    const int fd = openRegularFile(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    if (ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    descriptor = fd;
    return true;
}

bool ReceivedFile::write(const uint8_t* data, size_t count) {
    return descriptor >= 0 && writeAll(descriptor, data, count);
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
