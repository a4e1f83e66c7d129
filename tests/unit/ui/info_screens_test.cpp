/*
 * Checks the help, extension key and about popups for their text, frame and colours, and for the
 * screen left around them. showAndClose() runs a popup on queued keys and gives back the
 * screenshot the test keyboard took while the popup waited; textIn(), rowsIn() and cellIn() then
 * read it, with columns and rows counted from 1. The picture of the screen beneath has to be taken
 * after useRows() and before the popup opens, since the two are compared cell by cell.
 */
#include <string>

#include "ui/extension_help.h"
#include "ui/info_screens.h"
#include "ui_screen_fixture.h"

namespace {

class InfoScreenTest : public UiScreenTest {
protected:
    // The rows of a screenshot between two columns, with trailing blanks removed.
    static std::vector<std::string> rowsIn(const std::vector<Cell>& screen, int left, int right,
                                           int top, int bottom) {
        std::vector<std::string> rows;
        for (int y = top; y <= bottom; ++y) {
            std::string row = textIn(screen, left, y, right - left + 1);
            // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
            // erased. It stays in the list as an empty string, which keeps the rows after it in
            // their places.
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        return rows;
    }

    // Shows a popup with keys queued for it; checks that it took exactly one key and that the
    // screen is as it was. Gives what the popup showed while it waited.
    std::vector<Cell> showAndClose(void (*show)(), bool extendedKey) {
        const std::vector<Cell> before = cells();
        // A new keyboard drops the keys and screenshots of an earlier call, so front() below
        // belongs to this popup even when a test shows one twice.
        keys_ = ScreenshotKeyboard();
        if (extendedKey) {
            keys_.pushExtended(key_codes::home);
        } else {
            keys_.push('q');
        }
        // A second key that the popup must leave alone: taking both would leave 0 in the queue.
        keys_.push('z');
        show();
        EXPECT_EQ(keys_.queued(), 1u);
        EXPECT_EQ(differences(before, cells()), std::vector<std::string>{});
        expectDataScreenHandedBack();
        // front() of an empty vector is undefined, so a popup that never waited gives back the
        // screen before it, and the caller's text checks fail instead of crashing.
        return keys_.screens.empty() ? before : keys_.screens.front();
    }
};

// Row i of this list, counted from 0, stands on screen row top + 1 + i: with top at 3 the F1 row
// is row 6. Leading blanks count, trailing ones do not. \x18 and \x19 are the up and down arrows
// of the PC character set.
const std::vector<std::string> helpText = {
    "QUIRNO serial terminal for measuring",
    "instruments.  MIT licence, see README.md",
    "F1 - This screen   Alt-1..0 = F1..F10",
    "F2 - Run script file",
    "F3 - Toggle logging data stream to disk",
    "F4 - Toggle HEX and ASCII display",
    "F5 - Setup serial port",
    "                 \x18/\x19 - Select Parameter",
    "  <Space> or <Enter> - Change Setting",
    "               <Esc> - Accept entry",
    "F6 - Save serial port configuration",
    "F8 - Clear data screen   Shift-Fx = Alt-Fx",
    "Alt-Fx - Run script file \"ALT-Fx.SCR\"",
    "<Ctrl-PgDn> - YModem Receive   Alt-Y",
    "      <End> - Send BREAK",
    "AltH - More keys     ASCII Data",
    "      COLORS:         HEX Data",
    "                Communications Error",
    "             AltX - Exit QUIRNO",
};

TEST_F(InfoScreenTest, HelpShowsItsNineteenRowsBetweenTitleAndFooter) {
    struct Case {
        int rows;
        int top; // first row of the rectangle
    };
    for (const Case c : {Case{25, 3}, Case{50, 16}}) {
        SCOPED_TRACE(c.rows);
        useRows(c.rows);
        const std::vector<Cell> before = cells();
        // The 50-row run closes the popup with an extended key and the 25-row run with a plain
        // one, so both kinds are tried.
        const std::vector<Cell> shown = showAndClose(showHelpScreen, c.rows == 50);

        // The frame is 47 wide: 2 corners, 26 characters of title and 19 bars, the odd one on the
        // right.
        EXPECT_EQ(textIn(shown, 17, c.top, 47), "\xC9" + std::string(9, '\xCD') +
                                                    " QUIRNO v2.25 Help Screen " +
                                                    std::string(10, '\xCD') + "\xBB");
        EXPECT_EQ(rowsIn(shown, 19, 61, c.top + 1, c.top + 19), helpText);
        EXPECT_EQ(textIn(shown, 17, c.top + 20, 47), "\xC8" + std::string(9, '\xCD') +
                                                         " Press any key to continue " +
                                                         std::string(9, '\xCD') + "\xBC");
        // The rectangle's last row and everything outside it show the screen beneath.
        for (int y = 1; y <= screenRows; ++y) {
            for (int x = 1; x <= 80; ++x) {
                // On 25 rows the frame takes rows 3 to 23 and columns 17 to 63; the first changed
                // cell outside it ends the test.
                if (y < c.top || y > c.top + 20 || x < 17 || x > 63) {
                    ASSERT_EQ(cellIn(shown, x, y), cellIn(before, x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(InfoScreenTest, TheSecondPageListsTheExtensionKeys) {
    const std::vector<Cell> before = cells();
    const std::vector<Cell> shown = showAndClose(showExtensionHelp, false);
    EXPECT_EQ(textIn(shown, 17, 3, 47), "\xC9" + std::string(8, '\xCD') +
                                            " QUIRNO v2.25 Extension Keys " +
                                            std::string(8, '\xCD') + "\xBB");
    EXPECT_EQ(
        rowsIn(shown, 19, 61, 4, 17),
        (std::vector<std::string>{
            "", "           Alt-H - This screen", "           Alt-D - Toggle DTR",
            "           Alt-R - Toggle RTS", "           Alt-P - Pulse DTR: 250 ms off",
            "           Alt-M - Show modem lines", "            PgUp - Scrollback view",
            "Ctrl-PgUp  Alt-S - YModem Send", "           Alt-T - Toggle time stamps",
            "           Alt-L - Line mode on/off", "           Alt-E - Local echo on/off",
            "           Alt-F - Send a text file", "   quirno --help - The long options", ""}));
    EXPECT_EQ(textIn(shown, 17, 18, 47).find(" Press any key to continue "), 10u);
    // Column 21 is one of the blanks before Alt-H, which carry the key colour too; column 38 is
    // the T of This.
    EXPECT_EQ(cellIn(shown, 21, 5).attribute,
              attribute(colourScheme.keyText, colourScheme.popupBack));
    EXPECT_EQ(cellIn(shown, 38, 5).attribute,
              attribute(colourScheme.popupText, colourScheme.popupBack));
    for (int y = 19; y <= screenRows; ++y) {
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(cellIn(shown, x, y), cellIn(before, x, y)) << x << "," << y;
        }
    }
}

TEST_F(InfoScreenTest, HelpKeysAndSamplesHaveTheirColours) {
    const std::vector<Cell> shown = showAndClose(showHelpScreen, false);
    const uint8_t key = attribute(colourScheme.keyText, colourScheme.popupBack);
    const uint8_t text = attribute(colourScheme.popupText, colourScheme.popupBack);
    struct Case {
        const char* name;
        int x;
        int y;
        uint8_t expected;
    };
    // The text starts at screen column 19 and row 4, so column 42 on row 12 is the C of Change.
    // The samples run from column 35 to 54, the 20 characters of "Communications Error", and
    // colour their blanks as well: both cells checked on the ASCII row are blanks beside the
    // words.
    const Case cases[] = {
        {"notice", 19, 4, text},
        {"F1 key part", 19, 6, key},
        {"F1 description", 24, 6, text},
        {"second chord", 38, 6, key},
        {"setup keys", 38, 12, key},
        {"setup key description", 42, 12, text},
        {"COLORS label", 25, 20, text},
        {"ASCII sample", 35, 19, attribute(colourScheme.asciiText, colourScheme.dataBack)},
        {"ASCII sample end", 54, 19, attribute(colourScheme.asciiText, colourScheme.dataBack)},
        {"HEX sample", 35, 20, attribute(colourScheme.hexText, colourScheme.dataBack)},
        {"error sample", 54, 21, attribute(colourScheme.errorText, colourScheme.errorBack)},
        {"after the samples", 55, 21, text},
        {"AltX", 32, 22, key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cellIn(shown, c.x, c.y).attribute, c.expected);
    }
}

TEST_F(InfoScreenTest, AboutShowsItsThirteenRowsBetweenTitleAndFooter) {
    // The text lies in columns 20 to 60, the 41 columns that the \xC4 rules fill, inside a frame
    // from 18 to 62.
    const std::vector<std::string> aboutText = {
        "         QUIRNO serial terminal",
        "        for measuring instruments",
        std::string(41, '\xC4'),
        "   Commands, scripts, data logging and",
        "    YMODEM file receive over RS-232,",
        "   COM1 to COM12, 1200 to 115200 baud",
        std::string(41, '\xC4'),
        "   Free software under the MIT licence",
        "  Documentation: README.md, man quirno",
        "       Source code: see README.md",
        std::string(41, '\xC4'),
        "      F1 shows the keys at any time",
        "         Alt-X ends the program",
    };
    struct Case {
        int rows;
        int top;
    };
    for (const Case c : {Case{25, 5}, Case{50, 18}}) {
        SCOPED_TRACE(c.rows);
        useRows(c.rows);
        const std::vector<Cell> before = cells();
        const std::vector<Cell> shown = showAndClose(showAboutScreen, c.rows == 25);

        EXPECT_EQ(textIn(shown, 18, c.top, 45), "\xC9" + std::string(14, '\xCD') +
                                                    " QUIRNO v2.25 " + std::string(15, '\xCD') +
                                                    "\xBB");
        EXPECT_EQ(rowsIn(shown, 20, 60, c.top + 1, c.top + 13), aboutText);
        EXPECT_EQ(textIn(shown, 18, c.top + 14, 45), "\xC8" + std::string(8, '\xCD') +
                                                         " Press any key to continue " +
                                                         std::string(8, '\xCD') + "\xBC");
        // With top at 5 the footer is on row 19, so row 20 must still show what was beneath.
        EXPECT_EQ(textIn(shown, 18, c.top + 15, 45), textIn(before, 18, c.top + 15, 45));
        // Column 29 is the Q of QUIRNO, in the key colour; column 25 three rows further down is
        // inside the word Commands.
        EXPECT_EQ(cellIn(shown, 29, c.top + 1).attribute,
                  attribute(colourScheme.keyText, colourScheme.popupBack));
        EXPECT_EQ(cellIn(shown, 25, c.top + 4).attribute,
                  attribute(colourScheme.popupText, colourScheme.popupBack));
    }
}

} // namespace
