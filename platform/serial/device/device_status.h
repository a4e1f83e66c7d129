#pragma once

#include <string>

// What the system says of a serial device path at this moment, found without opening it: a port
// that is opened raises DTR and RTS, and the instrument at the other end may take that as a call.
struct SerialDeviceStatus {
    enum class State {
        missing,            // no such file, also a link whose target has gone
        unreadable,         // the path itself cannot be looked at; error says why
        notCharacterDevice, // a file of another kind, on which no port can be opened
        usable,             // this user may open it for reading and writing
        denied,             // access refused: the user lacks the device's group
        refused,            // access fails for another reason; error says why
    };
    State state = State::missing;
    int error = 0;
    // Where a symbolic link leads (the /dev/serial/by-id names are links); empty for others.
    std::string target;
};

SerialDeviceStatus serialDeviceStatus(const std::string& path);
