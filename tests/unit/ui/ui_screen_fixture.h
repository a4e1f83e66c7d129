#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/serial/loopback_serial.h"
#include "platform/terminal/console.h"
#include "platform/terminal/memory_display.h"
#include "platform/terminal/queue_keyboard.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "tests/unit/support/test_doubles.h"

// A queue keyboard that keeps a copy of the screen each time a key is read, so a test can see
// what a popup showed while it waited.
class ScreenshotKeyboard : public QueueKeyboard {
public:
    int readKey() override {
        screens.push_back(console().frame().cells);
        return QueueKeyboard::readKey();
    }
    std::vector<std::vector<Cell>> screens;
};

// The program's screen as start-up leaves it (colour scheme, data-screen window), with a data
// screen full of distinct characters and attributes so that any cell put back wrongly shows.
class UiScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetScreenModel();
        resetTerminalState();
        doubles_.install(serial_);
        // A refused open leaves its settings in the closed port; only closing an open port
        // puts the defaults back.
        terminal.port.open(0, 9600, 'N', 8, 1);
        terminal.port.close();
        doubles_.install(keys_).install(display_);
        useRows(25);
        fillColourScheme(1);
    }
    void TearDown() override {
        resetTerminalState();
        doubles_.restore();
    }

    // Switches the text mode, fills the whole screen with a pattern and hands it to the data
    // screen with its cursor at (5, 3).
    void useRows(int rows) {
        console().setTextMode(rows == 50 ? text_modes::colour80x50 : text_modes::colour80x25);
        screenRows = static_cast<int16_t>(console().screenRows());
        Console& screen = console();
        for (int y = 1; y <= screenRows; ++y) {
            for (int x = 1; x <= Console::columns; ++x) {
                screen.gotoXY(x, y);
                screen.textAttr((x * 3 + y * 5) & 0xFF);
                const uint8_t character = static_cast<uint8_t>(33 + (x * 7 + y * 11) % 200);
                screen.putChar(
                    character == '\r' || character == '\n' || character == '\b' ? '#' : character);
            }
        }
        savedCursorX = 5;
        savedCursorY = 3;
        returnToDataScreen();
    }

    std::vector<Cell> cells() const { return console().frame().cells; }

    static Cell cellIn(const std::vector<Cell>& screen, int x, int y) {
        return screen[static_cast<size_t>(y - 1) * Console::columns + (x - 1)];
    }
    static std::string textIn(const std::vector<Cell>& screen, int x, int y, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text.push_back(static_cast<char>(cellIn(screen, x + i, y).character));
        }
        return text;
    }
    std::string textAt(int x, int y, int count) const { return textIn(cells(), x, y, count); }
    uint8_t attributeAt(int x, int y) const { return console().cellAt(x, y).attribute; }

    // Attribute of a foreground role on a background role.
    static uint8_t attribute(int16_t foreground, int16_t background) {
        return static_cast<uint8_t>((foreground & 0x8F) | ((background & 0x07) << 4));
    }

    // The cells that differ between two screens, as "x,y" texts.
    static std::vector<std::string> differences(const std::vector<Cell>& a,
                                                const std::vector<Cell>& b) {
        std::vector<std::string> found;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (!(a[i] == b[i])) {
                found.push_back(std::to_string(i % Console::columns + 1) + "," +
                                std::to_string(i / Console::columns + 1));
            }
        }
        return found;
    }

    void expectDataScreenHandedBack() const {
        const ScreenInfo info = console().readScreenInfo();
        EXPECT_EQ(info.winLeft, 1);
        EXPECT_EQ(info.winTop, 1);
        EXPECT_EQ(info.winRight, 80);
        EXPECT_EQ(info.winBottom, screenRows - 1);
        EXPECT_EQ(info.cursorX, 5);
        EXPECT_EQ(info.cursorY, 3);
        EXPECT_EQ(console().cursorShape(), startCursorShape);
    }

    MemoryDisplay display_;
    ScreenshotKeyboard keys_;
    LoopbackSerialService serial_;
    TestDoubles doubles_;
};
