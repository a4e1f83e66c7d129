/*
 * Checks the bottom status row cell by cell: the whole bar as start-up draws it, then its port,
 * hex, script, log and send fields redrawn one at a time. The fixture first covers the screen with
 * a pattern, so cells that were not drawn or cleared show up. Tests draw the full bar first,
 * change the terminal state, and redraw one field over it. For the port, script and log fields the
 * test itself leaves the data screen before drawing and returns to it afterwards, while the hex
 * and send fields are drawn by a single call.
 */
#include <string>

#include "ui/status_bar.h"
#include "ui_screen_fixture.h"

namespace {

class StatusBarTest : public UiScreenTest {
protected:
    // Start-up draws the bar while the current window is still the whole screen.
    void drawBarAtStartUp() {
        // The fixture leaves the data-screen window active, which ends one row above the bar. It
        // has to be widened to the whole screen before the bar is drawn on the last row.
        console().window(1, 1, 80, screenRows);
        drawStatusBar();
    }
    // The complete bottom row. Column c is at position c - 1, so the substr calls below start one
    // lower than the columns they mean.
    std::string statusRow() const { return console().rowText(screenRows); }
};

TEST_F(StatusBarTest, StartUpRowShowsTheLegendAndPortColumnByColumn) {
    drawBarAtStartUp();
    EXPECT_EQ(statusRow(),
              " F1-? F2-Script F3-Log F4-ASCII F5- COM1:  9600,N,8,1 F6-Save END-BRK AltX-Exit ");

    // K key names, W legend words, S state fields; column 80 is background only.
    const std::string roles =
        "KKKWWWKKWWWWWWWWKKWWWWWKKWSSSSSSKKWSSSSSSSSSSSSSSSSSSWKKWWWWWWKKKWWWWWKKKKWWWWWW";
    // One letter of the roles string stands for one column, so a colour that starts or ends a cell
    // too early is reported with its column.
    for (int x = 1; x <= 80; ++x) {
        const int16_t foreground = roles[x - 1] == 'K'   ? colourScheme.statusKeyText
                                   : roles[x - 1] == 'S' ? colourScheme.statusStateText
                                                         : colourScheme.statusText;
        EXPECT_EQ(attributeAt(x, screenRows), attribute(foreground, colourScheme.statusBack))
            << "column " << x;
    }
}

TEST_F(StatusBarTest, StartUpClearsTheDataScreenAndHandsItOverAtItsTopLeft) {
    // Switching to 50 rows also lays the pattern again, so the blanks checked in rows 1 to 49 must
    // come from drawing the bar.
    useRows(50);
    drawBarAtStartUp();
    const Cell blank{' ', attribute(colourScheme.asciiText, colourScheme.dataBack)};
    for (int y = 1; y < screenRows; ++y) {
        for (int x = 1; x <= 80; ++x) {
            // Fatal, so that a screen left uncleared stops at its first wrong cell instead of
            // reporting up to 3920.
            ASSERT_EQ(console().cellAt(x, y), blank) << x << "," << y;
        }
    }
    EXPECT_EQ(statusRow().substr(0, 8), " F1-? F2");
    const ScreenInfo info = console().readScreenInfo();
    EXPECT_EQ(info.winBottom, 49);
    // The fixture had saved the cursor at column 5, row 3; start-up must hand over at the top left
    // instead.
    EXPECT_EQ(info.cursorX, 1);
    EXPECT_EQ(info.cursorY, 1);
}

TEST_F(StatusBarTest, StartUpShowsARunningScriptBlinking) {
    terminal.scriptActive = 1;
    drawBarAtStartUp();
    EXPECT_EQ(statusRow().substr(9, 6), "SCRIPT");
    // Adding 128 sets the blink bit, which the fixture's attribute() keeps in its mask.
    EXPECT_EQ(attributeAt(10, screenRows),
              attribute(colourScheme.statusStateText + 128, colourScheme.statusBack));
}

TEST_F(StatusBarTest, PortFieldKeepsToItsWindowForEveryPortAndRate) {
    struct Case {
        const char* name;
        PortSettings settings;
        const char* shown; // columns 36 to 54
    };
    // The port index counts from 0, so 9 shows as COM10, which takes the place of the leading
    // blank. Rates use six columns: 1000000 becomes 1000k, and 1843200, not a whole number of
    // thousands, becomes 1.84M. Text beyond 18 characters is cut and the 19th column stays blank,
    // so 2147.48M, two columns too wide, costs the stop bits.
    const Case cases[] = {
        {"COM1 9600", {0, 9600, 'N', 8, 1, 0}, " COM1:  9600,N,8,1 "},
        {"COM9 1200", {8, 1200, 'O', 7, 2, 1}, " COM9:  1200,O,7,2 "},
        {"COM10 shifts left", {9, 19200, 'E', 8, 1, 0}, "COM10: 19200,E,8,1 "},
        {"COM12 115200", {11, 115200, 'N', 8, 1, 0}, "COM12:115200,N,8,1 "},
        {"port number past 12", {99, 9600, 'N', 8, 1, 0}, "COM100:  9600,N,8, "},
        {"negative port index", {-2, 9600, 'N', 8, 1, 0}, " COM-1:  9600,N,8, "},
        {"fastest six-digit rate", {0, 921600, 'N', 8, 1, 0}, " COM1:921600,N,8,1 "},
        {"seven digits in thousands", {0, 1000000, 'S', 8, 1, 0}, " COM1: 1000k,S,8,1 "},
        {"eight digits in thousands", {0, 12000000, 'N', 8, 1, 0}, " COM1:12000k,N,8,1 "},
        {"not whole thousands: millions", {0, 1843200, 'N', 8, 1, 0}, " COM1: 1.84M,N,8,1 "},
        {"rate past the six columns", {0, 2147483647, 'N', 8, 1, 0}, " COM1:2147.48M,N,8 "},
        {"wide data bits", {0, 9600, 'M', 300, 1, 0}, " COM1:  9600,M,300 "},
    };
    drawBarAtStartUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        leaveDataScreen();
        drawPortField(c.settings);
        returnToDataScreen();
        EXPECT_EQ(statusRow().substr(35, 19), c.shown);
        // The neighbours on both sides are checked as well, since a field that is too long would
        // run into the F6 label.
        EXPECT_EQ(statusRow().substr(34, 1), "-");
        EXPECT_EQ(statusRow().substr(54, 2), "F6");
        EXPECT_EQ(attributeAt(36, screenRows),
                  attribute(colourScheme.statusStateText, colourScheme.statusBack));
    }
}

TEST_F(StatusBarTest, HexFieldTogglesAndHandsBackTheDataScreen) {
    drawBarAtStartUp();
    // Start-up left the cursor at the top left. These values are the ones
    // expectDataScreenHandedBack() compares with, so they are set and applied before the first
    // toggle.
    savedCursorX = 5;
    savedCursorY = 3;
    returnToDataScreen();
    // Going round twice shows each text replacing the other; HEX is padded to the width of ASCII,
    // so no letters remain.
    for (const int hex : {1, 0, 1, 0}) {
        SCOPED_TRACE(hex);
        terminal.hexMode = static_cast<int16_t>(hex);
        drawHexField();
        EXPECT_EQ(statusRow().substr(26, 8), hex ? " HEX  F5" : "ASCII F5");
        EXPECT_EQ(attributeAt(27, screenRows),
                  attribute(colourScheme.statusStateText, colourScheme.statusBack));
        expectDataScreenHandedBack();
    }
}

TEST_F(StatusBarTest, ScriptFieldShowsTheStateAndDropsAStoppedScriptsWait) {
    struct Case {
        const char* name;
        int16_t scriptActive;
        uint8_t waitCharacter;
        const char* shown;
        bool blinks;
        uint8_t waitAfter;
        uint8_t lastReceivedAfter;
    };
    // While the script is active, a wait character other than 0 selects WAIT, and both characters
    // are left alone. Once it is stopped, drawing the field also clears the wait character and the
    // last received one.
    const Case cases[] = {
        {"running", 1, 0, "SCRIPT", true, 0, 'q'},
        {"waiting", 1, '>', " WAIT ", true, '>', 'q'},
        {"stopped while waiting", 0, '>', "Script", false, 0, 0},
        {"stopped", 0, 0, "Script", false, 0, 0},
    };
    drawBarAtStartUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.scriptActive = c.scriptActive;
        terminal.waitCharacter = c.waitCharacter;
        // Set again for each case, because a stopped script's case clears it.
        terminal.lastReceivedChar = 'q';
        leaveDataScreen();
        drawScriptField();
        returnToDataScreen();
        EXPECT_EQ(statusRow().substr(8, 10), std::string("-") + c.shown + " F3");
        EXPECT_EQ(attributeAt(10, screenRows),
                  c.blinks ? attribute(colourScheme.statusStateText + 128, colourScheme.statusBack)
                           : attribute(colourScheme.statusText, colourScheme.statusBack));
        EXPECT_EQ(terminal.waitCharacter, c.waitAfter);
        EXPECT_EQ(terminal.lastReceivedChar, c.lastReceivedAfter);
    }
}

TEST_F(StatusBarTest, LogFieldShowsWhetherTheStreamIsLogged) {
    drawBarAtStartUp();
    // Logging on comes first, so the second pass must undo both the capitals and the blinking.
    for (const int logging : {1, 0}) {
        SCOPED_TRACE(logging);
        terminal.loggingActive = static_cast<int16_t>(logging);
        leaveDataScreen();
        drawLogField();
        returnToDataScreen();
        EXPECT_EQ(statusRow().substr(18, 7), logging ? "-LOG F4" : "-Log F4");
        EXPECT_EQ(attributeAt(20, screenRows),
                  logging ? attribute(colourScheme.statusStateText + 128, colourScheme.statusBack)
                          : attribute(colourScheme.statusText, colourScheme.statusBack));
    }
}

// The send field keeps its last column blank, so that AltX-Exit stands apart from it whatever
// the percentage.
TEST_F(StatusBarTest, SendFieldLeavesABlankBeforeTheExitKey) {
    struct Case {
        int percent;
        const char* what;
        int lineMode;
        const char* shown; // columns 62 to 80
    };
    // A percentage of -1 shows the key legend, and line mode then chooses between END-BRK and
    // LINE. From 0 upwards the label and percentage take its place whatever the line mode. The
    // number is padded to three places, so 100 closes up to TXT without moving the blank before
    // AltX.
    const Case cases[] = {
        {-1, "TXT", 0, " END-BRK AltX-Exit "},  {-1, "TXT", 1, " LINE    AltX-Exit "},
        {0, "TXT", 0, " TXT  0% AltX-Exit "},   {42, "SND", 0, " SND 42% AltX-Exit "},
        {100, "TXT", 1, " TXT100% AltX-Exit "},
    };
    drawBarAtStartUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        terminal.lineMode = static_cast<int16_t>(c.lineMode);
        drawSendField(c.percent, c.what);
        EXPECT_EQ(statusRow().substr(61), c.shown);
    }
    terminal.lineMode = 0;
}

} // namespace
