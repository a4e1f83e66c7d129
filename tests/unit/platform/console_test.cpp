/*
 * Drives a console on a memory display and checks the resulting cells, cursor and screen
 * information. Output goes into the current window with the current attribute, and wrapping,
 * scrolling and clearing stay inside that window. Cursor positions count from 1 within the window,
 * whereas cells, row texts and saved rectangles use screen coordinates, so a test can look just
 * outside a window for stray writes. Window, attribute and cursor carry over from call to call
 * until a text mode is set.
 */
#include "platform/terminal/console.h"
#include "platform/terminal/memory_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

// A fresh 80x25 colour console on a memory display for every test.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The display comes first because setting a mode depends on whether it is a colour one:
        // mode 3 is reported as 7 on a monochrome display.
        screen.attach(display);
        screen.setTextMode(text_modes::colour80x25);
    }

    // Characters of columns left..right of a screen row.
    std::string text(int row, int left = 1, int right = 80) const {
        // Columns count from 1 and include both ends: 11 to 15 becomes offset 10, length 5.
        return screen.rowText(row).substr(static_cast<size_t>(left - 1),
                                          static_cast<size_t>(right - left + 1));
    }

    // Declared before the console so that it is destroyed after it; the console presents to this
    // object.
    MemoryDisplay display;
    Console screen;
};

TEST_F(ConsoleTest, WritesWrapsAtTheWindowEdgeAndScrollsTheWindowOnly) {
    screen.putText("above");
    screen.window(11, 3, 15, 5);
    screen.putText("abcdefghijklmnopqrst");
    // 20 characters in a 5x3 window: the fourth row pushed the first out, and the wrap after
    // the last column left the cursor on a fresh bottom row.
    EXPECT_EQ(text(3, 11, 15), "klmno");
    EXPECT_EQ(text(4, 11, 15), "pqrst");
    EXPECT_EQ(text(5, 11, 15), "     ");
    EXPECT_EQ(screen.whereX(), 1);
    EXPECT_EQ(screen.whereY(), 3);
    // The cells around the window, left, right, above and below, must be as they were before the
    // text.
    EXPECT_EQ(text(1, 1, 5), "above");
    EXPECT_EQ(text(3, 10, 10), " ");
    EXPECT_EQ(text(3, 16, 16), " ");
    EXPECT_EQ(text(6, 11, 15), "     ");
}

TEST_F(ConsoleTest, CarriageReturnLineFeedAndBackspaceAtTheEdges) {
    struct Case {
        const char* name;
        std::string_view output;
        int x;
        int y;
        std::string_view row1;
        std::string_view row2;
    };
    const Case cases[] = {
        {"CR goes to the first column", "abc\rX", 2, 1, "Xbc  ", "     "},
        {"LF keeps the column", "ab\nc", 4, 2, "ab   ", "  c  "},
        {"BS stops at the first column", "a\b\b\bX", 2, 1, "X    ", "     "},
        {"BS overwrites nothing", "abc\b", 3, 1, "abc  ", "     "},
        {"LF on the last row scrolls", "a\n\n\nb", 3, 3, "     ", "     "},
        {"bell and NUL are glyphs", "\a\0"sv, 3, 1, "\a\0   "sv, "     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The small window would clear only its own 15 cells, so the whole screen is cleared first
        // and each case starts blank.
        screen.window(1, 1, 80, 25);
        screen.clearWindow();
        screen.window(1, 1, 5, 3);
        // The length is passed along because one case contains a NUL, which would end a C string
        // early.
        screen.putText(reinterpret_cast<const uint8_t*>(c.output.data()), c.output.size());
        EXPECT_EQ(screen.whereX(), c.x);
        EXPECT_EQ(screen.whereY(), c.y);
        EXPECT_EQ(text(1, 1, 5), c.row1);
        EXPECT_EQ(text(2, 1, 5), c.row2);
    }
}

// Every cell of the screen, characters and attributes.
std::vector<Cell> snapshot(const Console& screen) {
    // The cells are copied, so later output does not alter a snapshot already taken.
    return screen.frame().cells;
}

TEST_F(ConsoleTest, OverlappingRectanglesRestoreEveryCell) {
    // Row 25 is left out: a character in its last column would wrap the cursor and scroll the
    // full-screen window.
    for (int row = 1; row <= 24; ++row) {
        screen.gotoXY(1, row);
        screen.textAttr(row * 7);
        for (int column = 1; column <= 80; ++column) {
            screen.putChar(static_cast<uint8_t>(row * 80 + column));
        }
    }
    const std::vector<Cell> before = snapshot(screen);

    // Two popups, the second over the first, closed in reverse order.
    const CellBlock under1 = screen.saveRect(10, 5, 50, 15);
    // Both ends count: columns 10 to 50 are 41, rows 5 to 15 are 11.
    ASSERT_EQ(under1.size(), 41u * 11u);
    screen.window(10, 5, 50, 15);
    screen.textAttr(0x30);
    screen.clearWindow();
    const std::vector<Cell> withFirst = snapshot(screen);
    // This block includes the part of the first popup in columns 30 to 50, rows 10 to 15. It
    // therefore has to go back before under1; the other order would paint that piece of popup over
    // the restored screen.
    const CellBlock under2 = screen.saveRect(30, 10, 70, 20);
    screen.window(30, 10, 70, 20);
    screen.textAttr(0x4F);
    screen.clearWindow();
    screen.putText("second popup");

    screen.restoreRect(30, 10, 70, 20, under2);
    EXPECT_EQ(snapshot(screen), withFirst);
    // The window is still that of the second popup, yet the whole first rectangle comes back:
    // restoring ignores the window.
    screen.restoreRect(10, 5, 50, 15, under1);
    EXPECT_EQ(snapshot(screen), before);
}

TEST_F(ConsoleTest, RectanglesPartlyOffTheScreenNeverTouchOtherCells) {
    screen.putText("keep");
    const std::vector<Cell> before = snapshot(screen);
    const CellBlock saved = screen.saveRect(70, 20, 90, 30);
    // The block has the full size asked for, 21 by 11, although only 11 by 6 cells lie on the
    // screen. The rest are default cells, which keeps each saved cell at its place in the
    // rectangle.
    ASSERT_EQ(saved.size(), 21u * 11u);
    EXPECT_EQ(saved.back(), Cell{});
    screen.restoreRect(70, 20, 90, 30, CellBlock(saved.size(), Cell{'x', 0x12}));
    EXPECT_EQ(screen.cellAt(80, 25), (Cell{'x', 0x12}));
    EXPECT_EQ(screen.cellAt(1, 1).character, 'k');

    // A buffer of the wrong size restores what it holds and no more.
    screen.restoreRect(70, 20, 90, 30, saved);
    EXPECT_EQ(snapshot(screen), before);
    // Three cells for a rectangle of 2000: they replace "kee" and leave the "p".
    screen.restoreRect(1, 1, 80, 25, CellBlock(3, Cell{'y', 0x07}));
    EXPECT_EQ(screen.rowText(1).substr(0, 5), "yyyp ");
    // A right edge left of the left edge gives an empty block.
    EXPECT_TRUE(screen.saveRect(5, 5, 4, 5).empty());
}

TEST_F(ConsoleTest, AttributeRules) {
    struct Case {
        const char* name;
        void (*apply)(Console&);
        uint8_t attribute;
    };
    const Case cases[] = {
        {"foreground keeps the background", [](Console& c) { c.textColor(14); }, 0x1E},
        {"foreground takes the blink bit", [](Console& c) { c.textColor(15 + 128); }, 0x9F},
        {"foreground drops bits 4-6", [](Console& c) { c.textColor(0x7A); }, 0x1A},
        {"background keeps three bits", [](Console& c) { c.textBackground(15); }, 0x77},
        {"background keeps foreground and blink",
         [](Console& c) {
             // From 0x17 the colour 0x8C gives 0x9C, keeping background 1 and setting blink.
             // Background 2 then replaces only bits 4 to 6, giving 0xAC.
             c.textColor(0x8C);
             c.textBackground(2);
         },
         0xAC},
        {"attribute as given", [](Console& c) { c.textAttr(0xF1); }, 0xF1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from 0x17, background 1 and foreground 7, so the bits a call must keep
        // are visible in its result.
        screen.textAttr(0x17);
        c.apply(screen);
        EXPECT_EQ(screen.attribute(), c.attribute);
        screen.gotoXY(1, 1);
        screen.putChar('x');
        EXPECT_EQ(screen.cellAt(1, 1).attribute, c.attribute);
    }
}

TEST_F(ConsoleTest, ClearingUsesTheCurrentAttributeInsideTheWindow) {
    screen.putText("0123456789");
    screen.window(3, 1, 8, 2);
    screen.textAttr(0x4E);
    // Column 3 of a window starting at screen column 3 is screen column 5, so columns 5 to 8 are
    // cleared, the digits 4 to 7. The 8 and 9 lie beyond the window.
    screen.gotoXY(3, 1);
    screen.clearToEndOfRow();
    EXPECT_EQ(screen.rowText(1).substr(0, 10), "0123    89");
    EXPECT_EQ(screen.cellAt(5, 1).attribute, 0x4E);
    EXPECT_EQ(screen.cellAt(4, 1).attribute, 0x07);
    EXPECT_EQ(screen.whereX(), 3);

    screen.clearWindow();
    EXPECT_EQ(screen.cellAt(3, 2), (Cell{' ', 0x4E}));
    EXPECT_EQ(screen.cellAt(2, 2), (Cell{' ', 0x07}));
    EXPECT_EQ(screen.cellAt(3, 3), (Cell{' ', 0x07}));
    EXPECT_EQ(screen.whereX(), 1);
    EXPECT_EQ(screen.whereY(), 1);
}

TEST_F(ConsoleTest, WindowsAreClippedAndBadPositionsIgnored) {
    // Clipped at column 80 and row 25, this leaves a window 11 columns wide and 6 rows high.
    screen.window(70, 20, 95, 40);
    ScreenInfo info = screen.readScreenInfo();
    EXPECT_EQ(info.winLeft, 70);
    EXPECT_EQ(info.winTop, 20);
    EXPECT_EQ(info.winRight, 80);
    EXPECT_EQ(info.winBottom, 25);

    screen.window(90, 1, 95, 5); // nothing of it on the screen: the window stays
    EXPECT_EQ(screen.readScreenInfo().winLeft, 70);

    screen.gotoXY(3, 2);
    // Column 12 is the first outside the 11 columns. The move is dropped whole, not clamped to the
    // edge, so the cursor stays at 3, 2.
    screen.gotoXY(12, 1); // past the right edge
    screen.gotoXY(0, 1);
    EXPECT_EQ(screen.whereX(), 3);
    EXPECT_EQ(screen.whereY(), 2);
}

TEST_F(ConsoleTest, ScreenInfoInItsFileOrder) {
    screen.window(5, 3, 60, 20);
    screen.gotoXY(7, 4);
    screen.textAttr(0x1F);
    const ScreenInfo info = screen.readScreenInfo();
    // Window edges first, then the attribute 0x1F; further on the mode 3, 25 rows, 80 columns and
    // the cursor. The cursor is relative to the window: 7, 4 here is column 11, row 6 of the
    // screen.
    const uint8_t expected[11] = {5, 3, 60, 20, 0x1F, 0x07, 3, 25, 80, 7, 4};
    uint8_t bytes[11];
    // Comparing raw bytes pins the layout itself: a reordered field or padding between fields
    // would show up.
    std::memcpy(bytes, &info, sizeof bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 11),
              std::vector<uint8_t>(expected, expected + 11));
}

TEST_F(ConsoleTest, TextModes) {
    struct Case {
        int mode;
        bool colourDisplay;
        int reportedMode;
        int rows;
    };
    const Case cases[] = {
        {3, true, 3, 25}, {64, true, 64, 50}, {7, true, 7, 25},
        {1, true, 3, 25}, {64, false, 7, 50}, {3, false, 7, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MemoryDisplay modeDisplay(c.colourDisplay);
        screen.attach(modeDisplay);
        // Window, attribute, cursor shape and text are all changed first, so the checks below
        // prove that setting a mode resets them.
        screen.window(2, 2, 10, 10);
        screen.textAttr(0x4F);
        screen.setCursorShape(cursor_shapes::hidden);
        screen.putText("x");
        screen.setTextMode(c.mode);
        const ScreenInfo info = screen.readScreenInfo();
        EXPECT_EQ(screen.textMode(), c.reportedMode);
        EXPECT_EQ(info.currentMode, c.reportedMode);
        EXPECT_EQ(screen.screenRows(), c.rows);
        EXPECT_EQ(info.screenHeight, c.rows);
        EXPECT_EQ(info.winBottom, c.rows);
        EXPECT_EQ(info.winLeft, 1);
        EXPECT_EQ(info.attribute, 0x07);
        EXPECT_EQ(screen.cursorShape(), cursor_shapes::underline);
        EXPECT_EQ(screen.cellAt(2, 2), (Cell{' ', 0x07}));
        // modeDisplay ends with this round, so the console goes back to the fixture's display
        // while both still exist.
        screen.attach(display);
    }
}

TEST_F(ConsoleTest, FloodOfTextScrollsTheFullWidthWindow) {
    screen.window(1, 1, 80, 24);
    std::string flood;
    for (int line = 0; line < 1000; ++line) {
        flood += "line " + std::to_string(line) + "\r\n";
    }
    screen.putText(reinterpret_cast<const uint8_t*>(flood.data()), flood.size());
    // The last line ends in CR LF too, which leaves row 24 blank for the cursor. Rows 1 to 23 hold
    // the newest 23 lines, 977 to 999.
    EXPECT_EQ(text(22).substr(0, 8), "line 998");
    EXPECT_EQ(text(23).substr(0, 8), "line 999");
    EXPECT_EQ(text(24), std::string(80, ' '));
    EXPECT_EQ(text(25), std::string(80, ' '));
    EXPECT_EQ(screen.whereY(), 24);
}

TEST_F(ConsoleTest, PresentHandsTheFrameToTheDisplay) {
    screen.present();
    screen.present(true);
    // A forced present counts in both counters.
    EXPECT_EQ(display.presentCount, 2);
    EXPECT_EQ(display.forcedPresentCount, 1);
}

} // namespace
