#include "platform/terminal/frame_renderer.h"

#include <algorithm>

#include "platform/terminal/cp437.h"
#include "platform/terminal/viewport.h"

namespace {

// PC colour order is blue-green-red from bit 0, ANSI order red-green-blue.
int ansiColour(int pc) {
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

void appendNumber(std::string& out, int value) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) {
        out.push_back(digits[--count]);
    }
}

void moveTo(std::string& out, int column, int row) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out.push_back(';');
    appendNumber(out, column + 1);
    out.push_back('H');
}

std::string sequenceFor(uint8_t attribute, TerminalCapabilities::Colours colours) {
    using Colours = TerminalCapabilities::Colours;
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    std::string sgr = "\x1b[0";
    if (attribute & 0x80) {
        sgr += ";5";
    }
    if (colours == Colours::none) {
        // As a monochrome adapter shows them: a background means reverse video.
        if (background != 0) {
            sgr += ";7";
        }
        if (foreground & 0x08) {
            sgr += ";1";
        }
    } else {
        if ((foreground & 0x08) && colours == Colours::eight) {
            sgr += ";1";
        }
        const bool bright = (foreground & 0x08) && colours == Colours::sixteen;
        sgr.push_back(';');
        appendNumber(sgr, (bright ? 90 : 30) + ansiColour(foreground & 0x07));
        sgr.push_back(';');
        appendNumber(sgr, 40 + ansiColour(background));
    }
    sgr.push_back('m');
    return sgr;
}

} // namespace

FrameRenderer::FrameRenderer(const TerminalCapabilities& capabilities)
    : capabilities_(capabilities),
      normalCursor_(capabilities.cursorStyle == TerminalCapabilities::CursorStyle::linuxConsole
                        ? "\x1b[?0c"
                        : "\x1b[0 q") {
    for (int attribute = 0; attribute < 256; ++attribute) {
        sgr_[attribute] = sequenceFor(static_cast<uint8_t>(attribute), capabilities.colours);
    }
}

// Outside UTF-8 a glyph is one 7-bit byte, from DEC's line-drawing set where the terminal has it
// (switched in and out around those glyphs) or a plain ASCII stand-in; no byte 0x80-0x9F, which
// an 8-bit terminal would take as a control, is ever sent.
void FrameRenderer::appendGlyph(std::string& out, uint8_t character, bool& lineDrawing) const {
    if (capabilities_.utf8) {
        const Utf8Glyph& glyph = cp437Utf8(character);
        out.append(glyph.bytes, glyph.length);
        return;
    }
    const SevenBitGlyph glyph = cp437SevenBit(character);
    const bool dec = glyph.decGraphics != 0 && capabilities_.decGraphics;
    if (dec != lineDrawing) {
        out += dec ? "\x1b(0" : "\x1b(B";
        lineDrawing = dec;
    }
    out.push_back(dec ? glyph.decGraphics : glyph.ascii);
}

void FrameRenderer::render(const ScreenFrame* shown, const ScreenFrame& next, TerminalSize size,
                           std::string& out) {
    const bool tooSmall = size.columns < ScreenFrame::columns || size.rows < next.rows;
    const int visibleColumns = std::min(ScreenFrame::columns, size.columns);
    const int visibleRows = std::max(0, tooSmall ? std::min(next.rows, size.rows - 1) : next.rows);
    const bool redrawAll = shown == nullptr || shown->rows != next.rows;
    if (redrawAll) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        if (tooSmall) {
            renderNotice(next, size, out);
        }
    }

    // Where the terminal's cursor and pen are after what was sent so far; -1 while unknown.
    int cursorColumn = -1;
    int cursorRow = -1;
    int pen = -1;
    bool drew = false;
    bool lineDrawing = false;
    for (int row = 0; row < visibleRows; ++row) {
        for (int column = 0; column < visibleColumns; ++column) {
            const Cell& cell = next.at(column, row);
            if (!redrawAll && shown->at(column, row) == cell) {
                continue;
            }
            if (cursorRow != row || cursorColumn != column) {
                // Across a short gap in the pen's colour, sending the cells again is shorter
                // than a cursor move.
                bool gapFilled = false;
                if (cursorRow == row && cursorColumn >= 0 && cursorColumn < column &&
                    column - cursorColumn <= 4) {
                    gapFilled = true;
                    for (int gap = cursorColumn; gap < column; ++gap) {
                        gapFilled = gapFilled && next.at(gap, row).attribute == pen;
                    }
                    for (int gap = cursorColumn; gapFilled && gap < column; ++gap) {
                        appendGlyph(out, next.at(gap, row).character, lineDrawing);
                    }
                }
                if (!gapFilled) {
                    moveTo(out, column, row);
                }
            }
            if (cell.attribute != pen) {
                out += sgr_[cell.attribute];
                pen = cell.attribute;
            }
            appendGlyph(out, cell.character, lineDrawing);
            drew = true;
            cursorRow = row;
            // Past the last column the cursor waits to wrap: its position is not to be trusted.
            cursorColumn = column + 1 < visibleColumns ? column + 1 : -1;
        }
    }
    if (lineDrawing) {
        out += "\x1b(B"; // every frame ends in the normal set, as the next one and the exit expect
    }
    renderCursor(redrawAll ? nullptr : shown, next, visibleColumns, visibleRows, drew, out);
}

void FrameRenderer::renderCursor(const ScreenFrame* shown, const ScreenFrame& next,
                                 int visibleColumns, int visibleRows, bool moved,
                                 std::string& out) {
    auto visibleIn = [&](const ScreenFrame& frame) {
        return cursorLook(frame.cursorShape) != CursorLook::hidden &&
               frame.cursorColumn < visibleColumns && frame.cursorRow < visibleRows;
    };
    const bool visible = visibleIn(next);
    const bool wasVisible = shown != nullptr && visibleIn(*shown);
    const bool samePlace = shown != nullptr && shown->cursorColumn == next.cursorColumn &&
                           shown->cursorRow == next.cursorRow;

    if (visible && (moved || !samePlace || !wasVisible)) {
        moveTo(out, next.cursorColumn, next.cursorRow);
    }
    // The terminal keeps its own cursor style until the program shows another shape, and gets
    // it back when the normal shape returns.
    const bool block = cursorLook(next.cursorShape) == CursorLook::block;
    if (visible && block != blockShown_) {
        switch (capabilities_.cursorStyle) {
        case TerminalCapabilities::CursorStyle::decscusr:
            out += block ? "\x1b[2 q" : normalCursor_;
            blockShown_ = block;
            break;
        case TerminalCapabilities::CursorStyle::linuxConsole:
            out += block ? "\x1b[?6c" : normalCursor_;
            blockShown_ = block;
            break;
        case TerminalCapabilities::CursorStyle::none:
            break;
        }
    }
    if (visible && (shown == nullptr || !wasVisible)) {
        out += "\x1b[?25h";
    } else if (!visible && (shown == nullptr || wasVisible)) {
        out += "\x1b[?25l";
    }
}

void FrameRenderer::renderNotice(const ScreenFrame& next, TerminalSize size,
                                 std::string& out) const {
    if (size.rows < 1 || size.columns < 1) {
        return;
    }
    std::string notice = "Terminal too small: QUIRNO needs 80x";
    appendNumber(notice, std::min(next.rows, Viewport::minimumRows));
    notice.resize(std::min(notice.size(), static_cast<size_t>(size.columns)), ' ');
    moveTo(out, 0, size.rows - 1);
    out += "\x1b[0;7m";
    out += notice;
    out += "\x1b[0m";
}
