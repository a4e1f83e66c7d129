#include "platform/files/received_file.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/regular_file.h"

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
    descriptor_ = fd;
    buffered_ = 0;
    if (!buffer_) {
        buffer_ = std::make_unique<uint8_t[]>(bufferSize);
    }
    return true;
}

bool ReceivedFile::write(const uint8_t* data, size_t count) {
    if (descriptor_ < 0 || (buffered_ + count > bufferSize && !flush())) {
        return false;
    }
    if (count >= bufferSize) {
        return writeAll(descriptor_, data, count);
    }
    std::memcpy(buffer_.get() + buffered_, data, count);
    buffered_ += count;
    return true;
}

bool ReceivedFile::flush() {
    const size_t count = buffered_;
    buffered_ = 0;
    return count == 0 || writeAll(descriptor_, buffer_.get(), count);
}

bool ReceivedFile::setModificationTime(uint32_t secondsSince1970) {
    // A write after the date would date the file anew.
    if (descriptor_ < 0 || !flush()) {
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
    return futimens(descriptor_, times) == 0;
}

bool ReceivedFile::close() {
    if (descriptor_ < 0) {
        return true;
    }
    bool written = flush();
    ::close(descriptor_);
    descriptor_ = -1;
    return written;
}
