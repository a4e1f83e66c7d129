/*
 * Wraps the POSIX calls for opening, creating, identifying and writing files. openRegularFile and
 * createFileBeside hand the caller a descriptor to close, while writeAll and fileIdentityOf use
 * one and leave it open. No state is kept between calls; syncFolderOf is meant to follow a rename.
 */
#include "platform/files/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names tried for a file beside another: one taken by any entry is passed over (O_EXCL).
constexpr int temporaryNameTries = 100;

// Index of the last component: 4 for "dir/a.txt", 0 for "a.txt". The part before it keeps its
// slash.
std::string::size_type nameStart(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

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

int createFileBeside(const std::string& path, std::string& temporaryPath, mode_t mode) {
    const std::string::size_type start = nameStart(path);
    // For "dir/a.txt" in process 42 the first name tried is "dir/.a.txt.part42-0". Staying in the
    // same folder lets a later rename replace the target in one step, and the process number keeps
    // concurrent programs apart.
    const std::string stem =
        path.substr(0, start) + "." + path.substr(start) + ".part" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < temporaryNameTries; ++attempt) {
        temporaryPath = stem + std::to_string(attempt);
        const int fd =
            ::open(temporaryPath.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        // Only a taken name is worth another attempt; other errors, such as a missing folder, end
        // the search with -1.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool syncFolderOf(const std::string& path) {
    const std::string::size_type start = nameStart(path);
    // "a.txt" gives "." and "/a.txt" gives "/", so the path opened is never empty.
    const std::string folder = start == 0 ? std::string(".") : path.substr(0, start);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool writeAll(int fd, const void* data, size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        // An interrupted call has written nothing, so next and size still hold for the retry.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // After a partial write, the loop resumes behind the bytes taken: if 600 of 1000 went out,
        // 400 remain.
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::optional<FileIdentity> fileIdentityOf(int fd) {
    struct stat status {};
    // Callers may pass the -1 of a closed file; it yields no identity.
    if (fd < 0 || fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<FileIdentity> fileIdentityAt(const char* path) {
    struct stat status {};
    if (path == nullptr || stat(path, &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}
