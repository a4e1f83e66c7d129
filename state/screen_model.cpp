/*
 * Holds the program's screen state in one global object and gives its members short global names.
 * The functions fill the colour scheme from a table, pass cursor shapes to the console, and save
 * and restore the cursor around a departure from the data screen.
 */
#include "state/screen_model.h"

ScreenModel screenModel;

// These references are aliases, not copies: a write through either name is seen through the other.
ColourScheme& colourScheme = screenModel.colourScheme;
int16_t& screenRows = screenModel.screenRows;
int16_t& colourMode = screenModel.colourMode;
ScreenInfo& originalScreen = screenModel.originalScreen;
ScreenInfo& screenInfo = screenModel.screenInfo;
uint16_t& startCursorShape = screenModel.startCursorShape;
int16_t& savedCursorX = screenModel.savedCursorX;
int16_t& savedCursorY = screenModel.savedCursorY;
int16_t& portCount = screenModel.portCount;
PortSettings& savedPortSettings = screenModel.savedPortSettings;
String& settingsPath = screenModel.settingsPath;

void fillColourScheme(int16_t mode) {
    struct Role {
        int16_t ColourScheme::*member;
        int16_t colour;
        int16_t monochrome;
    };
    static constexpr Role roles[] = {
        {&ColourScheme::fieldText, 14, 0},       {&ColourScheme::fieldBack, 5, 15},
        {&ColourScheme::keyText, 4, 15},         {&ColourScheme::popupBack, 3, 0},
        {&ColourScheme::popupText, 0, 15},       {&ColourScheme::statusKeyText, 4, 0},
        {&ColourScheme::statusBack, 3, 15},      {&ColourScheme::statusText, 0, 0},
        {&ColourScheme::statusStateText, 15, 0}, {&ColourScheme::asciiText, 10, 15},
        {&ColourScheme::dataBack, 0, 0},         {&ColourScheme::errorText, 12, 0},
        {&ColourScheme::errorBack, 0, 15},       {&ColourScheme::hexText, 14, 15},
        {&ColourScheme::lineText, 15, 0},        {&ColourScheme::lineBack, 1, 15},
        {&ColourScheme::echoText, 11, 7},
    };
    for (const Role& role : roles) {
        // Mode 0 selects the monochrome column and any other value the colour one: fieldBack
        // becomes 15 or 5. colourMode itself is not updated here.
        colourScheme.*role.member = mode != 0 ? role.colour : role.monochrome;
    }
}

uint16_t getCursorShape(int16_t page) {
    (void)page; // the console has the one page
    return console().cursorShape();
}

void setCursorShape(uint16_t shape) {
    console().setCursorShape(shape);
}

void hideCursor() {
    setCursorShape(cursor_shapes::hidden);
}

void leaveDataScreen() {
    // There is one saved position, so leaving twice without returning overwrites the first.
    savedCursorX = static_cast<int16_t>(console().whereX());
    savedCursorY = static_cast<int16_t>(console().whereY());
    hideCursor();
}

void returnToDataScreen() {
    Console& screen = console();
    screen.window(1, 1, Console::columns, dataScreenBottom());
    screen.textBackground(colourScheme.dataBack);
    screen.textColor(colourScheme.asciiText);
    // The shape restored is startCursorShape, not the one in force before hideCursor, which is not
    // saved. The position comes from the last leaveDataScreen.
    setCursorShape(startCursorShape);
    screen.gotoXY(savedCursorX, savedCursorY);
}
