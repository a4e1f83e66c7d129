/*
 * Checks how Viewport fits a frame into a terminal with fewer rows. The frame's last row, the
 * status bar, stays on the terminal's last row, and the rows above it show a window of data rows
 * that moves to keep the cursor or an open popup in view. Each frame row carries its own number,
 * so the tests can read from the projected frame which rows were chosen. A Viewport remembers its
 * position between calls to project, so the order of the calls matters.
 */
#include <gtest/gtest.h>
#include <string>

#include "platform/terminal/viewport.h"

namespace {

// A frame whose every row starts with its own number, so a shown row tells which it is.
ScreenFrame numberedFrame(int rows) {
    ScreenFrame frame;
    frame.rows = rows;
    // The cells lie row after row, and the ones left at their default value must read as a space,
    // since that is where frameRowShownAt stops.
    frame.cells.assign(static_cast<size_t>(rows) * ScreenFrame::columns, Cell{});
    for (int row = 0; row < rows; ++row) {
        const std::string number = std::to_string(row);
        for (size_t i = 0; i < number.size(); ++i) {
            frame.at(static_cast<int>(i), row).character = static_cast<uint8_t>(number[i]);
        }
    }
    return frame;
}

// Reads the digits from the left edge up to the first space. A row that begins with a space gives
// an empty string, on which stoi throws, so this suits only rows from numberedFrame.
int frameRowShownAt(const ScreenFrame& visible, int row) {
    std::string number;
    for (int column = 0; visible.at(column, row).character != ' '; ++column) {
        number.push_back(static_cast<char>(visible.at(column, row).character));
    }
    return std::stoi(number);
}

TEST(ViewportTest, AppliesFromTwentyRowsUpToOneShortOfTheFrame) {
    struct Case {
        int frameRows, columns, rows;
        bool applies;
    };
    // The terminal needs at least 80 columns and from 20 rows up to one less than the frame has.
    // For 25 frame rows that is 20 to 24, for 50 it is 20 to 49; with as many rows as the frame or
    // more, there is nothing to cut.
    const Case cases[] = {
        {25, 80, 24, true},  {25, 80, 20, true},  {25, 80, 19, false}, {25, 80, 25, false},
        {25, 79, 24, false}, {25, 132, 24, true}, {50, 80, 49, true},  {50, 80, 25, true},
        {50, 80, 50, false}, {50, 80, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameRows) + " rows in " + std::to_string(c.columns) + "x" +
                     std::to_string(c.rows));
        EXPECT_EQ(Viewport::applies(c.frameRows, c.columns, c.rows), c.applies);
    }
}

TEST(ViewportTest, StatusBarOnTheLastRowAndTheDataRowsFollowTheCursor) {
    struct Step {
        const char* name;
        int cursorRow;
        int expectedFirst; // frame row shown on the terminal's first row
    };
    // 80x25 in 80x24: one data row is not shown.
    const Step steps[] = {
        {"a full screen, cursor on the newest row", 23, 1},
        {"the cursor moves up within what is shown", 5, 1},
        {"cleared: the cursor back at the top", 0, 0},
        {"writing down the screen", 12, 0},
        {"the newest row reached again", 23, 1},
        {"the status bar itself", 24, 1},
    };
    // One viewport serves all the steps, because the result depends on where the view was. With 23
    // data rows shown, cursor row 23 needs first row 23 - 22 = 1; row 5 is within 1-23 and moves
    // nothing; row 0 pulls the view to 0, where row 12 leaves it.
    Viewport viewport;
    ScreenFrame frame = numberedFrame(25);
    ScreenFrame visible;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        frame.cursorRow = step.cursorRow;
        frame.cursorColumn = 7;
        viewport.project(frame, 24, visible);
        ASSERT_EQ(visible.rows, 24);
        ASSERT_EQ(visible.cells.size(), 24u * ScreenFrame::columns);
        EXPECT_EQ(viewport.firstDataRow(), step.expectedFirst);
        for (int row = 0; row < 23; ++row) {
            EXPECT_EQ(frameRowShownAt(visible, row), step.expectedFirst + row);
        }
        EXPECT_EQ(frameRowShownAt(visible, 23), 24);
        // The status bar is frame row 24 but terminal row 23, so it has a fixed place; a data row
        // is shifted by the first row shown.
        EXPECT_EQ(visible.cursorRow,
                  step.cursorRow == 24 ? 23 : step.cursorRow - step.expectedFirst);
        EXPECT_EQ(visible.cursorColumn, 7);
        EXPECT_NE(cursorLook(visible.cursorShape), CursorLook::hidden);
    }
}

TEST(ViewportTest, AnOpenPopupIsShownWholeWhenItFits) {
    struct Case {
        const char* name;
        int frameRows, terminalRows, cursorRow, popupTop, popupBottom;
        int expectedFirst;
    };
    // A terminal of n rows shows n - 1 data rows, and the view moves no further than the popup
    // needs. The popup on rows 18-22 in 20 rows needs first row 22 - 18 = 4. In 22 rows the cursor
    // on row 23 has put the view at 3, and the popup's top pulls it back to 2. In 40 rows the view
    // 10-48 already holds rows 15-35 and stays.
    const Case cases[] = {
        // The help popup: frame rows 3-23 of 25 (0-based 2-22), over a full data screen.
        {"help in 80x24, already in view", 25, 24, 23, 2, 22, 1},
        {"help in 80x22: moves up to its top row", 25, 22, 23, 2, 22, 2},
        {"help in 80x20, taller than what is shown: its top", 25, 20, 23, 2, 22, 2},
        {"a popup low on the screen", 25, 20, 0, 18, 22, 4},
        // The help popup on 50 rows: frame rows 16-37 (0-based 15-35 drawn).
        {"help on 50 rows in 80x30", 50, 30, 48, 15, 35, 15},
        {"help on 50 rows in 80x40", 50, 40, 48, 15, 35, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewport viewport;
        ScreenFrame frame = numberedFrame(c.frameRows);
        ScreenFrame visible;
        frame.cursorRow = c.cursorRow;
        viewport.project(frame, c.terminalRows, visible); // the screen before the popup
        // Top and bottom are both rows of the popup: 2 to 22 makes 21 rows, which just fit the 21
        // data rows of a 22-row terminal.
        frame.popupTop = c.popupTop;
        frame.popupBottom = c.popupBottom;
        frame.cursorShape = cursor_shapes::hidden;
        viewport.project(frame, c.terminalRows, visible);
        EXPECT_EQ(viewport.firstDataRow(), c.expectedFirst);
        EXPECT_EQ(frameRowShownAt(visible, 0), c.expectedFirst);
        EXPECT_EQ(frameRowShownAt(visible, c.terminalRows - 1), c.frameRows - 1);
    }
}

TEST(ViewportTest, ACursorOnARowNotShownIsHidden) {
    Viewport viewport;
    ScreenFrame frame = numberedFrame(25);
    ScreenFrame visible;
    frame.cursorRow = 1;
    frame.popupTop = 10; // a popup low down takes the view away from the cursor
    frame.popupBottom = 22;
    viewport.project(frame, 20, visible);
    // With 19 of the 24 data rows shown, 5 is the lowest position of the view. Rows 5-23 hold the
    // whole popup, so the view does not go up to the cursor on row 1.
    EXPECT_EQ(viewport.firstDataRow(), 5);
    EXPECT_EQ(cursorLook(visible.cursorShape), CursorLook::hidden);
}

} // namespace
