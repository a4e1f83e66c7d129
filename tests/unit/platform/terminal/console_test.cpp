/*
 * Checks a text console with one-based coordinates, a current attribute and a clipped output
 * window, by driving it on a memory display and reading the cells back. The tests write through
 * putText or putChar, then compare row text, single cells, the cursor or a copy of the cell buffer
 * with the expected screen. Cursor positions are relative to the window, while rowText, cellAt,
 * saveRect and restoreRect take screen coordinates, so many expected values convert between the
 * two. The fixture attaches the display before it sets the text mode.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/memory_display.h"

using namespace std::string_view_literals;

namespace {

// A fresh 80x25 colour console on a memory display for every test.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_.attach(display_);
        screen_.setTextMode(text_modes::colour80x25);
    }

    // Characters of columns left..right of a screen row.
    std::string text(int row, int left = 1, int right = 80) const {
        // Columns are one-based and inclusive: left 11 and right 15 become substr(10, 5).
        return screen_.rowText(row).substr(static_cast<size_t>(left - 1),
                                           static_cast<size_t>(right - left + 1));
    }

    // Declared before screen_, so it is destroyed after the console that was attached to it.
    MemoryDisplay display_;
    Console screen_;
};

// The wrap happens at once, not with the next character: the 15th letter already scrolls the
// window, and the 20th scrolls it again. The checks on row 1, row 6 and columns 10 and 16 hold
// that neither text nor scrolling reaches cells around the window.
TEST_F(ConsoleTest, WritesWrapsAtTheWindowEdgeAndScrollsTheWindowOnly) {
    screen_.putText("above");
    screen_.window(11, 3, 15, 5);
    screen_.putText("abcdefghijklmnopqrst");
    // 20 characters in a 5x3 window: the fourth row pushed the first out, and the wrap after
    // the last column left the cursor on a fresh bottom row.
    EXPECT_EQ(text(3, 11, 15), "klmno");
    EXPECT_EQ(text(4, 11, 15), "pqrst");
    EXPECT_EQ(text(5, 11, 15), "     ");
    EXPECT_EQ(screen_.whereX(), 1);
    EXPECT_EQ(screen_.whereY(), 3);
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
    // Positions are in a window of 5 columns by 3 rows. For "a\n\n\nb" the a leaves the cursor in
    // column 2, two line feeds reach row 3, the third scrolls the a away, and b lands in column 2
    // of row 3, so the cursor ends at 3, 3. The sv suffix keeps the NUL as part of the text, where
    // a plain literal would end at it.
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
        // The clear goes through the full-size window, so nothing of the previous case is left
        // when the window is narrowed.
        screen_.window(1, 1, 80, 25);
        screen_.clearWindow();
        screen_.window(1, 1, 5, 3);
        screen_.putText(reinterpret_cast<const uint8_t*>(c.output.data()), c.output.size());
        EXPECT_EQ(screen_.whereX(), c.x);
        EXPECT_EQ(screen_.whereY(), c.y);
        EXPECT_EQ(text(1, 1, 5), c.row1);
        EXPECT_EQ(text(2, 1, 5), c.row2);
    }
}

// Every cell of the screen, characters and attributes.
std::vector<Cell> snapshot(const Console& screen) {
    // Returned by value, so the copy keeps its cells while the test goes on drawing.
    return screen.frame().cells;
}

TEST_F(ConsoleTest, OverlappingRectanglesRestoreEveryCell) {
    // Stops at row 24: the wrap after column 80 then only moves to row 25, while filling row 25 as
    // well would scroll the pattern.
    for (int row = 1; row <= 24; ++row) {
        screen_.gotoXY(1, row);
        screen_.textAttr(row * 7);
        for (int column = 1; column <= 80; ++column) {
            screen_.putChar(static_cast<uint8_t>(row * 80 + column));
        }
    }
    const std::vector<Cell> before = snapshot(screen_);

    // Two popups, the second over the first, closed in reverse order.
    const CellBlock under1 = screen_.saveRect(10, 5, 50, 15);
    // Both edges belong to the rectangle: columns 10 to 50 are 41, rows 5 to 15 are 11.
    ASSERT_EQ(under1.size(), 41u * 11u);
    screen_.window(10, 5, 50, 15);
    screen_.textAttr(0x30);
    screen_.clearWindow();
    const std::vector<Cell> withFirst = snapshot(screen_);
    // Saved after the first popup is drawn, so it holds that popup's cells where the two overlap
    // (columns 30 to 50, rows 10 to 15). This is why the blocks must be restored last saved first;
    // the other order would put those cells back over the original screen.
    const CellBlock under2 = screen_.saveRect(30, 10, 70, 20);
    screen_.window(30, 10, 70, 20);
    screen_.textAttr(0x4F);
    screen_.clearWindow();
    screen_.putText("second popup");

    screen_.restoreRect(30, 10, 70, 20, under2);
    EXPECT_EQ(snapshot(screen_), withFirst);
    screen_.restoreRect(10, 5, 50, 15, under1);
    EXPECT_EQ(snapshot(screen_), before);
}

TEST_F(ConsoleTest, RectanglesPartlyOffTheScreenNeverTouchOtherCells) {
    screen_.putText("keep");
    const std::vector<Cell> before = snapshot(screen_);
    const CellBlock saved = screen_.saveRect(70, 20, 90, 30);
    // The block keeps the size asked for, 21 by 11, though only columns 70 to 80 and rows 20 to 25
    // exist. Cells off the screen are saved as default cells, and restoring skips them, so the
    // layout of the block does not depend on the clipping.
    ASSERT_EQ(saved.size(), 21u * 11u);
    EXPECT_EQ(saved.back(), Cell{});
    screen_.restoreRect(70, 20, 90, 30, CellBlock(saved.size(), Cell{'x', 0x12}));
    EXPECT_EQ(screen_.cellAt(80, 25), (Cell{'x', 0x12}));
    EXPECT_EQ(screen_.cellAt(1, 1).character, 'k');

    // A buffer of the wrong size restores what it holds and no more.
    screen_.restoreRect(70, 20, 90, 30, saved);
    EXPECT_EQ(snapshot(screen_), before);
    // Three cells for a rectangle of 2000: they fill columns 1 to 3 of the first row, and the p of
    // "keep" stays.
    screen_.restoreRect(1, 1, 80, 25, CellBlock(3, Cell{'y', 0x07}));
    EXPECT_EQ(screen_.rowText(1).substr(0, 5), "yyyp ");
    // The right edge lies left of the left one, which gives an empty block.
    EXPECT_TRUE(screen_.saveRect(5, 5, 4, 5).empty());
}

TEST_F(ConsoleTest, AttributeRules) {
    struct Case {
        const char* name;
        void (*apply)(Console&);
        uint8_t attribute;
    };
    // Each case starts from 0x17, white on blue. The low four bits are the foreground, bits 4-6
    // the background and bit 7 the blink. For 0x7A the foreground keeps only 0x0A, and with the
    // old background 0x10 that gives 0x1A. A background of 15 is cut to 7, giving 0x77.
    const Case cases[] = {
        {"foreground keeps the background", [](Console& c) { c.textColor(14); }, 0x1E},
        {"foreground takes the blink bit", [](Console& c) { c.textColor(15 + 128); }, 0x9F},
        {"foreground drops bits 4-6", [](Console& c) { c.textColor(0x7A); }, 0x1A},
        {"background keeps three bits", [](Console& c) { c.textBackground(15); }, 0x77},
        {"background keeps foreground and blink",
         [](Console& c) {
             c.textColor(0x8C);
             c.textBackground(2);
         },
         0xAC},
        {"attribute as given", [](Console& c) { c.textAttr(0xF1); }, 0xF1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen_.textAttr(0x17);
        c.apply(screen_);
        EXPECT_EQ(screen_.attribute(), c.attribute);
        screen_.gotoXY(1, 1);
        screen_.putChar('x');
        EXPECT_EQ(screen_.cellAt(1, 1).attribute, c.attribute);
    }
}

TEST_F(ConsoleTest, ClearingUsesTheCurrentAttributeInsideTheWindow) {
    screen_.putText("0123456789");
    screen_.window(3, 1, 8, 2);
    screen_.textAttr(0x4E);
    // Column 3 of a window that starts at column 3 is screen column 5, so the clear covers screen
    // columns 5 to 8 and leaves the 8 and 9 beyond the window.
    screen_.gotoXY(3, 1);
    screen_.clearToEndOfRow();
    EXPECT_EQ(screen_.rowText(1).substr(0, 10), "0123    89");
    EXPECT_EQ(screen_.cellAt(5, 1).attribute, 0x4E);
    EXPECT_EQ(screen_.cellAt(4, 1).attribute, 0x07);
    EXPECT_EQ(screen_.whereX(), 3);

    screen_.clearWindow();
    EXPECT_EQ(screen_.cellAt(3, 2), (Cell{' ', 0x4E}));
    EXPECT_EQ(screen_.cellAt(2, 2), (Cell{' ', 0x07}));
    EXPECT_EQ(screen_.cellAt(3, 3), (Cell{' ', 0x07}));
    EXPECT_EQ(screen_.whereX(), 1);
    EXPECT_EQ(screen_.whereY(), 1);
}

TEST_F(ConsoleTest, WindowsAreClippedAndBadPositionsIgnored) {
    screen_.window(70, 20, 95, 40);
    ScreenInfo info = screen_.readScreenInfo();
    EXPECT_EQ(info.winLeft, 70);
    EXPECT_EQ(info.winTop, 20);
    EXPECT_EQ(info.winRight, 80);
    EXPECT_EQ(info.winBottom, 25);

    screen_.window(90, 1, 95, 5); // nothing of it on the screen: the window stays
    EXPECT_EQ(screen_.readScreenInfo().winLeft, 70);

    // The clipped window is 11 columns wide and 6 rows high, so column 12 is the first one
    // outside. A rejected move leaves the cursor where the last valid one put it.
    screen_.gotoXY(3, 2);
    screen_.gotoXY(12, 1); // past the right edge
    screen_.gotoXY(0, 1);
    EXPECT_EQ(screen_.whereX(), 3);
    EXPECT_EQ(screen_.whereY(), 2);
}

TEST_F(ConsoleTest, ScreenInfoInItsFileOrder) {
    screen_.window(5, 3, 60, 20);
    screen_.gotoXY(7, 4);
    screen_.textAttr(0x1F);
    const ScreenInfo info = screen_.readScreenInfo();
    const uint8_t expected[11] = {5, 3, 60, 20, 0x1F, 0x07, 3, 25, 80, 7, 4};
    uint8_t bytes[11];
    // Compared as raw bytes, so a reordered field, a wider one or padding between them fails, even
    // if the fields read by name still look right.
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
    // Mode 1 becomes 3 on a colour display. On a monochrome one the reported mode is 7, yet 64
    // still gives 50 rows.
    const Case cases[] = {
        {3, true, 3, 25}, {64, true, 64, 50}, {7, true, 7, 25},
        {1, true, 3, 25}, {64, false, 7, 50}, {3, false, 7, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MemoryDisplay modeDisplay(c.colourDisplay);
        screen_.attach(modeDisplay);
        // Window, attribute, cursor shape and a cell are all moved off their defaults first, so
        // the checks below show that setTextMode resets them.
        screen_.window(2, 2, 10, 10);
        screen_.textAttr(0x4F);
        screen_.setCursorShape(cursor_shapes::hidden);
        screen_.putText("x");
        screen_.setTextMode(c.mode);
        const ScreenInfo info = screen_.readScreenInfo();
        EXPECT_EQ(screen_.textMode(), c.reportedMode);
        EXPECT_EQ(info.currentMode, c.reportedMode);
        EXPECT_EQ(screen_.screenRows(), c.rows);
        EXPECT_EQ(info.screenHeight, c.rows);
        EXPECT_EQ(info.winBottom, c.rows);
        EXPECT_EQ(info.winLeft, 1);
        EXPECT_EQ(info.attribute, 0x07);
        EXPECT_EQ(screen_.cursorShape(), cursor_shapes::underline);
        EXPECT_EQ(screen_.cellAt(2, 2), (Cell{' ', 0x07}));
        // modeDisplay ends with this iteration, so the console goes back to the fixture's display
        // before that.
        screen_.attach(display_);
    }
}

TEST_F(ConsoleTest, FloodOfTextScrollsTheFullWidthWindow) {
    screen_.window(1, 1, 80, 24);
    std::string flood;
    for (int line = 0; line < 1000; ++line) {
        flood += "line " + std::to_string(line) + "\r\n";
    }
    screen_.putText(reinterpret_cast<const uint8_t*>(flood.data()), flood.size());
    EXPECT_EQ(text(22).substr(0, 8), "line 998");
    EXPECT_EQ(text(23).substr(0, 8), "line 999");
    EXPECT_EQ(text(24), std::string(80, ' '));
    EXPECT_EQ(text(25), std::string(80, ' '));
    EXPECT_EQ(screen_.whereY(), 24);
}

TEST_F(ConsoleTest, PresentHandsTheFrameToTheDisplay) {
    screen_.present();
    screen_.present(true);
    // A forced present counts in both totals.
    EXPECT_EQ(display_.presentCount, 2);
    EXPECT_EQ(display_.forcedPresentCount, 1);
}

} // namespace
