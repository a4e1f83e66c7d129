#pragma once

#include <string>
#include <utility>

#include "platform/terminal/screen_frame.h"
#include "platform/terminal/terminal_capabilities.h"

struct TerminalSize {
    int columns = ScreenFrame::columns;
    int rows = 25;
};

// Turns frames into terminal output. It writes nothing itself: render gives the bytes that
// change what the terminal shows from one frame to the next, cells as CP437 glyphs in UTF-8 (in
// 7 bits where the terminal's character set is no UTF-8) and PC attributes as SGR colours.
//
// A terminal smaller than the frame shows the top left part that fits, with a one-line notice
// on its last row; a larger one shows the frame at its top left. (The terminal display hands
// it a Viewport's rows where those fit, so the notice is for terminals too small even for that.)
class FrameRenderer {
public:
    explicit FrameRenderer(const TerminalCapabilities& capabilities);

    // Appends to out what turns the terminal from showing shown into showing next. With no
    // shown frame, or one of another height, the terminal's content counts as unknown and
    // everything is drawn. Frames that are equal give no bytes.
    void render(const ScreenFrame* shown, const ScreenFrame& next, TerminalSize size,
                std::string& out);

    // What gives the terminal its own cursor style back after a block cursor (the style it
    // reported at the start, or its default).
    void setNormalCursor(std::string sequence) { normalCursor_ = std::move(sequence); }
    // The terminal shows the block cursor the program set, not its own style.
    bool cursorStyled() const { return blockShown_; }

    // The SGR sequence that selects a PC attribute.
    const std::string& attributeSequence(uint8_t attribute) const { return sgr_[attribute]; }

private:
    void renderCursor(const ScreenFrame* shown, const ScreenFrame& next, int visibleColumns,
                      int visibleRows, bool moved, std::string& out);
    void appendGlyph(std::string& out, uint8_t character, bool& lineDrawing) const;
    void renderNotice(const ScreenFrame& next, TerminalSize size, std::string& out) const;

    TerminalCapabilities capabilities_;
    std::string sgr_[256];
    std::string normalCursor_;
    bool blockShown_ = false;
};
