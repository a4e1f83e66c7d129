/*
 * Builds the adapter list in two steps: each entry of the link folder is resolved to its device,
 * then the device's sysfs folder is climbed until the USB device with its text attributes is
 * found. What cannot be read becomes an empty string instead of an error, so one broken entry does
 * not keep the others off the list. Nothing is kept between calls.
 */
#include "platform/serial/device/serial_adapters.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How far above the port's sysfs folder the USB device may be (port, interface, device).
constexpr int usbDeviceLevels = 4;
// An attribute is one short line; more is not one.
constexpr std::size_t attributeLimit = 256;

// realpath fails when a part of the path does not exist, so a dangling link gives an empty string.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0: the whole path is the name.
std::string baseName(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// /sys/devices gives /sys, and /sys gives an empty string, which ends the climb in
// readUsbAttributes.
std::string parentOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

bool isRegular(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// One line of a sysfs attribute, without its newline; characters a terminal would take as
// controls become '?'.
std::string readAttribute(const std::string& path) {
    if (!isRegular(path)) {
        return {};
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    char buffer[attributeLimit];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    std::string text(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
    text = text.substr(0, text.find('\n'));
    // Trimmed before the control characters are replaced, or a trailing carriage return would end
    // up as '?'.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.pop_back();
    }
    for (char& c : text) {
        // As a signed char a byte from 0x80 up would be negative and count as a control; unsigned,
        // UTF-8 text stays whole.
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// Maker, model and serial number of the USB device the tty hangs from: the first folder above
// the port's that has a vendor code.
void readUsbAttributes(const std::string& sysfsRoot, SerialAdapter& adapter) {
    const std::string root = resolved(sysfsRoot);
    std::string folder = resolved(sysfsRoot + "/class/tty/" + baseName(adapter.device) + "/device");
    // The climb stays below root; the slash added to it keeps a sibling such as /sysother from
    // matching /sys.
    for (int level = 0; level < usbDeviceLevels && !folder.empty() && !root.empty() &&
                        folder.rfind(root + "/", 0) == 0;
         ++level, folder = parentOf(folder)) {
        if (isRegular(folder + "/idVendor")) {
            adapter.maker = readAttribute(folder + "/manufacturer");
            adapter.model = readAttribute(folder + "/product");
            adapter.serialNumber = readAttribute(folder + "/serial");
            return;
        }
    }
}

} // namespace

std::vector<SerialAdapter> listSerialAdapters(const std::string& byIdFolder,
                                              const std::string& sysfsRoot) {
    std::vector<SerialAdapter> adapters;
    DIR* folder = opendir(byIdFolder.c_str());
    if (folder == nullptr) {
        return adapters;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        SerialAdapter adapter;
        adapter.link = byIdFolder + "/" + name;
        adapter.device = resolved(adapter.link);
        // A dangling link stays in the list with only its link filled in.
        if (!adapter.device.empty()) {
            readUsbAttributes(sysfsRoot, adapter);
        }
        adapters.push_back(std::move(adapter));
    }
    closedir(folder);
    // readdir gives the entries in no set order.
    std::sort(adapters.begin(), adapters.end(),
              [](const SerialAdapter& a, const SerialAdapter& b) { return a.link < b.link; });
    return adapters;
}

std::string devicePathBehind(const std::string& path) {
    return resolved(path);
}
