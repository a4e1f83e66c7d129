#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/screen_frame.h"

class ScrollbackHistory;

// The state of the text screen in the BIOS form the settings file stores, in this exact order.
// Window and cursor are 1-based; the cursor is relative to the window.
struct ScreenInfo {
    uint8_t winLeft;
    uint8_t winTop;
    uint8_t winRight;
    uint8_t winBottom;
    uint8_t attribute;
    uint8_t normalAttribute;
    uint8_t currentMode;
    uint8_t screenHeight;
    uint8_t screenWidth;
    uint8_t cursorX;
    uint8_t cursorY;
};
static_assert(sizeof(ScreenInfo) == 11, "ScreenInfo is an 11-byte file record");

// Shows the console's cells somewhere: on the real terminal, or nowhere (tests read the grid).
class Display {
public:
    virtual ~Display() = default;
    // A display without colours makes the console report the monochrome mode 7.
    virtual bool hasColour() const = 0;
    // Brings what is shown up to date with frame. Without force the display may put it off
    // when it showed a frame only a few milliseconds ago; a later call catches up. False when
    // it put the frame off.
    virtual bool show(const ScreenFrame& frame, bool force) = 0;
    // How many rows of a frame of frameRows rows are on the screen now: all of them, or the
    // viewport's rows on a shorter terminal (the status bar and the data rows above it).
    virtual int rowsShown(int frameRows) { return frameRows; }
};

// Something shown over the screen's cells without changing them: a view drawn into the frame
// that goes to the display.
class ScreenOverlay {
public:
    virtual ~ScreenOverlay() = default;
    virtual void cover(ScreenFrame& shown) const = 0;
};

namespace text_modes {
constexpr int colour80x25 = 3;
constexpr int monochrome80x25 = 7;
constexpr int colour80x50 = 64;
} // namespace text_modes

// The PC text screen: 80 columns by 25 or 50 rows of cells, an output window with clipped
// writing, wrapping and scrolling, a cursor and the current attribute. All coordinates are
// 1-based; gotoXY/whereX/whereY are relative to the window, everything else is absolute.
class Console {
public:
    static constexpr int columns = ScreenFrame::columns;

    Console();

    // The display that present() feeds. Until one is attached the console shows nothing.
    void attach(Display& display);
    Display& attachedDisplay() const { return *display_; }

    // 3 = 80x25 colour, 64 = 80x50, 7 = 80x25 monochrome; any other mode is taken as 3.
    // A mode switch clears the screen, resets window, cursor (also one shown elsewhere),
    // attribute and cursor shape.
    void setTextMode(int mode);
    // The mode as reported: 7 on a display without colours, whatever was set.
    int textMode() const;
    int screenRows() const { return frame_.rows; }
    ScreenInfo readScreenInfo() const;

    // Sets the output window, clipped to the screen; a window with nothing left after clipping
    // is ignored. The cursor goes to the window's top left.
    void window(int left, int top, int right, int bottom);
    // A position outside the window is ignored.
    void gotoXY(int x, int y);
    int whereX() const { return frame_.cursorColumn - left_ + 1; }
    int whereY() const { return frame_.cursorRow - top_ + 1; }

    // Foreground: the low four bits and the blink bit (128). Background: the low three bits.
    void textColor(int colour);
    void textBackground(int colour);
    void textAttr(int attribute);
    uint8_t attribute() const { return attribute_; }

    // CR goes to the window's first column, LF one row down, BS one column left (not past the
    // first); every other byte is drawn as its code-page 437 glyph. Output wraps at the window's
    // right edge and scrolls the window up when it passes the last row.
    void putChar(uint8_t character);
    void putText(const char* text);
    void putText(const uint8_t* bytes, size_t count);
    // The same with an attribute of each character's own (the cells' characters are the bytes:
    // CR, LF and BS move the cursor).
    void putCells(const Cell* cells, size_t count);

    // Spaces in the current attribute from the cursor to the window's right edge; the cursor
    // stays.
    void clearToEndOfRow();
    // Spaces in the current attribute over the window; the cursor goes to its top left.
    void clearWindow();

    // A rectangle in screen coordinates, row by row. Cells off the screen are saved as blanks
    // and not restored; a buffer of another size restores what it holds and no more.
    CellBlock saveRect(int left, int top, int right, int bottom) const;
    void restoreRect(int left, int top, int right, int bottom, const CellBlock& cells);

    // Screen coordinates; a position off the screen gives a blank.
    Cell cellAt(int x, int y) const;
    // The characters of screen row y as they are stored (CP437 bytes), 80 of them.
    std::string rowText(int y) const;

    // The rows (1-based, inclusive) of a popup drawn over the screen, from its opening to its
    // closing. Popups over each other close in reverse order; the frame names the newest.
    void openPopup(int top, int bottom);
    void closePopup();

    // BIOS form (see cursor_shapes); set at the mode's default by setTextMode.
    uint16_t cursorShape() const { return frame_.cursorShape; }
    void setCursorShape(uint16_t shape) { frame_.cursorShape = shape; }

    // Rows that scroll off the top of the full-width window from row top to row bottom (the
    // data screen) go to history; null keeps none.
    void keepScrolledRows(ScrollbackHistory* history, int top, int bottom);
    // The overlay covers what the display is shown while that window is the current one, so a
    // popup (which sets a window of its own) shows over the cells beneath it; null for none.
    void setOverlay(const ScreenOverlay* overlay) { overlay_ = overlay; }
    // While that window is the current one, the display shows the cursor at this screen cell
    // instead of the window's own (an input row below the data screen); 0, 0 for none.
    void showCursorAt(int x, int y) { shownCursor_ = {x - 1, y - 1}; }

    // Hands the current frame to the display. Call after a pass that changed the screen; force
    // before waiting for anything, so the screen is shown while the program waits.
    // False when the display put the frame off (see Display::show).
    bool present(bool force = false);
    // The cursor in the frame is always inside the window.
    const ScreenFrame& frame() const { return frame_; }

private:
    template <class Character> void putCharacters(const Character* characters, size_t count);
    void scrollWindowUp();
    // Ends pending scrolls of putText: see there.
    void scrollInPendingRows(size_t pending);
    void fillCells(int row, int fromColumn, int toColumn);

    bool inHistoryWindow() const;

    ScreenFrame frame_;
    // Rows a full-width window has scrolled in during one putText, not yet moved into the frame.
    static constexpr size_t pendingRowLimit = 64;
    std::vector<Cell> pendingRows_ = std::vector<Cell>(pendingRowLimit * columns);
    std::vector<std::pair<int, int>> popups_;
    Display* display_;
    ScrollbackHistory* history_ = nullptr;
    int historyTop_ = 0;
    int historyBottom_ = 0;
    const ScreenOverlay* overlay_ = nullptr;
    std::pair<int, int> shownCursor_{-1, -1};
    // What the display is given while an overlay covers the frame.
    ScreenFrame shown_;
    int mode_ = text_modes::colour80x25;
    // Window, 0-based and inclusive.
    int left_ = 0;
    int top_ = 0;
    int right_ = columns - 1;
    int bottom_ = 24;
    uint8_t attribute_ = 0x07;
    uint8_t normalAttribute_ = 0x07;
};

// The program's one console. The program entry or a test attaches its display.
Console& console();
