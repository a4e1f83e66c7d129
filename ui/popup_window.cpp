/*
 * Draws framed windows over the screen and puts back what they covered. open() saves the cells and
 * draws the frame, close() restores them, and the free functions size a popup for a message or a
 * prompt and build on these two. Drawing goes through the console's current window and colours, so
 * a title or footer needs the window that open() has set. Titles, footers and messages pass
 * through printable(), which cuts them and keeps them on one row.
 */
#include "ui/popup_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "state/screen_model.h"

namespace {

namespace frame_chars {
constexpr uint8_t topLeft = 201;
constexpr uint8_t topRight = 187;
constexpr uint8_t horizontal = 205;
constexpr uint8_t vertical = 186;
constexpr uint8_t bottomLeft = 200;
constexpr uint8_t bottomRight = 188;
constexpr uint8_t rule = 196;
} // namespace frame_chars

// The longest message whose window (message + 4 columns) still lies on the 80-column screen.
constexpr size_t longestMessage = 75;

void drawBorderRow(int width, uint8_t first, uint8_t last) {
    Console& screen = console();
    screen.putChar(first);
    for (int i = 0; i < width - 2; ++i) {
        screen.putChar(frame_chars::horizontal);
    }
    screen.putChar(last);
}

// CR, LF and BS would move the cursor out of the message row; outside text (a file name) may
// hold them.
std::string printable(const char* text, size_t longest) {
    std::string shown(text, std::min(std::strlen(text), longest));
    for (char& c : shown) {
        if (c == '\r' || c == '\n' || c == '\b') {
            c = '?';
        }
    }
    return shown;
}

} // namespace

void PopupWindow::open() {
    Console& screen = console();
    const int w = width();
    // With top 5 and bottom 8 the border lands in window row 3. Row 4 belongs to the window but is
    // not drawn, so the cursor can move on from the bottom right corner without scrolling the
    // frame.
    const int h = borderRow();
    saved = screen.saveRect(left, top, right, bottom);
    // The last row is never drawn: what must stay in view ends above it.
    screen.openPopup(top, bottom - 1);
    screen.window(left, top, right, bottom);
    screen.textBackground(colourScheme.popupBack);
    screen.textColor(colourScheme.popupText);
    screen.gotoXY(1, 1);
    drawBorderRow(w, frame_chars::topLeft, frame_chars::topRight);
    // The sides run down to row h too; the bottom border then overwrites them there.
    for (int row = 2; row <= h; ++row) {
        screen.gotoXY(1, row);
        screen.clearToEndOfRow();
        screen.putChar(frame_chars::vertical);
        screen.gotoXY(w, row);
        screen.putChar(frame_chars::vertical);
    }
    screen.gotoXY(1, h);
    drawBorderRow(w, frame_chars::bottomLeft, frame_chars::bottomRight);
}

void PopupWindow::close() {
    // The corners must still be those that open() used, or the cells would land elsewhere.
    console().restoreRect(left, top, right, bottom, saved);
    console().closePopup();
    // The swap lets the saved cells go now rather than when the popup is destroyed.
    CellBlock().swap(saved);
}

void PopupWindow::drawTitle(const char* text) {
    drawCentred(text, 1);
}

void PopupWindow::drawFooter(const char* text) {
    drawCentred(text, borderRow());
}

void PopupWindow::drawCentred(const char* text, int row) {
    const int w = width();
    // The blanks around the text take two columns, hence w - 2; the test keeps the unsigned value
    // from wrapping in a very narrow popup.
    const std::string shown = printable(text, w > 2 ? static_cast<size_t>(w - 2) : 0);
    // In a popup 45 wide, a text of 25 gives x = 10: a blank there, the text in columns 11 to 35,
    // a blank in 36, and 9 columns of border on either side.
    const int x = (w - static_cast<int>(shown.size())) / 2;
    Console& screen = console();
    screen.gotoXY(x, row);
    screen.putChar(' ');
    screen.putText(shown.c_str());
    screen.putChar(' ');
}

void drawRule(int16_t count) {
    for (int i = 0; i < count; ++i) {
        console().putChar(frame_chars::rule);
    }
}

void openMessageWindow(PopupWindow& popup, const char* message) {
    const std::string shown = printable(message, longestMessage);
    const int length = static_cast<int>(shown.size());
    // The window is the message plus a border and a blank on each side. The longest, 75
    // characters, runs from column 1 to 79; one of 20 runs from 28 to 51.
    popup.left = static_cast<int16_t>(38 - length / 2);
    popup.right = static_cast<int16_t>(popup.left + length + 3);
    popup.top = static_cast<int16_t>(screenRows / 2 - 1);
    popup.bottom = static_cast<int16_t>(popup.top + 3);
    popup.open();
    Console& screen = console();
    screen.textColor(colourScheme.popupText);
    screen.gotoXY(3, 2);
    screen.putText(shown.c_str());
}

void openPromptWindow(PopupWindow& popup, int16_t left, int16_t right, const char* title,
                      const char* footer) {
    popup.left = left;
    popup.top = static_cast<int16_t>(screenRows / 2 - 3);
    popup.right = right;
    // Three rows of frame leave one for the line: window row 2, where the line editors put their
    // field.
    popup.bottom = static_cast<int16_t>(screenRows / 2);
    popup.open();
    popup.drawTitle(title);
    popup.drawFooter(footer);
}

String messageWithName(const char* opening, const char* name, const char* closing) {
    const char* ellipsis = "...";
    // These sizes are unsigned, so opening and closing together must leave at least the three
    // columns of the dots. If they take 15, room is 60 and a name of 80 characters keeps its last
    // 57.
    const size_t room = longestMessage - std::strlen(opening) - std::strlen(closing);
    std::string shown(name);
    if (shown.size() > room) {
        const size_t kept = room - std::strlen(ellipsis);
        shown = ellipsis + shown.substr(shown.size() - kept);
    }
    return String((opening + shown + closing).c_str());
}

int readAnswerKey() {
    const int key = keyboard().readKey();
    if (key == key_codes::extended) {
        // Left unread, the scan code would be taken for the next key press.
        keyboard().readKey();
    }
    return key;
}

void showErrorBox(const char* message) {
    leaveDataScreen();
    hideCursor();
    PopupWindow popup;
    openMessageWindow(popup, message);
    popup.drawFooter("Press any key to continue");
    readAnswerKey();
    popup.close();
    returnToDataScreen();
}
