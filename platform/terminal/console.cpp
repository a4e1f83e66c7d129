/*
 * Keeps the text screen as a grid of cells and changes only that grid; nothing reaches a terminal
 * until present hands the frame to the attached display. Output calls funnel into one template,
 * putCharacters, which moves the cursor, wraps and scrolls inside the current window. Rows leaving
 * the top of the history window are pushed to the scrollback before their cells are overwritten.
 * Window bounds and cursor are held 0-based and absolute, while callers pass and receive 1-based
 * values. Drawing indexes the grid without checks, so window, gotoXY and setTextMode must keep
 * both inside the frame.
 */
#include "platform/terminal/console.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/memory_display.h"
#include "platform/terminal/scrollback_history.h"

namespace {

int rowsOfMode(int mode) {
    return mode == text_modes::colour80x50 ? 50 : 25;
}

// Stands in until attach is called, so display_ is never null and textMode and present can use it
// unchecked.
MemoryDisplay& detachedDisplay() {
    static MemoryDisplay display;
    return display;
}

} // namespace

Console::Console() : display_(&detachedDisplay()) {
    setTextMode(text_modes::colour80x25);
}

// Only the address is kept, so the display must outlive its use here.
void Console::attach(Display& display) {
    display_ = &display;
}

void Console::setTextMode(int mode) {
    if (mode != text_modes::monochrome80x25 && mode != text_modes::colour80x50) {
        mode = text_modes::colour80x25;
    }
    mode_ = mode;
    // The row count comes first because the grid size and the window's bottom below are taken from
    // it.
    frame_.rows = rowsOfMode(mode);
    frame_.cells.assign(static_cast<size_t>(frame_.rows) * columns, Cell{' ', normalAttribute_});
    frame_.cursorShape = cursor_shapes::underline;
    attribute_ = normalAttribute_;
    left_ = 0;
    top_ = 0;
    right_ = columns - 1;
    bottom_ = frame_.rows - 1;
    frame_.cursorColumn = 0;
    frame_.cursorRow = 0;
    shownCursor_ = {-1, -1};
    popups_.clear();
    frame_.popupTop = -1;
    frame_.popupBottom = -1;
}

// mode_ keeps what was set, so a 50-row screen still has 50 rows while 7 is reported.
int Console::textMode() const {
    return display_->hasColour() ? mode_ : text_modes::monochrome80x25;
}

ScreenInfo Console::readScreenInfo() const {
    auto byte = [](int value) { return static_cast<uint8_t>(value); };
    return ScreenInfo{byte(left_ + 1), byte(top_ + 1),   byte(right_ + 1), byte(bottom_ + 1),
                      attribute_,      normalAttribute_, byte(textMode()), byte(frame_.rows),
                      byte(columns),   byte(whereX()),   byte(whereY())};
}

void Console::window(int left, int top, int right, int bottom) {
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, static_cast<int>(columns));
    bottom = std::min(bottom, frame_.rows);
    // Rejected before any member changes, so the old window and cursor stay whole. On 25 rows,
    // window(1, 20, 100, 30) is clipped to columns 1-80 and rows 20-25, but window(1, 30, 80, 40)
    // is ignored.
    if (left > right || top > bottom) {
        return;
    }
    left_ = left - 1;
    top_ = top - 1;
    right_ = right - 1;
    bottom_ = bottom - 1;
    frame_.cursorColumn = left_;
    frame_.cursorRow = top_;
}

void Console::gotoXY(int x, int y) {
    const int column = left_ + x - 1;
    const int row = top_ + y - 1;
    if (column < left_ || column > right_ || row < top_ || row > bottom_) {
        return;
    }
    frame_.cursorColumn = column;
    frame_.cursorRow = row;
}

void Console::textColor(int colour) {
    // Keeps the background bits 0x70 and replaces the rest: textColor(0x8E) on 0x17 gives 0x10 |
    // 0x8E = 0x9E. A following textBackground(4) gives 0x8E | 0x40 = 0xCE, blink and foreground
    // untouched.
    attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | (colour & 0x8F));
}

void Console::textBackground(int colour) {
    attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((colour & 0x07) << 4));
}

void Console::textAttr(int attribute) {
    attribute_ = static_cast<uint8_t>(attribute);
}

void Console::putChar(uint8_t character) {
    putText(&character, 1);
}

void Console::putText(const char* text) {
    putText(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

void Console::putText(const uint8_t* bytes, size_t count) {
    putCharacters(bytes, count);
}

void Console::putCells(const Cell* cells, size_t count) {
    putCharacters(cells, count);
}

namespace {

// These overloads let one template serve both inputs: plain bytes take the current attribute,
// while cells keep their own and ignore it.
uint8_t characterOf(uint8_t byte) {
    return byte;
}
uint8_t characterOf(const Cell& cell) {
    return cell.character;
}
Cell cellOf(uint8_t byte, uint8_t attribute) {
    return Cell{byte, attribute};
}
Cell cellOf(const Cell& cell, uint8_t) {
    return cell;
}

} // namespace

// The hot path of a data flood: no calls per byte except for the line moves. In a full-width
// window (the data screen) the rows that scroll in at the bottom are written after the window,
// into pendingRows_, and moved in with one scroll of many rows: the screen and the history end
// exactly as scrolling row by row would leave them, without moving the window for every line.
template <class Character> void Console::putCharacters(const Character* characters, size_t count) {
    // Cursor and attribute live in locals during the loop and the cursor is stored back at the
    // end; the scroll helpers called meanwhile do not read the stored cursor.
    int column = frame_.cursorColumn;
    int row = frame_.cursorRow;
    const uint8_t attribute = attribute_;
    const bool deferScrolls = left_ == 0 && right_ == columns - 1;
    size_t pending = 0;
    Cell* rowCells = &frame_.cells[static_cast<size_t>(row) * columns];
    auto lineFeed = [&] {
        if (row < bottom_) {
            ++row;
            rowCells += columns;
        } else if (!deferScrolls) {
            // The cursor stays on the bottom row, which the scroll has just blanked, so rowCells
            // still points at the right place.
            scrollWindowUp();
        } else {
            // The buffer is full, so its rows move into the frame before the first one is reused.
            if (pending == pendingRowLimit) {
                scrollInPendingRows(pending);
                pending = 0;
            }
            rowCells = &pendingRows_[pending * columns];
            // The buffer still holds text from earlier scrolls, and a short line would otherwise
            // show it to its right.
            std::fill(rowCells, rowCells + columns, Cell{' ', attribute});
            ++pending;
        }
    };
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = characterOf(characters[i]);
        switch (byte) {
        case '\r':
            column = left_;
            break;
        case '\n':
            lineFeed();
            break;
        case '\b':
            if (column > left_) {
                --column;
            }
            break;
        default:
            rowCells[column] = cellOf(characters[i], attribute);
            // Wrapping happens at once, not at the next character, so column never passes right_;
            // filling the last cell of the bottom row already scrolls.
            if (++column > right_) {
                column = left_;
                lineFeed();
            }
        }
    }
    // Until this runs the frame lacks the deferred rows. Afterwards the newest one is the window's
    // last row, which is where row has stayed.
    scrollInPendingRows(pending);
    frame_.cursorColumn = column;
    frame_.cursorRow = row;
}

// The window and then the pending rows, as one run of rows: the first pending of them scroll
// off the top (into the history, in order), the last rows of the run are the window.
void Console::scrollInPendingRows(size_t pending) {
    if (pending == 0) {
        return;
    }
    const size_t height = static_cast<size_t>(bottom_ - top_ + 1);
    auto runRow = [&](size_t index) -> const Cell* {
        return index < height ? &frame_.at(0, top_ + static_cast<int>(index))
                              : &pendingRows_[(index - height) * columns];
    };
    // The history must be fed first, since runRow reads window rows that the move below
    // overwrites.
    if (history_ != nullptr && inHistoryWindow()) {
        for (size_t index = 0; index < pending; ++index) {
            history_->push(runRow(index));
        }
    }
    Cell* window = &frame_.at(0, top_);
    const size_t kept = pending < height ? height - pending : 0;
    if (kept > 0) {
        std::memmove(window, window + pending * columns, kept * columns * sizeof(Cell));
    }
    // Skips pending rows that have themselves scrolled off. With 25 window rows and 3 pending, 22
    // are kept and copying starts at pending row 0; with 64 pending none are kept and it starts at
    // 64 - 25 = 39.
    const size_t firstPending = pending - (height - kept);
    std::copy_n(&pendingRows_[firstPending * columns], (height - kept) * columns,
                window + kept * columns);
}

void Console::scrollWindowUp() {
    if (history_ != nullptr && inHistoryWindow()) {
        history_->push(&frame_.at(0, top_));
    }
    const size_t width = static_cast<size_t>(right_ - left_ + 1);
    if (width == columns) {
        // The data screen: its rows lie end to end.
        std::memmove(&frame_.at(0, top_), &frame_.at(0, top_ + 1),
                     static_cast<size_t>(bottom_ - top_) * columns * sizeof(Cell));
    } else {
        // Moves row by row so that cells left and right of the window stay as they are.
        for (int row = top_; row < bottom_; ++row) {
            std::memmove(&frame_.at(left_, row), &frame_.at(left_, row + 1), width * sizeof(Cell));
        }
    }
    fillCells(bottom_, left_, right_);
}

void Console::fillCells(int row, int fromColumn, int toColumn) {
    // toColumn is inclusive, hence the + 1 for the end pointer; it must not be less than
    // fromColumn.
    std::fill(&frame_.at(fromColumn, row), &frame_.at(toColumn, row) + 1, Cell{' ', attribute_});
}

void Console::clearToEndOfRow() {
    fillCells(frame_.cursorRow, frame_.cursorColumn, right_);
}

void Console::clearWindow() {
    for (int row = top_; row <= bottom_; ++row) {
        fillCells(row, left_, right_);
    }
    frame_.cursorColumn = left_;
    frame_.cursorRow = top_;
}

CellBlock Console::saveRect(int left, int top, int right, int bottom) const {
    CellBlock saved;
    if (left > right || top > bottom) {
        return saved;
    }
    saved.reserve(static_cast<size_t>(right - left + 1) * static_cast<size_t>(bottom - top + 1));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            // Positions off the screen still add a cell, so the block has the full rectangle's
            // size, which restoreRect's counting relies on.
            saved.push_back(cellAt(x, y));
        }
    }
    return saved;
}

void Console::restoreRect(int left, int top, int right, int bottom, const CellBlock& cells) {
    size_t index = 0;
    for (int y = top; y <= bottom; ++y) {
        // index advances for cells off the screen too, keeping later rows aligned: for columns
        // 79-82, indexes 2 and 3 are skipped and row two starts at 4.
        for (int x = left; x <= right; ++x, ++index) {
            if (index >= cells.size()) {
                return;
            }
            if (x >= 1 && x <= columns && y >= 1 && y <= frame_.rows) {
                frame_.at(x - 1, y - 1) = cells[index];
            }
        }
    }
}

Cell Console::cellAt(int x, int y) const {
    if (x < 1 || x > columns || y < 1 || y > frame_.rows) {
        return Cell{};
    }
    return frame_.at(x - 1, y - 1);
}

std::string Console::rowText(int y) const {
    std::string text;
    for (int x = 1; x <= columns; ++x) {
        text.push_back(static_cast<char>(cellAt(x, y).character));
    }
    return text;
}

void Console::openPopup(int top, int bottom) {
    // Stored clipped and 0-based: openPopup(0, 30) on 25 rows gives 0 and 24.
    popups_.emplace_back(std::max(top, 1) - 1, std::min(bottom, frame_.rows) - 1);
    frame_.popupTop = popups_.back().first;
    frame_.popupBottom = popups_.back().second;
}

void Console::closePopup() {
    if (!popups_.empty()) {
        popups_.pop_back();
    }
    // Uncovers the popup beneath, or -1 when none is left; a call with none open is harmless.
    frame_.popupTop = popups_.empty() ? -1 : popups_.back().first;
    frame_.popupBottom = popups_.empty() ? -1 : popups_.back().second;
}

// The rows matter even with a null history, because present uses the same window to decide on the
// overlay and the cursor shown elsewhere.
void Console::keepScrolledRows(ScrollbackHistory* history, int top, int bottom) {
    history_ = history;
    historyTop_ = top - 1;
    historyBottom_ = bottom - 1;
}

bool Console::inHistoryWindow() const {
    // All four edges must match exactly, so any other window stops both history and overlay until
    // this one is set again.
    return left_ == 0 && right_ == columns - 1 && top_ == historyTop_ && bottom_ == historyBottom_;
}

bool Console::present(bool force) {
    const bool cursorElsewhere = shownCursor_.first >= 0 && shownCursor_.second < frame_.rows;
    if ((overlay_ != nullptr || cursorElsewhere) && inHistoryWindow()) {
        // Works on a copy so that the overlay and the moved cursor never enter frame_, where later
        // output would build on them.
        shown_ = frame_;
        if (cursorElsewhere) {
            shown_.cursorColumn = shownCursor_.first;
            shown_.cursorRow = shownCursor_.second;
        }
        if (overlay_ != nullptr) {
            // Runs after the cursor is placed, so the overlay gets the frame with its final cursor
            // and may change it.
            overlay_->cover(shown_);
        }
        return display_->show(shown_, force);
    }
    return display_->show(frame_, force);
}

Console& console() {
    static Console theConsole;
    return theConsole;
}
