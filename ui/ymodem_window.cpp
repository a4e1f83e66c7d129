#include "ui/ymodem_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/speaker.h"
#include "platform/time/pause.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/popup_window.h"
#include "ui/typed_names.h"

namespace {

// The window, in screen columns; its rows follow the screen height.
constexpr int16_t windowLeft = 10;
constexpr int16_t windowRight = 70;

// Everything below is in columns and rows of the window. The value fields, the bar and the
// status line all lie in columns 3 to 59.
constexpr int fieldColumn = 3;
constexpr int fieldWidth = 57;
constexpr int labelRow = 2;
constexpr int rulerRow = 3;
constexpr int barRow = 4;
constexpr int statusRow = 5;

constexpr char labelLine[] = "FILE:                 SIZE:             BYTES:           ";
static_assert(sizeof labelLine - 1 == fieldWidth);
constexpr char ruler[] = "0   10   20   30   40   50   60   70   80   90  100";

// The FILE field runs from the blank at column 9 to the blank before "SIZE:" at 25.
constexpr int nameColumn = 9;
constexpr size_t nameWidth = 14;
constexpr int lengthColumn = 31;
constexpr int receivedColumn = 50;
constexpr int64_t largestNineDigits = 999999999;
constexpr int64_t largestEightDigits = 99999999;

constexpr int barCells = 50;
constexpr uint8_t filledCell = 219;
constexpr uint8_t emptyCell = 177;
constexpr int percentColumn = 54;

// The status text with a blank on each side must stay within columns 3 to 59.
constexpr size_t longestStatus = fieldWidth - 2;
constexpr int statusLastColumn = fieldColumn + fieldWidth - 1;

constexpr int toneHz = 1200;
constexpr int toneMs = 100;
constexpr int closingWaitMs = 2000;

// At most longest characters of the text, a name in it in the characters it shows. CR, LF and BS
// would move the cursor off the field (an LF on the last row even scrolls the window), and names
// and messages carry the sender's bytes.
std::string shownText(const char* text, size_t longest) {
    std::string shown = shownName(text);
    shown.resize(std::min(shown.size(), longest));
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return c == '\r' || c == '\n' || c == '\b'; },
        '?');
    return shown;
}

void useFieldColours() {
    console().textBackground(colourScheme.fieldBack);
    console().textColor(colourScheme.fieldText);
}

// Nine columns and a blank. A count too large for nine digits is shown in eight and a unit:
// K, M, G or T of 1024 of the one before, the first that fits (the largest count a file can
// have is 8388607T).
void drawCount(int column, int64_t count) {
    char text[24];
    int64_t value = std::max<int64_t>(count, 0);
    if (value > largestNineDigits) {
        const char* unit = "KMGT";
        value /= 1024;
        while (value > largestEightDigits) {
            value /= 1024;
            ++unit;
        }
        std::snprintf(text, sizeof text, "%8lld%c ", static_cast<long long>(value), *unit);
    } else {
        std::snprintf(text, sizeof text, "%9lld ", static_cast<long long>(value));
    }
    console().gotoXY(column, labelRow);
    console().putText(text);
}

void drawPercentage(int percentage) {
    char text[16];
    std::snprintf(text, sizeof text, " %3d%% ", percentage);
    console().gotoXY(percentColumn, barRow);
    console().putText(text);
}

void drawBar(int filled) {
    Console& screen = console();
    screen.gotoXY(fieldColumn, barRow);
    for (int cell = 0; cell < barCells; ++cell) {
        screen.putChar(cell < filled ? filledCell : emptyCell);
    }
}

// What a sender must not replace: the running log, the settings file and the running script.
std::vector<FileIdentity> programsOwnFiles() {
    std::vector<FileIdentity> own;
    for (const auto& identity : {terminal.logFile.identity(), terminal.scriptInput.identity(),
                                 fileIdentityAt(settingsPath.text())}) {
        if (identity) {
            own.push_back(*identity);
        }
    }
    return own;
}

} // namespace

void openTransferWindow(PopupWindow& popup, const char* title) {
    popup.left = windowLeft;
    popup.right = windowRight;
    popup.top = static_cast<int16_t>(screenRows / 2 - 3);
    popup.bottom = static_cast<int16_t>(screenRows / 2 + 3);
    popup.open();
    popup.drawTitle(title);
    popup.drawFooter("<ESC> to abort");
    console().gotoXY(fieldColumn, rulerRow);
    console().putText(ruler);
}

void closeTransferWindow(PopupWindow& popup, const char* footer) {
    console().textBackground(colourScheme.popupBack);
    console().textColor(colourScheme.popupText);
    popup.drawFooter(footer);
    console().present(true);
    speaker().tone(toneHz, toneMs);
    // The speaker may return before its tone has ended.
    pauseMilliseconds(toneMs);
    pauseMilliseconds(closingWaitMs);
    popup.close();
    returnToDataScreen();
}

void receiveYmodem() {
    leaveDataScreen();
    PopupWindow popup;
    openTransferWindow(popup, "YMODEM Receive");
    terminal.port.receiveYmodem(
        showTransferStatus, showTransferProgress, [] { console().present(true); },
        programsOwnFiles());
    closeTransferWindow(popup, "  END Receive  ");
}

// Both callbacks present the screen as every pass does, at most one frame every few
// milliseconds: a forced frame for every block cost more than the transfer itself. The frame
// they leave behind is forced out once the line has gone quiet (the receive's whenQuiet), so on
// a slow line the window is never behind for longer than that.

void showTransferStatus(const char* text) {
    const std::string shown = shownText(text, longestStatus);
    const int length = static_cast<int>(shown.size());
    Console& screen = console();
    screen.gotoXY(fieldColumn, statusRow);
    useFieldColours();
    screen.putText(std::string(fieldWidth, ' ').c_str());
    // Centred as (59 - L) / 2 for every text of up to 53 characters; a longer one starts at the
    // field's first column, so that it ends at column 59 at the latest.
    screen.gotoXY(std::max(fieldColumn, (statusLastColumn - length) / 2), statusRow);
    screen.putChar(' ');
    screen.putText(shown.c_str());
    screen.putChar(' ');
    screen.present();
}

void showTransferProgress(const TransferProgress& progress) {
    Console& screen = console();
    screen.gotoXY(fieldColumn, labelRow);
    screen.textBackground(colourScheme.popupBack);
    screen.textColor(colourScheme.popupText);
    screen.putText(labelLine);
    useFieldColours();
    if (progress.fileName == nullptr) {
        drawBar(0);
        drawPercentage(0);
        screen.present();
        return;
    }

    screen.gotoXY(nameColumn, labelRow);
    screen.putChar(' ');
    screen.putText(shownText(progress.fileName, nameWidth).c_str());
    screen.putChar(' ');
    drawCount(lengthColumn, progress.fileLength);
    drawCount(receivedColumn, progress.bytesReceived);

    // Without an announced length there is nothing to measure against: 0 % and an empty bar.
    // The clamp keeps a count beyond the length inside the fields (the whole file gives 100.5).
    double p = 0.0;
    if (progress.fileLength > 0) {
        const auto received = static_cast<double>(progress.bytesReceived);
        p = std::clamp(received * 100.0 / static_cast<double>(progress.fileLength) + 0.5, 0.0,
                       100.5);
    }
    drawPercentage(static_cast<int>(p));
    drawBar(static_cast<int>(p / 2.0));
    screen.present();
}
