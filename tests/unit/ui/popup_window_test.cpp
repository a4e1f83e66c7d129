/*
 * Checks popup windows, the message window and the error box by comparing copies of the in-memory
 * screen taken before opening, while open and after closing. The fixture first fills the screen
 * with a varied pattern, so a cell that is put back wrongly shows up as a difference. A popup's
 * bottom row belongs to its rectangle but is not drawn, which is why the lower border is expected
 * at bottom - 1. An open popup holds the cells it covered, so nested popups are closed in reverse
 * order of opening.
 */
#include <string>

#include "ui/popup_window.h"
#include "ui_screen_fixture.h"

namespace {

class PopupWindowTest : public UiScreenTest {};

// The corners are 1-based screen columns and rows with both ends included, so 10 to 30 is a window
// 21 columns wide. The values have to fit in int16_t.
PopupWindow popupAt(int left, int top, int right, int bottom) {
    PopupWindow popup;
    popup.left = static_cast<int16_t>(left);
    popup.top = static_cast<int16_t>(top);
    popup.right = static_cast<int16_t>(right);
    popup.bottom = static_cast<int16_t>(bottom);
    return popup;
}

TEST_F(PopupWindowTest, DrawsTheFrameAboveAnUndrawnLastRowAndRestoresEveryCell) {
    const std::vector<Cell> before = cells();
    PopupWindow popup = popupAt(10, 5, 30, 12);
    popup.open();

    const uint8_t popupColours = attribute(colourScheme.popupText, colourScheme.popupBack);
    // Two corners and 19 rule characters make up the 21 columns. The lower border is expected at
    // row 11, one above bottom.
    EXPECT_EQ(textAt(10, 5, 21), "\xC9" + std::string(19, '\xCD') + "\xBB");
    EXPECT_EQ(textAt(10, 8, 21), "\xBA" + std::string(19, ' ') + "\xBA");
    EXPECT_EQ(textAt(10, 11, 21), "\xC8" + std::string(19, '\xCD') + "\xBC");
    for (int y = 5; y <= 11; ++y) {
        for (int x = 10; x <= 30; ++x) {
            ASSERT_EQ(attributeAt(x, y), popupColours) << x << "," << y;
        }
    }
    const std::vector<Cell> open = cells();
    for (int x = 10; x <= 30; ++x) {
        EXPECT_EQ(cellIn(open, x, 12), cellIn(before, x, 12)) << "last row, column " << x;
    }
    // Although row 12 is not drawn, the console window does include it, so winBottom is 12 and not
    // 11.
    const ScreenInfo info = console().readScreenInfo();
    EXPECT_EQ(info.winLeft, 10);
    EXPECT_EQ(info.winTop, 5);
    EXPECT_EQ(info.winRight, 30);
    EXPECT_EQ(info.winBottom, 12);
    EXPECT_EQ(console().attribute(), popupColours);

    popup.close();
    EXPECT_EQ(differences(before, cells()), std::vector<std::string>{});
    EXPECT_TRUE(popup.saved.empty());
}

TEST_F(PopupWindowTest, NestedPopupsClosedInReverseOrderRestoreEachOther) {
    const std::vector<Cell> dataScreen = cells();
    PopupWindow outer = popupAt(5, 3, 40, 15);
    outer.open();
    outer.drawTitle("Outer");
    const std::vector<Cell> withOuter = cells();

    // The rectangles share columns 30 to 40 and rows 10 to 15, so inner saves part of outer's
    // drawing. If outer were closed first, inner would later write that part back over the data
    // screen.
    PopupWindow inner = popupAt(30, 10, 70, 20);
    inner.open();
    EXPECT_NE(differences(withOuter, cells()), std::vector<std::string>{});
    inner.close();
    EXPECT_EQ(differences(withOuter, cells()), std::vector<std::string>{});

    outer.close();
    EXPECT_EQ(differences(dataScreen, cells()), std::vector<std::string>{});
}

TEST_F(PopupWindowTest, TitlesAndFootersAreCentredAndCutToTheBorder) {
    struct Case {
        const char* name;
        int left;
        int right;
        const char* text;
        int firstColumn; // window column of the blank before the text
        const char* shown;
    };
    // The first column is (W - length) / 2: 47 columns and 24 characters give 11, 23 and 17 give
    // 3. Text is cut to W - 2 characters, so at W 10 eight remain and the blanks around them land
    // on both corners.
    const Case cases[] = {
        {"help title, W 47", 17, 63, "QUIRNO v2.25 Help Screen", 11, " QUIRNO v2.25 Help Screen "},
        {"dialog title, W 23", 29, 51, "Serial Port Setup", 3, " Serial Port Setup "},
        {"exactly W-2", 29, 38, "12345678", 1, " 12345678 "},
        {"longer than W-2 is cut", 29, 38, "1234567890AB", 1, " 12345678 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useRows(25);
        const std::vector<Cell> before = cells();
        PopupWindow popup = popupAt(c.left, 4, c.right, 10);
        popup.open();
        popup.drawTitle(c.text);
        popup.drawFooter(c.text);
        const int width = static_cast<int>(std::string(c.shown).size());
        // firstColumn counts from 1 at the left border, hence the - 1: 17 + 11 - 1 puts the
        // leading blank at screen column 27.
        const int x = c.left + c.firstColumn - 1;
        EXPECT_EQ(textAt(x, 4, width), c.shown);
        EXPECT_EQ(textAt(x, 9, width), c.shown);
        EXPECT_EQ(cellIn(cells(), c.right + 1, 4), cellIn(before, c.right + 1, 4));
        EXPECT_EQ(textAt(c.left, 10, c.right - c.left + 1),
                  textIn(before, c.left, 10, c.right - c.left + 1));
        popup.close();
    }
}

TEST_F(PopupWindowTest, DrawRuleWritesRuleCharactersFromTheCursor) {
    console().gotoXY(4, 2);
    drawRule(5);
    EXPECT_EQ(textAt(4, 2, 5), std::string(5, '\xC4'));
    // The cursor ends just past the rule: 4 + 5 = 9.
    EXPECT_EQ(console().whereX(), 9);
}

TEST_F(PopupWindowTest, MessageWindowIsSizedForTheMessageAndCutToTheScreen) {
    struct Case {
        const char* name;
        int rows;
        std::string message;
        int left;
        int top;
        int right;
        std::string shown;
    };
    const std::string long75(75, 'L');
    const std::string long120 = std::string(75, 'x') + std::string(45, 'y');
    // The window is the message plus four columns, for a border and a blank on each side. The
    // expected left edge is 38 minus half the length, rounded down: 21 characters give 38 - 10 =
    // 28 and a right edge of 52. 75 characters give 38 - 37 = 1, so that is the longest message
    // kept whole.
    const Case cases[] = {
        {"even length", 25, "Saving Configuration", 28, 11, 51, "Saving Configuration"},
        {"odd length", 25, "Saving Configuration!", 28, 11, 52, "Saving Configuration!"},
        {"75 characters fill the screen", 25, long75, 1, 11, 79, long75},
        {"longer messages are cut", 25, long120, 1, 11, 79, std::string(75, 'x')},
        {"50 rows", 50, "Saving Configuration", 28, 24, 51, "Saving Configuration"},
        {"empty", 25, "", 38, 11, 41, ""},
        {"cursor moves shown as marks", 25, "a\nb\rc\bd", 35, 11, 45, "a?b?c?d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useRows(c.rows);
        const std::vector<Cell> before = cells();
        PopupWindow popup;
        openMessageWindow(popup, c.message.c_str());
        EXPECT_EQ(popup.left, c.left);
        EXPECT_EQ(popup.top, c.top);
        EXPECT_EQ(popup.right, c.right);
        EXPECT_EQ(popup.bottom, c.top + 3);
        const int width = c.right - c.left + 1;
        EXPECT_EQ(textAt(c.left, c.top + 1, width), "\xBA " + c.shown + " \xBA");
        EXPECT_EQ(textAt(c.left, c.top + 2, 1), "\xC8");

        // Nothing outside the rectangle was touched.
        for (const std::string& cell : differences(before, cells())) {
            // stoi stops at the comma, so "12,7" gives x 12, and the text after the comma gives y
            // 7.
            const int x = std::stoi(cell);
            const int y = std::stoi(cell.substr(cell.find(',') + 1));
            EXPECT_TRUE(x >= c.left && x <= c.right && y >= c.top && y <= c.top + 2) << cell;
        }
        popup.close();
        EXPECT_EQ(differences(before, cells()), std::vector<std::string>{});
    }
}

TEST_F(PopupWindowTest, ErrorBoxWaitsForOneKeyTakingAnExtendedKeysSecondCode) {
    const std::vector<Cell> before = cells();
    keys_.pushExtended(0x3B);
    keys_.push('x');
    showErrorBox("Illegal Communication Parameters");

    EXPECT_EQ(keys_.queued(), 1u) << "the scan code belongs to the box, the next key does not";
    // There is one screenshot per read, and the extended key takes two reads.
    ASSERT_EQ(keys_.screens.size(), 2u);
    const std::vector<Cell>& shown = keys_.screens.front();
    // 32 characters: columns 22 to 57, rows 11 to 13 framed.
    EXPECT_EQ(textIn(shown, 22, 12, 36), "\xBA Illegal Communication Parameters \xBA");
    // 25 characters centred in 36 columns start at (36 - 25) / 2 = 5, which leaves three rule
    // characters on the left and four on the right.
    EXPECT_EQ(textIn(shown, 22, 13, 36),
              "\xC8\xCD\xCD\xCD Press any key to continue \xCD\xCD\xCD\xCD\xBC");
    EXPECT_EQ(differences(before, cells()), std::vector<std::string>{});
    expectDataScreenHandedBack();
}

TEST_F(PopupWindowTest, ErrorBoxWithAPlainKeyReadsOnlyThatKey) {
    keys_.push(' ');
    keys_.push('y');
    showErrorBox("Unknown Script File Command Encountered");
    // The blank is consumed and 'y' stays queued; a second read after a plain key would take it as
    // well.
    EXPECT_EQ(keys_.queued(), 1u);
    EXPECT_EQ(console().cursorShape(), startCursorShape);
}

} // namespace
