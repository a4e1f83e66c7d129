/*
 * Cuts a frame that is taller than the terminal down to the terminal's height. project relies on
 * the condition applies tests: with more terminal rows than frame rows the range for first_ would
 * be empty. first_ lives on between calls, so each projection starts from the rows shown last and
 * moves them only when the popup or the cursor lies outside.
 */
#include "platform/terminal/viewport.h"

#include <algorithm>
#include <cstring>

bool Viewport::applies(int frameRows, int terminalColumns, int terminalRows) {
    return terminalColumns >= ScreenFrame::columns && terminalRows >= minimumRows &&
           terminalRows < frameRows;
}

void Viewport::project(const ScreenFrame& frame, int terminalRows, ScreenFrame& visible) {
    const int statusRow = frame.rows - 1;
    const int shownData = terminalRows - 1;
    // The highest first row that still fills the view. A 25-row frame on a 20-row terminal has its
    // status bar on row 24 and 19 data rows shown, so lastFirst is 5 and the view ends at row 23.
    const int lastFirst = statusRow - shownData;
    // Brings rows top..bottom into view, moving no further than needed.
    auto takeIn = [&](int top, int bottom) {
        if (bottom - top + 1 > shownData) {
            first_ = top; // too tall: its top part, where titles and questions are
        } else if (top < first_) {
            first_ = top;
        } else if (bottom > first_ + shownData - 1) {
            // Puts bottom on the last data row: with 19 rows shown from row 2, a cursor on row 22
            // moves first_ to 22 - 19 + 1 = 4.
            first_ = bottom - shownData + 1;
        }
    };
    if (first_ < 0) {
        first_ = lastFirst;
    }
    if (frame.popupTop >= 0 && frame.popupTop < statusRow) {
        // An open popup goes before the cursor. Its bottom is cut at the last data row, because
        // the status bar is copied on its own.
        takeIn(frame.popupTop, std::min(frame.popupBottom, statusRow - 1));
    } else if (frame.cursorRow < statusRow) {
        takeIn(frame.cursorRow, frame.cursorRow);
    }
    // Needed after a resize: first_ may come from a smaller terminal, where it could be larger.
    first_ = std::clamp(first_, 0, lastFirst);

    visible.rows = terminalRows;
    visible.cells.resize(static_cast<size_t>(terminalRows) * ScreenFrame::columns);
    std::memcpy(visible.cells.data(), &frame.at(0, first_),
                static_cast<size_t>(shownData) * ScreenFrame::columns * sizeof(Cell));
    std::memcpy(&visible.at(0, shownData), &frame.at(0, statusRow),
                ScreenFrame::columns * sizeof(Cell));
    visible.cursorColumn = frame.cursorColumn;
    visible.cursorShape = frame.cursorShape;
    if (frame.cursorRow == statusRow) {
        visible.cursorRow = shownData;
    } else if (frame.cursorRow >= first_ && frame.cursorRow < first_ + shownData) {
        visible.cursorRow = frame.cursorRow - first_;
    } else {
        // The popup can hold the view away from the cursor's row.
        visible.cursorRow = 0;
        visible.cursorShape = cursor_shapes::hidden;
    }
    visible.popupTop = -1;
    visible.popupBottom = -1;
}
