/*
 * Paints the keys and state fields on the last screen row, reading the shared terminal state and
 * colour scheme. The port, hex, script and log fields each open a one-row window at fixed columns
 * and write into it, while the send field places ready-made cells without a window. The start-up
 * drawing lays down the legend first, since the fields overwrite parts of it, and ends by
 * switching to the data screen.
 */
#include "ui/status_bar.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal/console.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"

namespace {

constexpr int blink = 128;

// The window of one field on the status row, in screen columns.
void fieldWindow(int firstColumn, int lastColumn) {
    // Top and bottom are the same row, so text that runs past lastColumn has no second line to go
    // to.
    console().window(firstColumn, screenRows, lastColumn, screenRows);
    console().textBackground(colourScheme.statusBack);
}

void drawLegend() {
    enum Role { key, word, state };
    struct Piece {
        Role role;
        const char* text;
    };
    // The widths here fix the columns used by the fields below: "Script" starts at 10, "Log" at
    // 20, "ASCII" at 27, the blanks after F5 fill 36 to 54, and END starts at 63. Changing the
    // length of a piece means moving every field after it.
    static constexpr Piece legend[] = {
        {key, " F1"},
        {word, "-? "},
        {key, "F2"},
        {word, "-Script "},
        {key, "F3"},
        {word, "-Log "},
        {key, "F4"},
        {word, "-"},
        {state, "ASCII "},
        {key, "F5"},
        {word, "-                   "},
        {key, "F6"},
        {word, "-Save "},
        {key, "END"},
        {word, "-BRK "},
        {key, "AltX"},
        {word, "-Exit"},
    };
    Console& screen = console();
    for (const Piece& piece : legend) {
        const int16_t colour = piece.role == key    ? colourScheme.statusKeyText
                               : piece.role == word ? colourScheme.statusText
                                                    : colourScheme.statusStateText;
        screen.textColor(colour);
        screen.putText(piece.text);
    }
}

} // namespace

void drawStatusBar() {
    Console& screen = console();
    screen.textBackground(colourScheme.statusBack);
    screen.gotoXY(1, screenRows);
    screen.clearToEndOfRow();
    drawLegend();
    drawPortField(terminal.port.settings());
    drawScriptField();
    // leaveDataScreen is not called here, so the saved cursor is set by hand before the return.
    savedCursorX = 1;
    savedCursorY = 1;
    returnToDataScreen();
    screen.clearWindow();
}

void drawPortField(const PortSettings& settings) {
    // The text fills 18 of the field's 19 columns. A value out of its range (a port number
    // past 12, a rate beyond the six columns) must not reach the last column: the one-row
    // window would scroll away.
    constexpr int fieldLength = 18;
    const int number = settings.port + 1;
    char text[64];
    // A one-digit port gets a leading blank, so both forms take 18 columns: " COM1:" or "COM12:"
    // is 6, the rate 6, and ",N,8,1" 6.
    const int length = std::snprintf(
        text, sizeof text, number >= 10 ? "COM%d:%s,%c,%1d,%1d" : " COM%d:%s,%c,%1d,%1d", number,
        baudText(settings.baud).c_str(), settings.parity, settings.dataBits, settings.stopBits);
    fieldWindow(36, 54);
    console().textColor(colourScheme.statusStateText);
    // snprintf returns the untruncated length, or a negative value on error; the clamp turns these
    // into at most 18 characters or none.
    console().putText(reinterpret_cast<const uint8_t*>(text),
                      static_cast<size_t>(std::clamp(length, 0, fieldLength)));
}

std::string baudText(int32_t baud) {
    constexpr int32_t sixDigits = 999999;
    char text[32];
    if (baud <= sixDigits) {
        std::snprintf(text, sizeof text, "%6ld", static_cast<long>(baud));
    } else if (baud % 1000 == 0) {
        // 1000000 gives " 1000k"; 1843200 is no whole number of thousands and gives " 1.84M"
        // below.
        std::snprintf(text, sizeof text, "%5ldk", static_cast<long>(baud / 1000));
    } else {
        std::snprintf(text, sizeof text, "%5.2fM", baud / 1e6);
    }
    return text;
}

void drawHexField() {
    leaveDataScreen();
    fieldWindow(27, 34);
    console().textColor(colourScheme.statusStateText);
    console().putText(terminal.hexMode ? " HEX " : "ASCII");
    returnToDataScreen();
}

void drawSendField(int percent, const char* what) {
    char progress[16];
    // Three characters of what, three digits, the percent sign and a blank make the eight cells:
    // 100 gives "TXT100% ".
    std::snprintf(progress, sizeof progress, "%.3s%3d%% ", what, std::clamp(percent, 0, 100));
    const bool legend = percent < 0 && terminal.lineMode == 0;
    const char* text = percent >= 0 ? progress : legend ? "END-BRK " : "LINE    ";
    CellBlock cells;
    for (int i = 0; i < 8; ++i) {
        // In the legend the first three cells, "END", take the key colour, as drawLegend gives
        // them.
        const int16_t colour = !legend ? colourScheme.statusStateText
                               : i < 3 ? colourScheme.statusKeyText
                                       : colourScheme.statusText;
        cells.push_back(
            Cell{static_cast<uint8_t>(text[i]), cellAttribute(colour, colourScheme.statusBack)});
    }
    console().restoreRect(63, screenRows, 70, screenRows, cells);
}

void drawScriptField() {
    fieldWindow(10, 17);
    if (terminal.scriptActive) {
        console().textColor(colourScheme.statusStateText + blink);
        console().putText(terminal.waitCharacter != 0 ? " WAIT " : "SCRIPT");
    } else {
        terminal.waitCharacter = 0;
        terminal.lastReceivedChar = 0;
        console().textColor(colourScheme.statusText);
        console().putText("Script");
    }
}

void drawLogField() {
    fieldWindow(20, 25);
    if (terminal.loggingActive) {
        console().textColor(colourScheme.statusStateText + blink);
        console().putText("LOG");
    } else {
        console().textColor(colourScheme.statusText);
        console().putText("Log");
    }
}
