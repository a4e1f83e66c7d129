#pragma once

#include <string>
#include <vector>

// The serial adapters the system names by maker, model and serial number (udev's
// /dev/serial/by-id links), with what the kernel's sysfs says of each.

struct SerialAdapter {
    // The link's full path, e.g. /dev/serial/by-id/usb-Maker_Model_1234-if00-port0.
    std::string link;
    // The device it leads to (/dev/ttyUSB0); empty when the link is dangling.
    std::string device;
    // From the USB device above the port; empty where sysfs does not say.
    std::string maker;
    std::string model;
    std::string serialNumber;
};

// The links of byIdFolder, sorted by name, with their attributes read under sysfsRoot. None when
// the folder is not there (no adapter plugged in).
std::vector<SerialAdapter> listSerialAdapters(const std::string& byIdFolder = "/dev/serial/by-id",
                                              const std::string& sysfsRoot = "/sys");

// The device a path stands for, symbolic links followed (/dev/serial/by-id/... gives
// /dev/ttyUSB0); empty when it leads nowhere.
std::string devicePathBehind(const std::string& path);
