#pragma once

#include <cstdint>
#include <vector>

// One character cell of the PC text screen: a code-page 437 character and its attribute
// (foreground in bits 0-3, background in bits 4-6, blink in bit 7).
struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;

    friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 2, "a cell is a character byte and an attribute byte");

// Cells saved from a rectangle of the screen, row by row.
using CellBlock = std::vector<Cell>;

// Cursor shapes in the BIOS form: high byte the first scan line, low byte the last; bit 5 of the
// first line hides the cursor.
namespace cursor_shapes {
constexpr uint16_t underline = 0x0607;
constexpr uint16_t block = 0x001F;
constexpr uint16_t hidden = 0x2020;
} // namespace cursor_shapes

// Everything a display needs to show the screen: the cell grid, the cursor and its shape.
// Positions here are 0-based and absolute.
struct ScreenFrame {
    static constexpr int columns = 80;

    int rows = 25;
    std::vector<Cell> cells = std::vector<Cell>(25 * columns);
    int cursorColumn = 0;
    int cursorRow = 0;
    uint16_t cursorShape = cursor_shapes::underline;
    // The rows of the popup that waits on top, which a terminal too short for the whole frame
    // must still show; -1 when no popup is open.
    int popupTop = -1;
    int popupBottom = -1;

    const Cell& at(int column, int row) const { return cells[row * columns + column]; }
    Cell& at(int column, int row) { return cells[row * columns + column]; }
};

enum class CursorLook { hidden, block, normal };

// How a display shows a BIOS cursor shape: a cursor that starts on the top scan line and covers
// the cell is a block, any other visible shape is the terminal's normal cursor.
constexpr CursorLook cursorLook(uint16_t shape) {
    const int first = shape >> 8;
    const int last = shape & 0xFF;
    if (first & 0x20) {
        return CursorLook::hidden;
    }
    if ((first & 0x1F) == 0 && last >= 7) {
        return CursorLook::block;
    }
    return CursorLook::normal;
}
