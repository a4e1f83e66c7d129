#pragma once

#include <cstdint>
#include <string>

// Which device a port index stands for: COM1-COM4 /dev/ttyS0-3, COM5-COM8 /dev/ttyUSB0-3,
// COM9-COM12 /dev/ttyACM0-3, unless the command line mapped the port elsewhere.

// The device path of port index 0 to 11; empty for any other index.
std::string serialDevicePath(int16_t port);

// Reads "COMn=PATH" (n 1 to 12, letters in any case, PATH not empty) into COMn's index and PATH.
// PATH may also name a network port (network_address.h); the service tells the two apart when it
// opens the port. False, changing nothing, for any other text.
bool parsePortPath(const char* text, int16_t& port, std::string& path);

// Maps the port index (0 to 11) to path for the rest of the run; other indexes are ignored.
void mapPortPath(int16_t port, const std::string& path);

// Takes "/COMn=PATH" and maps COMn to PATH (parsePortPath, mapPortPath). False, changing nothing,
// for any other argument.
bool parsePortPathOption(const char* argument);

// True when path names a pseudo-terminal's slave itself (/dev/pts/N), not through a symbolic
// link. Once such a terminal has gone its number is soon given to another session, so the path
// never leads to the same device again; a link may be pointed at a device anew. Also true once
// the terminal has gone and the name is left dangling.
bool namesPseudoTerminalDirectly(const std::string& path);

// Back to the default paths for every port.
void clearPortPathOptions();
