#pragma once

#include <cstddef>
#include <string>

// The user's own configuration files (the profiles), read whole as plain text.

// A configuration file as read: its text, or that it is not there, or why it cannot be read.
struct ConfigFileText {
    enum class Outcome { read, missing, failed };
    Outcome outcome = Outcome::missing;
    std::string text;
    // With Outcome::failed: the system's reason, or that the file is not regular or too long.
    std::string reason;
};

// Reads the regular file at path, of at most limit bytes. Anything but a regular file is refused
// without being read from, so a FIFO or a device named by mistake cannot hang the program.
ConfigFileText readConfigFile(const std::string& path, std::size_t limit);
