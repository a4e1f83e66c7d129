/*
 * Converts the settings record to and from its fixed 26 bytes and saves the running configuration.
 * encode and readSettingsRecord share the offsets below, so a change to the layout has to be made
 * in both. saveSettings gathers the record from the live port and screen state, writes it, and
 * only then tells the operator how it went.
 */
#include "app/settings_file.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/files/text_file.h"
#include "platform/time/pause.h"
#include "serial/line_control.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/popup_window.h"

namespace {

constexpr std::size_t screenOffset = PortSettings::encodedSize;
constexpr std::size_t colourOffset = screenOffset + sizeof(ScreenInfo);
// Stops the build if a changed PortSettings or ScreenInfo size no longer leaves exactly two bytes
// for colourMode.
static_assert(colourOffset + 2 == SettingsRecord::encodedSize);

} // namespace

std::array<uint8_t, SettingsRecord::encodedSize> SettingsRecord::encode() const {
    std::array<uint8_t, encodedSize> bytes{};
    const auto portBytes = port.encode();
    std::memcpy(bytes.data(), portBytes.data(), portBytes.size());
    // ScreenInfo is copied as it lies in memory, so its member order and sizes are part of the
    // file format.
    std::memcpy(bytes.data() + screenOffset, &screen, sizeof(ScreenInfo));
    bytes[colourOffset] = static_cast<uint8_t>(colourMode & 0xFF);
    bytes[colourOffset + 1] = static_cast<uint8_t>((colourMode >> 8) & 0xFF);
    return bytes;
}

bool SettingsRecord::holdsKnownPortAndRate() const {
    const int32_t baud = port.baud;
    const bool standardRate = std::find(std::begin(standardBaudRates), std::end(standardBaudRates),
                                        baud) != std::end(standardBaudRates);
    return PortTable::holds(port.port) && (standardRate || isOfferedBaudRate(baud));
}

SettingsRecord readSettingsRecord(std::istream& in) {
    // Start from the defaults' own bytes, so that whatever the file holds overlays them.
    auto bytes = SettingsRecord().encode();
    // The number of bytes read is not checked, because a short read is allowed and leaves the
    // defaults in the tail.
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    SettingsRecord record;
    record.port = PortSettings::decode(bytes.data());
    std::memcpy(&record.screen, bytes.data() + screenOffset, sizeof(ScreenInfo));
    // Low byte first, as encode writes it. The cast restores the sign: bytes FE FF give 0xFFFE,
    // which is -2.
    record.colourMode = static_cast<int16_t>(bytes[colourOffset] | (bytes[colourOffset + 1] << 8));
    return record;
}

namespace {

// The whole record written and the file closed; false when any of it failed.
bool writeSettingsFile(const SettingsRecord& record) {
    TextOutputFile file;
    if (!file.open(settingsPath.text(), TextOutputFile::Mode::replace)) {
        return false;
    }
    const auto bytes = record.encode();
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const bool written = file.good();
    // close stands first so that it runs even after a failed write; the result of the writing was
    // taken before it.
    return file.close() && written;
}

} // namespace

void saveSettings() {
    // The defaults in memory follow the port even when the write below fails.
    savedPortSettings = terminal.port.settings();
    SettingsRecord record;
    record.port = savedPortSettings;
    record.screen = screenInfo;
    record.colourMode = colourMode;
    // Written and closed before the notice, so that the file is whole while it shows.
    const bool saved = writeSettingsFile(record);

    leaveDataScreen();
    PopupWindow notice;
    openMessageWindow(notice, "Saving Configuration");
    // The pause blocks, so the notice has to be brought to the screen before it starts.
    console().present(true);
    pauseMilliseconds(1000);
    notice.close();
    // Reported after the notice is closed, and kept up until a key is pressed so that it is not
    // missed.
    if (!saved) {
        PopupWindow error;
        openMessageWindow(error, "ERROR:  Unable to save configuration");
        error.drawFooter("Press a key to continue");
        readAnswerKey();
        error.close();
    }
    returnToDataScreen();
}
