/*
 * Lets the user change the serial line's settings in a popup and applies them when it closes. The
 * loop in serialSetupDialog works on a copy: each pass repaints the five values, highlights the
 * selected one and reads a key, which may step the value, move the selection or end the loop. The
 * field number ties the helpers together, choosing the label, the value text, the step and the
 * row. The port is closed and reopened only after the popup has gone.
 */
#include "ui/setup_dialog.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "serial/line_control.h"
#include "serial/port_settings.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/popup_window.h"
#include "ui/status_bar.h"
#include "util/string.h"

namespace {

enum Field : int { portField, baudField, parityField, dataBitsField, stopBitsField, fieldCount };

constexpr int32_t unlistedBaudCountsAs = 9600;
constexpr char parityLetters[] = "NEOMS";
constexpr int parityCount = 5;
// The name before the first letter's is the one of a letter not in the list.
constexpr const char* parityNames[] = {"", "NONE", "EVEN", "ODD", "MARK", "SPACE"};

// Every line of the field area and every value fills exactly its columns; a value out of its
// range (a rate of a hundred million or more from a settings file) is cut so the rows below keep
// their places.
constexpr int areaWidth = 19;
constexpr int valueWidth = 6;
constexpr int valueColumn = 14;
static_assert(valueColumn - 1 + valueWidth == areaWidth);

// The rate after baud in the offered table, the last going to the first. A rate not in the table
// counts as 9600: it steps to the first offered rate above 9600 (19200 in the standard table).
int32_t nextBaudRate(int32_t baud) {
    const std::span<const int32_t> rates = offeredBaudRates();
    const auto found = std::find(rates.begin(), rates.end(), baud);
    // upper_bound relies on the table being in ascending order; when nothing lies above 9600 it
    // gives end, which the return turns into the first rate.
    const auto next = found != rates.end()
                          ? found + 1
                          : std::upper_bound(rates.begin(), rates.end(), unlistedBaudCountsAs);
    return next == rates.end() ? rates.front() : *next;
}

// -1 for a letter not in the list; NUL is not a letter.
int parityPosition(char parity) {
    if (parity == '\0') {
        return -1;
    }
    const char letter[] = {parity, '\0'};
    return String(parityLetters).indexOf(letter);
}

// port counts from 0, the name from 1: port 0 gives "  COM1" and port 11 " COM12", right-aligned
// because the last six characters of the padded text are taken.
String portValue(int16_t port) {
    return (String("     COM") + String(port + 1, 1, 10, ' ')).right(valueWidth);
}

void writeCut(const char* text, int width) {
    char shown[64];
    std::snprintf(shown, sizeof shown, "%-*.*s", width, width, text);
    console().putText(shown);
}

void writeValue(const PortSettings& settings, int field) {
    char text[32];
    switch (field) {
    case portField:
        std::snprintf(text, sizeof text, "%s", portValue(settings.port).text());
        break;
    case baudField:
        std::snprintf(text, sizeof text, "%s", baudText(settings.baud).c_str());
        break;
    case parityField:
        // The + 1 maps an unlisted letter's -1 to the blank name at index 0; E, at position 1,
        // reads index 2, EVEN.
        std::snprintf(text, sizeof text, "%6s", parityNames[parityPosition(settings.parity) + 1]);
        break;
    case dataBitsField:
        std::snprintf(text, sizeof text, "%6d", settings.dataBits);
        break;
    default:
        std::snprintf(text, sizeof text, "%6d", settings.stopBits);
        break;
    }
    writeCut(text, valueWidth);
}

void drawFields(const PopupWindow& popup, const PortSettings& settings) {
    static constexpr const char* labels[] = {"Port         ", "Baud Rate    ", "Parity       ",
                                             "Data Bits    ", "Stop Bits    "};
    Console& screen = console();
    // No cursor moves separate the lines: 13 label columns and 6 value columns fill the window's
    // 19 (screen columns 31 to 49), so each line wraps onto the next row.
    screen.window(popup.left + 2, popup.top + 1, popup.right - 2, popup.bottom - 2);
    screen.textColor(colourScheme.popupText);
    screen.textBackground(colourScheme.popupBack);
    for (int field = portField; field < fieldCount; ++field) {
        screen.putText(labels[field]);
        writeValue(settings, field);
    }
}

void stepValue(PortSettings& settings, int field) {
    switch (field) {
    case portField:
        settings.port = static_cast<int16_t>((settings.port + 1) % portCount);
        break;
    case baudField:
        settings.baud = nextBaudRate(settings.baud);
        break;
    case parityField:
        // S at position 4 wraps to N, and an unlisted letter's -1 also steps to N.
        settings.parity = parityLetters[(parityPosition(settings.parity) + 1) % parityCount];
        break;
    case dataBitsField:
        settings.dataBits =
            static_cast<int16_t>(settings.dataBits + 1 > 8 ? 7 : settings.dataBits + 1);
        break;
    default:
        settings.stopBits =
            static_cast<int16_t>(settings.stopBits + 1 > 2 ? 1 : settings.stopBits + 1);
        break;
    }
}

void drawHints() {
    Console& screen = console();
    // These positions count from the popup's corner, so the hints have to be drawn while the
    // window set by open is still current, before drawFields narrows it. Row 10 is the bottom
    // border, which this hint overwrites.
    screen.gotoXY(4, 10);
    screen.textColor(colourScheme.keyText);
    screen.putText(" <ESC> ");
    screen.textColor(colourScheme.popupText);
    screen.putText("to Accept ");
    screen.gotoXY(2, 8);
    screen.textColor(colourScheme.keyText);
    screen.putText("  <SPACE> ");
    screen.textColor(colourScheme.popupText);
    screen.putText("to Change  ");
    screen.gotoXY(3, 7);
    drawRule(19);
    screen.gotoXY(2, 9);
    screen.textColor(colourScheme.keyText);
    screen.putText("<HOME> ");
    screen.textColor(colourScheme.popupText);
    screen.putText("Saved Defaults");
}

} // namespace

void serialSetupDialog() {
    PortSettings working = terminal.port.settings();
    const PortSettings atOpening = working;
    int selected = baudField;
    leaveDataScreen();

    PopupWindow popup;
    popup.left = 29;
    popup.right = 51;
    popup.top = static_cast<int16_t>(screenRows / 2 - 5);
    popup.bottom = static_cast<int16_t>(popup.top + 10);
    popup.open();
    popup.drawTitle("Serial Port Setup");
    drawHints();

    Console& screen = console();
    Keyboard& keys = keyboard();
    for (bool leaving = false; !leaving;) {
        // Repainting every field in the popup colours also removes the highlight from the field
        // selected before, and sets the window that the next gotoXY counts in.
        drawFields(popup, working);
        screen.gotoXY(valueColumn, selected + 1);
        screen.textColor(colourScheme.fieldText);
        screen.textBackground(colourScheme.fieldBack);
        writeValue(working, selected);
        const int key = keys.readKey();
        if (key == key_codes::enter || key == ' ') {
            stepValue(working, selected);
        }
        if (key == key_codes::extended) {
            switch (keys.readKey()) {
            case key_codes::f5:
                leaving = true;
                break;
            case key_codes::home:
                // Replaces the whole working copy; the port sees the saved values only on leaving.
                working = savedPortSettings;
                break;
            case key_codes::up:
                // Adding fieldCount first keeps the remainder from going negative: from 0, (0 + 5
                // - 1) % 5 gives 4, the last field.
                selected = (selected + fieldCount - 1) % fieldCount;
                break;
            case key_codes::down:
                selected = (selected + 1) % fieldCount;
                break;
            default:
                break;
            }
        } else if (key == key_codes::escape) {
            // Esc keeps the changes, just as F5 does; neither key discards them.
            leaving = true;
        }
    }

    popup.close();
    // The port is closed and reopened only when the line differs from the one at the opening, so
    // looking at the dialog without changing anything leaves it alone.
    if (!working.sameLine(atOpening)) {
        terminal.port.close();
        terminal.port.open(working.port, working.baud, working.parity, working.dataBits,
                           working.stopBits);
    }
    drawPortField(working);
    returnToDataScreen();
}
