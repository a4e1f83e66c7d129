/*
 * Shows a popup with a table of key chords, waits for a key and goes back to the data screen. The
 * number of table entries sets the height of the popup and of the text window inside it, so a new
 * entry needs no other change as long as the screen has room for it. leaveDataScreen and
 * returnToDataScreen enclose all the drawing.
 */
#include "ui/extension_help.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "platform/terminal/console.h"
#include "state/screen_model.h"
#include "ui/popup_window.h"
#include "ui/version.h"

namespace {

struct ExtensionKey {
    const char* key;
    const char* description;
};

// The chords as they are pressed, as on the first help page.
constexpr ExtensionKey extensionKeys[] = {
    {"Alt-H", "This screen"},
    {"Alt-D", "Toggle DTR"},
    {"Alt-R", "Toggle RTS"},
    {"Alt-P", "Pulse DTR: 250 ms off"},
    {"Alt-M", "Show modem lines"},
    {"PgUp", "Scrollback view"},
    {"Ctrl-PgUp  Alt-S", "YModem Send"},
    {"Alt-T", "Toggle time stamps"},
    {"Alt-L", "Line mode on/off"},
    {"Alt-E", "Local echo on/off"},
    {"Alt-F", "Send a text file"},
    {"quirno --help", "The long options"},
};

// The length of the longest key text, "Ctrl-PgUp  Alt-S". Keys are right-aligned to it so that the
// dashes line up; a longer one would push its description to the right.
constexpr int keyWidth = 16;

} // namespace

void showExtensionHelp() {
    leaveDataScreen();
    constexpr int rows = static_cast<int>(std::size(extensionKeys));
    PopupWindow popup;
    popup.left = 17;
    // With 25 screen rows, top is 12 - 9 = 3, and the 12 entries put bottom at 3 + 12 + 4 = 19.
    popup.top = static_cast<int16_t>(screenRows / 2 - 9);
    popup.right = 63;
    // The frame, a blank row above and below the keys, the footer's border, the unseen last row.
    popup.bottom = static_cast<int16_t>(popup.top + rows + 4);
    popup.open();
    popup.drawTitle((std::string("QUIRNO v") + versionText + " Extension Keys").c_str());
    popup.drawFooter("Press any key to continue");

    Console& screen = console();
    // Leaves one row per entry: with top at 3 and 12 entries, rows 5 to 16. Positions in the loop
    // count from 1 inside this window.
    screen.window(popup.left + 2, popup.top + 2, popup.right - 2, popup.top + 1 + rows);
    for (int row = 0; row < rows; ++row) {
        char key[32];
        std::snprintf(key, sizeof key, "%*s - ", keyWidth, extensionKeys[row].key);
        screen.gotoXY(1, row + 1);
        screen.textColor(colourScheme.keyText);
        screen.putText(key);
        screen.textColor(colourScheme.popupText);
        screen.putText(extensionKeys[row].description);
    }

    readAnswerKey();
    screen.window(popup.left, popup.top, popup.right, popup.bottom);
    popup.close();
    returnToDataScreen();
}
