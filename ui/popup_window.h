#pragma once

#include <cstdint>

#include "platform/terminal/screen_frame.h"
#include "util/string.h"

// A framed rectangle over the screen that puts back what was beneath it when it closes. The
// caller sets the four corners (1-based screen columns and rows, inside the screen, at least
// 3 x 3), opens it, and closes it again; popups opened over each other close in reverse order.
//
// The frame covers rows top to bottom - 1. The last row is saved and restored but never drawn,
// so the screen beneath stays visible there; the help, about and dialog layouts count on it.
struct PopupWindow {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    CellBlock saved;

    // Saves the cells beneath and draws the empty frame. Leaves the current window set to the
    // rectangle, the colours popupBack and popupText.
    void open();
    // Puts the saved cells back; the current window and colours stay as they are.
    void close();
    // " text " centred on the top border (title) or the bottom border (footer), in the current
    // colours, with the current window the popup's rectangle. A text too long for the border
    // is cut to fit.
    void drawTitle(const char* text);
    void drawFooter(const char* text);

    int16_t width() const { return static_cast<int16_t>(right - left + 1); }
    // One less than the height: the row of the bottom border.
    int16_t borderRow() const { return static_cast<int16_t>(bottom - top); }

private:
    void drawCentred(const char* text, int row);
};

// count rule characters from the cursor on, in the current colours.
void drawRule(int16_t count);

// Sizes popup for a one-line message centred on the screen, opens it and writes the message.
// The caller calls leaveDataScreen first, reads any answer itself, then closes the popup and
// calls returnToDataScreen. A message too long for the screen is cut to fit.
void openMessageWindow(PopupWindow& popup, const char* message);

// Sizes popup for a one-line prompt from column left to column right, its frame on the three rows
// above the middle of the screen, opens it and draws the title and the footer. The caller edits
// the line in it, then closes it.
void openPromptWindow(PopupWindow& popup, int16_t left, int16_t right, const char* title,
                      const char* footer);

// opening, name and closing as one message for a message window. A name too long for the window
// loses its start to "...", so that its end, which names the file, and the closing stay readable.
String messageWithName(const char* opening, const char* name, const char* closing);

// Waits for one key; of an extended key, its scan code is taken too. The first code is returned.
int readAnswerKey();

// A message window with "Press any key to continue" that waits for one key, then closes and
// hands the screen back to the data screen.
void showErrorBox(const char* message);
