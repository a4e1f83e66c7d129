/*
 * Shows the about text in a popup and holds the program until a key is pressed. The data screen is
 * left first, the popup saves the cells beneath and draws its frame, and the text goes into a
 * narrower window inside it. After the key the steps are undone in reverse: window, popup, data
 * screen. The texts and rules fill the 13 rows of the inner window exactly, so a new line needs a
 * taller layout.
 */
#include <cstring>
#include <string>

#include "platform/terminal/console.h"
#include "state/screen_model.h"
#include "ui/info_screens.h"
#include "ui/popup_window.h"
#include "ui/version.h"

namespace {

constexpr int16_t textWidth = 41;

// Centred by leading blanks; texts are shorter than the width, so the line end never follows a
// wrap.
void writeCentred(const char* text, bool lineEnd = true) {
    // The division drops a half, so an odd remainder puts the extra column on the right: 22
    // characters in 41 columns get 9 blanks before and 10 after.
    const int blanks = (textWidth - static_cast<int>(std::strlen(text))) / 2;
    Console& screen = console();
    for (int i = 0; i < blanks; ++i) {
        screen.putChar(' ');
    }
    screen.putText(text);
    if (lineEnd) {
        screen.putText("\r\n");
    }
}

} // namespace

void showAboutScreen() {
    leaveDataScreen();
    const int16_t middle = static_cast<int16_t>(screenRows / 2);
    PopupWindow popup;
    popup.left = 18;
    popup.top = static_cast<int16_t>(middle - 7);
    popup.right = 62;
    popup.bottom = static_cast<int16_t>(middle + 8);
    popup.open();
    popup.drawTitle((std::string("QUIRNO v") + versionText).c_str());
    popup.drawFooter("Press any key to continue");

    Console& screen = console();
    // Title and footer are placed by the popup's own rectangle, so they must be drawn before the
    // window shrinks.
    screen.window(20, middle - 6, 60, middle + 6);
    screen.textColor(colourScheme.keyText);
    writeCentred("QUIRNO serial terminal");
    writeCentred("for measuring instruments");
    // A rule fills its row, so the next text starts on the following one.
    screen.textColor(colourScheme.popupText);
    drawRule(textWidth);
    writeCentred("Commands, scripts, data logging and");
    writeCentred("YMODEM file receive over RS-232,");
    writeCentred("COM1 to COM12, 1200 to 115200 baud");
    drawRule(textWidth);
    writeCentred("Free software under the MIT licence");
    writeCentred("Documentation: README.md, man quirno");
    writeCentred("Source code: see README.md");
    drawRule(textWidth);
    screen.textColor(colourScheme.keyText);
    writeCentred("F1 shows the keys at any time");
    // This text stands in the last row of the window, where a line end would scroll the top line
    // away.
    writeCentred("Alt-X ends the program", false);

    readAnswerKey();
    screen.window(popup.left, popup.top, popup.right, popup.bottom);
    popup.close();
    returnToDataScreen();
}
