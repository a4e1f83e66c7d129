/*
 * Draws the help popup from a fixed table of rows and waits for a key. writeHelpLine puts the rows
 * down one after another in two alternating colours, and drawColourSamples then fills the free
 * space beside three of them. Table and samples belong together: 19 entries fill the 19 rows of
 * the inner window, and the samples count on what stands in rows 16 to 18.
 */
#include <string>

#include "platform/terminal/console.h"
#include "state/screen_model.h"
#include "ui/info_screens.h"
#include "ui/popup_window.h"
#include "ui/version.h"

namespace {

// One row of the help text: a key part, its description, and where the terminal's own chord
// may be taken by the desktop, the second chord that reaches the program instead.
struct HelpLine {
    const char* key;
    const char* description;
    const char* chord;
    const char* chordMeaning;
};

// A row that filled all 43 columns of the window would wrap and shift the rows below it. The
// longest, F8 with its second chord, has 42 characters.
constexpr HelpLine helpLines[] = {
    {"", "QUIRNO serial terminal for measuring", "", ""},
    {"", "instruments.  MIT licence, see README.md", "", ""},
    {"F1 - ", "This screen", "   Alt-1..0", " = F1..F10"},
    {"F2 - ", "Run script file", "", ""},
    {"F3 - ", "Toggle logging data stream to disk", "", ""},
    {"F4 - ", "Toggle HEX and ASCII display", "", ""},
    {"F5 - ", "Setup serial port", "", ""},
    {"                 \x18/\x19 - ", "Select Parameter", "", ""},
    {"  <Space> or <Enter> - ", "Change Setting", "", ""},
    {"               <Esc> - ", "Accept entry", "", ""},
    {"F6 - ", "Save serial port configuration", "", ""},
    {"F8 - ", "Clear data screen", "   Shift-Fx", " = Alt-Fx"},
    {"Alt-Fx - ", "Run script file \"ALT-Fx.SCR\"", "", ""},
    {"<Ctrl-PgDn> - ", "YModem Receive", "   Alt-Y", ""},
    {"      <End> - ", "Send BREAK", "", ""},
    // Left of the ASCII sample: the way to the second page of keys.
    {"AltH - ", "More keys", "", ""},
    {"", "      COLORS: ", "", ""},
    {"", "", "", ""},
    {"             AltX - ", "Exit QUIRNO", "", ""},
};

void writeHelpLine(const HelpLine& line, bool last) {
    Console& screen = console();
    screen.textColor(colourScheme.keyText);
    screen.putText(line.key);
    screen.textColor(colourScheme.popupText);
    screen.putText(line.description);
    screen.textColor(colourScheme.keyText);
    screen.putText(line.chord);
    screen.textColor(colourScheme.popupText);
    screen.putText(line.chordMeaning);
    if (last) {
        return;
    }
    // A row without text leaves the cursor in column 1, where the previous line end put it, so a
    // line feed alone is enough.
    const bool empty = *line.key == '\0' && *line.description == '\0' && *line.chord == '\0';
    screen.putText(empty ? "\n" : "\r\n");
}

// Each sample shows the colours in which the data screen draws that kind of data.
void drawColourSamples() {
    Console& screen = console();
    screen.textBackground(colourScheme.dataBack);
    // The text of row 16, "AltH - More keys", ends in column 16, so the samples can start in
    // column 17; at 20 characters each they line up as one block.
    screen.gotoXY(17, 16);
    screen.textColor(colourScheme.asciiText);
    screen.putText("     ASCII Data     ");
    screen.gotoXY(17, 17);
    screen.textColor(colourScheme.hexText);
    screen.putText("      HEX Data      ");
    screen.textBackground(colourScheme.errorBack);
    screen.gotoXY(17, 18);
    screen.textColor(colourScheme.errorText);
    screen.putText("Communications Error");
}

} // namespace

void showHelpScreen() {
    leaveDataScreen();
    const int16_t middle = static_cast<int16_t>(screenRows / 2);
    PopupWindow popup;
    popup.left = 17;
    popup.top = static_cast<int16_t>(middle - 9);
    popup.right = 63;
    popup.bottom = static_cast<int16_t>(middle + 12);
    popup.open();
    popup.drawTitle((std::string("QUIRNO v") + versionText + " Help Screen").c_str());
    popup.drawFooter("Press any key to continue");

    console().window(19, middle - 8, 61, middle + 10);
    const int lineCount = static_cast<int>(std::size(helpLines));
    for (int i = 0; i < lineCount; ++i) {
        // The last row gets no line end, which would scroll the first one out of the full window.
        writeHelpLine(helpLines[i], i == lineCount - 1);
    }
    // The samples come last because they leave the background colour changed for whatever is
    // written next.
    drawColourSamples();

    readAnswerKey();
    console().window(popup.left, popup.top, popup.right, popup.bottom);
    popup.close();
    returnToDataScreen();
}
