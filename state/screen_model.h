#pragma once

#include <cstdint>

#include "platform/terminal/console.h"
#include "platform/terminal/cp437.h"
#include "serial/port_settings.h"
#include "util/string.h"

// The screen as every drawing operation sees it: 80 columns by screenRows rows, the data screen
// in rows 1 to screenRows - 1 and the status bar on row screenRows. In line mode the input row
// takes row screenRows - 1 and the data screen ends above it (dataScreenBottom).

// The fourteen colour roles. Every drawing takes its colours from here; start-up fills them once
// (fillColourScheme) and nothing changes them afterwards.
struct ColourScheme {
    int16_t fieldText = 0;
    int16_t fieldBack = 0;
    int16_t keyText = 0;
    int16_t popupBack = 0;
    int16_t popupText = 0;
    int16_t statusKeyText = 0;
    int16_t statusBack = 0;
    int16_t statusText = 0;
    int16_t statusStateText = 0;
    int16_t asciiText = 0;
    int16_t dataBack = 0;
    int16_t errorText = 0;
    int16_t errorBack = 0;
    int16_t hexText = 0;
    // Beyond the fourteen: line mode's input row and what the local echo draws.
    int16_t lineText = 0;
    int16_t lineBack = 0;
    int16_t echoText = 0;
};

// Every role from its colour value when mode is non-zero, from its monochrome value when it is 0.
void fillColourScheme(int16_t mode);

// Start-up's globals. Fixed after start-up, except savedPortSettings (every save of the
// settings) and savedCursorX/Y (every leaveDataScreen). Kept in one struct so that a fresh one
// is the state at program start; the program reads them through the plain names below.
struct ScreenModel {
    ColourScheme colourScheme;
    int16_t screenRows = 25;       // the screen height the console reports after start-up
    int16_t colourMode = 1;        // 1 colour column of the scheme, 0 monochrome
    ScreenInfo originalScreen{};   // as found at start; its mode and attribute come back at exit
    ScreenInfo screenInfo{};       // as start-up left it; what the settings file stores
    uint16_t startCursorShape = 0; // the normal cursor, and the shape restored at exit
    int16_t savedCursorX = 1;      // data-screen cursor as leaveDataScreen found it
    int16_t savedCursorY = 1;
    int16_t portCount = 12;         // ports the setup dialog offers: 12, or 4 without COM5
    PortSettings savedPortSettings; // the setup dialog's "Saved Defaults"
    String settingsPath;            // the settings file
    int16_t inputRow = 0;           // 1 while line mode's input row is on the screen
    // The terminal's locale: what the keys type, and so the paths of names typed into prompts.
    LocaleCharacters localeCharacters = LocaleCharacters::utf8;
};

extern ScreenModel screenModel;

extern ColourScheme& colourScheme;
extern int16_t& screenRows;
extern int16_t& colourMode;
extern ScreenInfo& originalScreen;
extern ScreenInfo& screenInfo;
extern uint16_t& startCursorShape;
extern int16_t& savedCursorX;
extern int16_t& savedCursorY;
extern int16_t& portCount;
extern PortSettings& savedPortSettings;
extern String& settingsPath;

// The attribute byte of a cell in these colours (text: low four bits and blink; back: low three).
inline uint8_t cellAttribute(int16_t text, int16_t back) {
    return static_cast<uint8_t>((text & 0x8F) | ((back & 0x07) << 4));
}

// The data screen's last row: screenRows - 1, one less while the input row is shown.
inline int16_t dataScreenBottom() {
    return static_cast<int16_t>(screenModel.screenRows - 1 - screenModel.inputRow);
}

// The cursor shape of a display page (only page 0 exists), in BIOS form (cursor_shapes).
uint16_t getCursorShape(int16_t page);
void setCursorShape(uint16_t shape);
void hideCursor();

// Before any popup over the data screen: remembers the data-screen cursor and hides it.
void leaveDataScreen();
// After the last popup of an operation (and the status bar drawing): the data-screen window,
// its colours, the normal cursor, back where leaveDataScreen found it.
void returnToDataScreen();

// Every global above back to its value at program start (tests).
inline void resetScreenModel() {
    screenModel = ScreenModel();
}
