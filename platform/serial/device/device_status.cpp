/*
 * Classifies a device path with stat, lstat and access alone, never opening it. Existence is
 * settled first, then the link target, the file type and last the permissions, so a regular file
 * is reported as the wrong kind whatever its permissions are.
 */
#include "platform/serial/device/device_status.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string linkTarget(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
        return {};
    }
    // realpath allocates its result with malloc, so free has to be the deleter.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved != nullptr ? std::string(resolved.get()) : std::string();
}

} // namespace

SerialDeviceStatus serialDeviceStatus(const std::string& path) {
    using State = SerialDeviceStatus::State;
    SerialDeviceStatus status;
    struct stat device {};
    if (::stat(path.c_str(), &device) != 0) {
        status.error = errno;
        status.state =
            status.error == ENOENT || status.error == ENOTDIR ? State::missing : State::unreadable;
        return status;
    }
    status.target = linkTarget(path);
    if (!S_ISCHR(device.st_mode)) {
        status.state = State::notCharacterDevice;
        return status;
    }
    // access judges by the real user and group IDs, not the effective ones.
    if (::access(path.c_str(), R_OK | W_OK) == 0) {
        status.state = State::usable;
    } else {
        status.error = errno;
        status.state = status.error == EACCES ? State::denied : State::refused;
    }
    return status;
}
