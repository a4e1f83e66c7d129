#include "platform/files/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/regular_file.h"

namespace {

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;
constexpr char endOfFileMark = 26;

// Blocking again, now that the open can no longer hang on a FIFO.
void makeBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalIgnoringAsciiCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (asciiUpper(*a) != asciiUpper(*b)) {
            return false;
        }
    }
    return *a == *b;
}

// The path of an entry of the same directory whose name differs from the last component only in
// ASCII letter case and that is a regular file; of several, the first in byte order, so the choice
// does not depend on the directory's order. Empty when there is none.
std::string caseInsensitiveMatch(const char* path) {
    const char* slash = strrchr(path, '/');
    const std::string directory =
        slash == nullptr ? std::string(".") : std::string(path, slash == path ? 1 : slash - path);
    const char* name = slash == nullptr ? path : slash + 1;
    if (*name == '\0') {
        return {};
    }
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return {};
    }
    const std::string prefix =
        slash == nullptr ? std::string() : std::string(path, static_cast<size_t>(slash - path) + 1);
    std::string best;
    while (const dirent* entry = readdir(listing)) {
        if (equalIgnoringAsciiCase(entry->d_name, name) &&
            (best.empty() || strcmp(entry->d_name, best.c_str()) < 0) &&
            isRegularFile((prefix + entry->d_name).c_str())) {
            best = entry->d_name;
        }
    }
    closedir(listing);
    return best.empty() ? best : prefix + best;
}

// A descriptor open for reading on a regular file, or -1. Anything else (directory, device,
// FIFO, socket) is refused before it is opened, and checked again after, so opening it neither
// hangs nor touches a device.
int openRegularForReading(const char* path) {
    if (!isRegularFile(path)) {
        return -1;
    }
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd >= 0) {
        makeBlocking(fd);
    }
    return fd;
}

bool exists(const char* path) {
    struct stat status {};
    return lstat(path, &status) == 0;
}

} // namespace

TextFileBuffer::~TextFileBuffer() {
    close();
}

void TextFileBuffer::attach(int newFd, bool forWriting) {
    close();
    fd_ = newFd;
    writing_ = forWriting;
    endOfData_ = false;
    setg(buffer_, buffer_, buffer_);
    if (writing_) {
        setp(buffer_, buffer_ + bufferSize);
    } else {
        setp(nullptr, nullptr);
    }
}

bool TextFileBuffer::close() {
    if (fd_ < 0) {
        return true;
    }
    bool ok = !writing_ || (flushPending() && fsync(fd_) == 0);
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    return ok;
}

TextFileBuffer::int_type TextFileBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    if (fd_ < 0 || writing_ || endOfData_) {
        return traits_type::eof();
    }
    // Compacted in place: the bytes kept are never more than the bytes read.
    while (true) {
        const ssize_t got = ::read(fd_, buffer_, bufferSize);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return traits_type::eof();
        }
        char* kept = buffer_;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer_[i];
            if (c == endOfFileMark) {
                endOfData_ = true;
                break;
            }
            if (c != carriageReturn) {
                *kept++ = c;
            }
        }
        if (kept != buffer_) {
            setg(buffer_, buffer_, kept);
            return traits_type::to_int_type(*gptr());
        }
        if (endOfData_) {
            setg(buffer_, buffer_, buffer_);
            return traits_type::eof();
        }
    }
}

TextFileBuffer::int_type TextFileBuffer::overflow(int_type c) {
    if (fd_ < 0 || !writing_ || !flushPending()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int TextFileBuffer::sync() {
    if (fd_ < 0 || !writing_) {
        return 0;
    }
    return flushPending() ? 0 : -1;
}

bool TextFileBuffer::flushPending() {
    char translated[2 * bufferSize];
    size_t size = 0;
    for (const char* p = pbase(); p < pptr(); ++p) {
        if (*p == lineFeed) {
            translated[size++] = carriageReturn;
        }
        translated[size++] = *p;
    }
    setp(buffer_, buffer_ + bufferSize);
    return writeAll(fd_, translated, size);
}

TextFileBuffer::pos_type TextFileBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                 std::ios_base::openmode which) {
    if (direction != std::ios_base::beg) {
        return pos_type(off_type(-1));
    }
    return seekpos(pos_type(offset), which);
}

TextFileBuffer::pos_type TextFileBuffer::seekpos(pos_type position, std::ios_base::openmode) {
    if (fd_ < 0 || writing_ || position != pos_type(0) || lseek(fd_, 0, SEEK_SET) != 0) {
        return pos_type(off_type(-1));
    }
    endOfData_ = false;
    setg(buffer_, buffer_, buffer_);
    return pos_type(0);
}

TextInputFile::TextInputFile() : std::istream(nullptr) {
    rdbuf(&file_);
}

TextInputFile::~TextInputFile() = default;

bool TextInputFile::open(const char* path, bool caseInsensitiveFallback) {
    close();
    int fd = path == nullptr ? -1 : openRegularForReading(path);
    if (fd < 0 && caseInsensitiveFallback && path != nullptr && !exists(path)) {
        const std::string match = caseInsensitiveMatch(path);
        if (!match.empty()) {
            fd = openRegularForReading(match.c_str());
        }
    }
    if (fd < 0) {
        setstate(std::ios_base::failbit);
        return false;
    }
    file_.attach(fd, false);
    clear();
    return true;
}

void TextInputFile::close() {
    file_.close();
}

bool TextInputFile::rewind() {
    if (!file_.isOpen() || file_.pubseekpos(0, std::ios_base::in) != std::streampos(0)) {
        return false;
    }
    clear();
    return true;
}

TextOutputFile::TextOutputFile() : std::ostream(nullptr) {
    rdbuf(&file_);
}

TextOutputFile::~TextOutputFile() {
    close();
}

// A new file beside the regular file that path leads to, with that file's permissions; -1 when
// there is none to make: path leads to something else or to nothing through a link, or the
// folder takes no new file.
int TextOutputFile::openReplacement(const char* path) {
    std::string target = path;
    struct stat entry {};
    if (lstat(path, &entry) == 0 && S_ISLNK(entry.st_mode)) {
        char* resolved = realpath(path, nullptr);
        if (resolved == nullptr) {
            return -1;
        }
        target = resolved;
        free(resolved);
    }
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        return -1;
    }
    std::string replacement;
    const int fd = createFileBeside(target, replacement, exists ? 0600 : 0666);
    if (fd < 0) {
        return -1;
    }
    if (exists && fchmod(fd, old.st_mode & 07777) != 0) {
        ::close(fd);
        unlink(replacement.c_str());
        return -1;
    }
    replacementPath_ = replacement;
    replacedPath_ = target;
    return fd;
}

bool TextOutputFile::open(const char* path, Mode mode) {
    close();
    int fd = path != nullptr && mode == Mode::replace ? openReplacement(path) : -1;
    const bool inPlace = fd < 0;
    // Only a regular file (a link to one is followed): a FIFO, device or directory is refused,
    // and an existing file is emptied only once it is known to be one.
    if (inPlace && path != nullptr) {
        fd = openRegularFile(path, O_WRONLY | O_CREAT | (mode == Mode::append ? O_APPEND : 0));
    }
    if (fd >= 0 && inPlace && mode != Mode::append && ftruncate(fd, 0) != 0) {
        ::close(fd);
        setstate(std::ios_base::failbit);
        return false;
    }
    if (fd < 0) {
        setstate(std::ios_base::failbit);
        return false;
    }
    makeBlocking(fd);
    file_.attach(fd, true);
    clear();
    return true;
}

bool TextOutputFile::close() {
    if (!file_.isOpen()) {
        return true;
    }
    // A write that failed earlier left the stream bad; what was written is then not whole.
    bool ok = file_.close() && !bad();
    if (!replacementPath_.empty()) {
        ok = ok && std::rename(replacementPath_.c_str(), replacedPath_.c_str()) == 0;
        if (ok) {
            syncFolderOf(replacedPath_);
        } else {
            unlink(replacementPath_.c_str());
        }
        replacementPath_.clear();
        replacedPath_.clear();
    }
    if (!ok) {
        setstate(std::ios_base::badbit);
    }
    return ok;
}
