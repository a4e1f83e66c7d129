/*
 * Collects incoming blocks in a buffer, writes them to a temporary file and renames that file when
 * it is closed. create checks the name and sets up the descriptor, write and flush move the bytes,
 * and close finishes the job. A descriptor_ of -1 means no file is in progress.
 * setModificationTime belongs between the last write and close.
 */
#include "platform/files/received_file.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/regular_file.h"

bool ReceivedFile::isAcceptableName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // Unsigned, so that bytes above 0x7F, as in UTF-8 names, do not turn negative and fail the
    // test against 0x20.
    for (unsigned char c : name) {
        if (c == '/' || c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

namespace {

bool isKeptOut(const struct stat& entry, const std::vector<FileIdentity>& keepOut) {
    for (const FileIdentity& own : keepOut) {
        if (own.device == entry.st_dev && own.inode == entry.st_ino) {
            return true;
        }
    }
    return false;
}

} // namespace

bool ReceivedFile::create(const std::string& name, const std::vector<FileIdentity>& keepOut) {
    close();
    if (!isAcceptableName(name)) {
        return false;
    }
    struct stat entry {};
    // lstat looks at the entry itself, so a symbolic link fails S_ISREG even when it leads to a
    // regular file.
    if (lstat(name.c_str(), &entry) == 0 &&
        (!S_ISREG(entry.st_mode) || isKeptOut(entry, keepOut))) {
        return false;
    }
    descriptor_ = createFileBeside(name, temporaryName_);
    if (descriptor_ < 0) {
        return false;
    }
    name_ = name;
    buffered_ = 0;
    if (!buffer_) {
        buffer_ = std::make_unique<uint8_t[]>(bufferSize);
    }
    return true;
}

bool ReceivedFile::write(const uint8_t* data, size_t count) {
    // A block that does not fit sends out the held bytes first: with 65000 held, 1000 more would
    // pass 65536.
    if (descriptor_ < 0 || (buffered_ + count > bufferSize && !flush())) {
        return false;
    }
    // Nothing is buffered at this point, because a count this large has forced out whatever was
    // held; writing directly therefore keeps the bytes in order.
    if (count >= bufferSize) {
        return writeAll(descriptor_, data, count);
    }
    std::memcpy(buffer_.get() + buffered_, data, count);
    buffered_ += count;
    return true;
}

bool ReceivedFile::flush() {
    const size_t count = buffered_;
    // Cleared before the write, so bytes that failed to go out are not sent again by a later
    // flush.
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
    // A negative value lets mktime work out whether daylight saving time applies on that date.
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
    bool done = flush();
    ::close(descriptor_);
    descriptor_ = -1;
    // The rename stands left of && so that it runs even when the flush failed.
    done = std::rename(temporaryName_.c_str(), name_.c_str()) == 0 && done;
    return done;
}
