#pragma once

#include <string>

#include "ui_screen_fixture.h"

// The transfer window's place on the screen and a reading of its cells' colours.
class YmodemWindowTest : public UiScreenTest {
protected:
    static constexpr int windowLeft = 10;
    static constexpr int windowRight = 70;

    static int top() { return screenRows / 2 - 3; }
    static int bottom() { return screenRows / 2 + 3; }
    // Screen column and row of a window column and row.
    static int column(int windowColumn) { return windowLeft - 1 + windowColumn; }
    static int row(int windowRow) { return top() - 1 + windowRow; }

    // Characters of a window row from a window column on.
    std::string windowText(const std::vector<Cell>& screen, int windowRow, int windowColumn,
                           int count) const {
        return textIn(screen, column(windowColumn), row(windowRow), count);
    }
    std::string windowText(int windowRow, int windowColumn, int count) const {
        return windowText(cells(), windowRow, windowColumn, count);
    }

    // One letter a cell: 'p' popup colours, 'f' field colours, '?' anything else.
    std::string colourMap(const std::vector<Cell>& screen, int windowRow, int windowColumn,
                          int count) const {
        const uint8_t popup = attribute(colourScheme.popupText, colourScheme.popupBack);
        const uint8_t field = attribute(colourScheme.fieldText, colourScheme.fieldBack);
        std::string map;
        for (int i = 0; i < count; ++i) {
            const uint8_t cell = cellIn(screen, column(windowColumn + i), row(windowRow)).attribute;
            map.push_back(cell == popup ? 'p' : cell == field ? 'f' : '?');
        }
        return map;
    }
    std::string colourMap(int windowRow, int windowColumn, int count) const {
        return colourMap(cells(), windowRow, windowColumn, count);
    }

    static std::string repeated(int count, char c) {
        return std::string(static_cast<size_t>(count), c);
    }
    static std::string bar(int filled) {
        return repeated(filled, '\xDB') + repeated(50 - filled, '\xB1');
    }
};
