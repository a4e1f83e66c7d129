#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>

#include "platform/terminal/console.h"
#include "serial/port_settings.h"

// The settings file: the port's settings, the screen description and the colour choice, 26 bytes
// in that order (integers little-endian), stored through DOS text-mode framing.
struct SettingsRecord {
    static constexpr std::size_t encodedSize = 26;

    PortSettings port;
    // Only its mode is used at start-up; the default is 80x25 colour.
    ScreenInfo screen{1, 1, 80, 25, 0x07, 0x07, 3, 25, 80, 1, 1};
    int16_t colourMode = 1;

    std::array<uint8_t, encodedSize> encode() const;
    // A port of the port table at one of the standard rates or of the rates this run offers;
    // anything else is a damaged record (or one from a run that offered other rates).
    bool holdsKnownPortAndRate() const;
};

// Reads the record from a settings stream. A short file (empty, or cut by a byte 26) supplies
// what it holds; the fields it does not reach keep the defaults of a start without the file.
SettingsRecord readSettingsRecord(std::istream& in);

// Writes the port's current settings with this run's screen description and colour choice to
// the settings file, shows "Saving Configuration" for one second, and makes those port settings
// the saved defaults. The record goes to a new file that replaces the old one once it is on the
// disk whole, so a crash or a full disk never leaves a file cut short (where the folder takes no
// new file, the file is written in place). When the record could not be written whole (no
// regular file at the path, no room, no right to write there), an error window follows the
// notice.
void saveSettings();
