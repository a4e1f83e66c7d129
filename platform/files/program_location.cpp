/*
 * Finds where the program can keep its own files, from /proc, the file system and the environment.
 * userConfigPath only builds a string; userConfigDirectory takes that string and has
 * makeDirectories create what is missing. Failure comes back as false or an empty string, and no
 * state is kept between calls.
 */
#include "platform/files/program_location.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files/regular_file.h"

namespace {

// Makes every missing directory of path, like mkdir -p.
bool makeDirectories(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        return S_ISDIR(status.st_mode);
    }
    const std::string::size_type slash = path.find_last_of('/');
    // Parents come first: the recursion climbs until stat finds a directory, then each mkdir runs
    // on the way back down. The test slash > 0 stops it at the root.
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash))) {
        return false;
    }
    // EEXIST covers a directory that another process made after the stat above.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string runningExecutablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink cuts a long path without reporting an error, so a result that fills the buffer
        // may be incomplete and is read again into a doubled one.
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        if (buffer.size() >= 65536) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool fileExists(const std::string& path) {
    return isRegularFile(path.c_str());
}

bool directoryWritable(const std::string& directory) {
    const std::string path = directory.empty() ? "." : directory;
    struct stat status {};
    // Creating an entry needs search permission (X_OK) as well as write permission.
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string userConfigDirectory(const std::string& programName) {
    const std::string directory = userConfigPath(programName);
    return !directory.empty() && makeDirectories(directory) ? directory : std::string();
}

std::string userConfigPath(const std::string& programName) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + "/" + programName;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::string(home) + "/.config/" + programName;
}
