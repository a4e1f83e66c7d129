/*
 * Turns a port index into a device path, looking in a table of overrides before falling back on
 * built-in names. An option argument is parsed completely before the table is touched, so a
 * refused one leaves the mappings as they were. The table is shared by all callers and has no
 * lock.
 */
#include "platform/serial/serial_device_paths.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Indexed by port; an empty string means no override, so mapping a port to an empty path brings
// its default back.
std::array<std::string, 12> overrides;

// "COM" in any case followed by 1 to 12 and "="; the number is returned, 0 when it is not.
int portNumberOfOption(const char* text) {
    for (char letter : {'C', 'O', 'M'}) {
        // A text shorter than three letters fails at its terminator, so nothing beyond it is read.
        if (std::toupper(static_cast<unsigned char>(*text++)) != letter) {
            return 0;
        }
    }
    int number = 0;
    int digits = 0;
    // Stopping after two digits makes "COM123=" fail, as '3' stands where '=' must; "COM07=" fails
    // below as a two-digit number under 10.
    while (std::isdigit(static_cast<unsigned char>(*text)) && digits < 2) {
        number = number * 10 + (*text++ - '0');
        ++digits;
    }
    if (digits == 0 || *text != '=' || (digits == 2 && number < 10)) {
        return 0;
    }
    return number >= 1 && number <= 12 ? number : 0;
}

} // namespace

std::string serialDevicePath(int16_t port) {
    if (port < 0 || port >= static_cast<int16_t>(overrides.size())) {
        return {};
    }
    if (!overrides[port].empty()) {
        return overrides[port];
    }
    static const char* const families[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"};
    // Four ports share a family: index 6 (COM7) gives family 1 and unit 2, "/dev/ttyUSB2".
    return families[port / 4] + std::to_string(port % 4);
}

bool parsePortPath(const char* text, int16_t& port, std::string& path) {
    const int number = text != nullptr ? portNumberOfOption(text) : 0;
    if (number == 0) {
        return false;
    }
    // A nonzero number means '=' was found, so strchr cannot return null here.
    const char* name = std::strchr(text, '=') + 1;
    if (*name == '\0') {
        return false;
    }
    port = static_cast<int16_t>(number - 1);
    path = name;
    return true;
}

void mapPortPath(int16_t port, const std::string& path) {
    if (port >= 0 && port < static_cast<int16_t>(overrides.size())) {
        overrides[port] = path;
    }
}

bool parsePortPathOption(const char* argument) {
    int16_t port = 0;
    std::string path;
    if (argument == nullptr || argument[0] != '/' || !parsePortPath(argument + 1, port, path)) {
        return false;
    }
    mapPortPath(port, path);
    return true;
}

bool namesPseudoTerminalDirectly(const std::string& path) {
    struct stat entry {};
    if (lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        return false;
    }
    const std::string::size_type slash = path.rfind('/');
    // Only the folder is resolved, because realpath fails on a name that no longer exists. Keeping
    // the slash makes the folder of "/x" be "/" and not an empty string.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char resolved[PATH_MAX];
    return realpath(folder.c_str(), resolved) != nullptr && std::strcmp(resolved, "/dev/pts") == 0;
}

void clearPortPathOptions() {
    overrides.fill({});
}
