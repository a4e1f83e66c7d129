/*
 * Checks the bytes that turn one screen frame into the next, in two ways. Some tests replay the
 * output on a small virtual terminal and compare its cells, pen and cursor with the frame; others
 * compare the byte strings themselves for chosen changes, cursor styles, colour depths and
 * character sets. A render call takes the previous frame, or null for a full redraw, and the new
 * one. The caller must pass as previous what the terminal really shows, so the tests carry the
 * last rendered frame forward.
 */
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_renderer.h"

namespace {

// Just enough of a terminal to replay what the renderer sends: cursor moves, clear, SGR,
// UTF-8 text with the usual pending wrap at the right margin. It notes any scroll, which the
// renderer must never cause.
class VirtualTerminal {
public:
    // The pen is the colour sequence in force when the glyph was written, kept as text so it can
    // be compared directly with attributeSequence.
    struct Cell {
        char32_t glyph = U' ';
        std::string pen = "\x1b[0m";
    };

    VirtualTerminal(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {}

    // Nothing of a half-read sequence or character is kept between calls, so the bytes must end on
    // a whole one. The two handlers return the index just after what they consumed.
    void play(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\x1b') {
                i = escape(bytes, i);
            } else {
                i = text(bytes, i);
            }
        }
    }

    // Zero-based, as in ScreenFrame; only the cursor sequences count from one.
    const Cell& at(int column, int row) const { return cells_[row * columns_ + column]; }
    int cursorColumn() const { return column_; }
    int cursorRow() const { return row_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool scrolled() const { return scrolled_; }

    std::string rowText(int row) const {
        std::string text;
        for (int column = 0; column < columns_; ++column) {
            const char32_t glyph = at(column, row).glyph;
            // One char per column whatever the glyph, so an index into the text is a column
            // number.
            text.push_back(glyph < 0x80 ? static_cast<char>(glyph) : '?');
        }
        return text;
    }

private:
    // Expects ESC and '[' at i, with parameters up to a final byte in 0x40-0x7E. "\x1b[3;5H" has
    // the body "3;5" and puts the cursor at row 2, column 4 counted from zero. Sequences it does
    // not know are skipped without effect.
    size_t escape(const std::string& bytes, size_t i) {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
            ++end;
        }
        const std::string body = bytes.substr(i + 2, end - i - 2);
        const char final = bytes[end];
        if (final == 'H') {
            const size_t semicolon = body.find(';');
            row_ = body.empty() ? 0 : std::stoi(body.substr(0, semicolon)) - 1;
            column_ =
                semicolon == std::string::npos ? 0 : std::stoi(body.substr(semicolon + 1)) - 1;
            // A cursor move cancels the pending wrap. This lets the renderer fill the last cell of
            // the screen and then move away without a scroll.
            wrapPending_ = false;
        } else if (final == 'J' && body == "2") {
            // Erased cells take the current pen, so a clear sent under the wrong colour shows up
            // in the comparison.
            for (Cell& cell : cells_) {
                cell = Cell{U' ', pen_};
            }
        } else if (final == 'm') {
            // Replaces the pen and does not merge into it. That is enough because the renderer's
            // colour sequences begin with a reset (0) and so describe the whole pen.
            pen_ = bytes.substr(i, end - i + 1);
        } else if (body == "?25") {
            cursorVisible_ = final == 'h';
        }
        return end + 1;
    }

    size_t text(const std::string& bytes, size_t i) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        // The lead byte gives the length, and the shift masks off its length bits. For E2 95 94
        // the length is 3, the mask 0x0F leaves 2, and the two continuation bytes bring it to
        // 0x2554, a double-line corner.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t glyph = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            glyph = (glyph << 6) | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
        }
        // The wrap owed by a glyph in the last column is carried out only now, before the next
        // glyph. On the bottom row that means a scroll: it is noted, but the cells are not
        // shifted, since one scroll already fails the test.
        if (wrapPending_) {
            column_ = 0;
            if (++row_ == rows_) {
                scrolled_ = true;
                row_ = rows_ - 1;
            }
            wrapPending_ = false;
        }
        cells_[row_ * columns_ + column_] = Cell{glyph, pen_};
        if (column_ == columns_ - 1) {
            wrapPending_ = true;
        } else {
            ++column_;
        }
        return i + static_cast<size_t>(length);
    }

    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    int column_ = 0;
    int row_ = 0;
    // Set by a glyph in the last column, while column_ stays there; cleared by the next glyph or a
    // cursor move.
    bool wrapPending_ = false;
    bool cursorVisible_ = true;
    // Never reset, so one check after several renders covers them all.
    bool scrolled_ = false;
    std::string pen_ = "\x1b[0m";
};

ScreenFrame blankFrame(int rows = 25) {
    ScreenFrame frame;
    frame.rows = rows;
    frame.cells.assign(static_cast<size_t>(rows * ScreenFrame::columns), Cell{' ', 0x07});
    return frame;
}

// Compares only the top left part of the frame that the terminal has room for. The expected pen
// comes from the renderer itself, so this proves that cells get the right attribute, not that the
// sequence for it is right; the colour table test pins that. A failed ASSERT leaves this helper,
// not the test that called it.
void expectShows(const VirtualTerminal& terminal, const FrameRenderer& renderer,
                 const ScreenFrame& frame, int columns, int rows) {
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Cell& cell = frame.at(column, row);
            ASSERT_EQ(terminal.at(column, row).glyph, cp437ToUnicode(cell.character))
                << "column " << column << " row " << row;
            ASSERT_EQ(terminal.at(column, row).pen, renderer.attributeSequence(cell.attribute))
                << "column " << column << " row " << row;
        }
    }
}

TEST(FrameRendererTest, ReplayedDiffsReproduceEveryFrame) {
    FrameRenderer renderer(TerminalCapabilities{});
    VirtualTerminal terminal(80, 25);
    // A fixed seed, so a failing step comes back in the next run.
    std::mt19937 random(7);
    ScreenFrame shown = blankFrame();
    std::string bytes;
    renderer.render(nullptr, shown, TerminalSize{80, 25}, bytes);
    terminal.play(bytes);
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        ScreenFrame next = shown;
        // From a few scattered cells to whole-screen changes, in runs and gaps of every length.
        const int changes = step % 3 == 0 ? 2000 : static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
            Cell& cell = next.cells[random() % next.cells.size()];
            cell.character = static_cast<uint8_t>(random());
            // About two thirds of the changed cells share one attribute, which gives runs in one
            // colour as well as colour changes inside a run.
            cell.attribute = static_cast<uint8_t>(random() % 3 == 0 ? random() : 0x0A);
        }
        next.cursorColumn = static_cast<int>(random() % 80);
        next.cursorRow = static_cast<int>(random() % 25);
        next.cursorShape = step % 5 == 0 ? cursor_shapes::hidden : cursor_shapes::underline;
        bytes.clear();
        renderer.render(&shown, next, TerminalSize{80, 25}, bytes);
        terminal.play(bytes);
        expectShows(terminal, renderer, next, 80, 25);
        EXPECT_FALSE(terminal.scrolled());
        EXPECT_EQ(terminal.cursorVisible(), next.cursorShape != cursor_shapes::hidden);
        // The position is compared only when the cursor is visible; a hidden one may be left
        // anywhere.
        if (terminal.cursorVisible()) {
            EXPECT_EQ(terminal.cursorColumn(), next.cursorColumn);
            EXPECT_EQ(terminal.cursorRow(), next.cursorRow);
        }
        // The next diff is taken from this frame, which the terminal now shows.
        shown = next;
    }
}

TEST(FrameRendererTest, SmallTerminalShowsWhatFitsAndANotice) {
    FrameRenderer renderer(TerminalCapabilities{});
    VirtualTerminal terminal(60, 20);
    ScreenFrame frame = blankFrame();
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            // Neighbouring cells differ both along a row and down a column, so output shifted by
            // one place cannot pass.
            frame.at(column, row).character = static_cast<uint8_t>('A' + (row + column) % 26);
        }
    }
    std::string bytes;
    renderer.render(nullptr, frame, TerminalSize{60, 20}, bytes);
    terminal.play(bytes);
    // Of the terminal's 20 rows the frame gets 19; the last one carries the notice.
    expectShows(terminal, renderer, frame, 60, 19);
    EXPECT_EQ(terminal.rowText(19).substr(0, 38), "Terminal too small: QUIRNO needs 80x20");
    EXPECT_FALSE(terminal.scrolled());

    // Changes beyond the edge send nothing; the notice row is left alone.
    ScreenFrame next = frame;
    // Column 70 is past the 60 columns, and row 22 is below the 19 rows shown.
    next.at(70, 3).character = '#';
    next.at(10, 22).character = '#';
    bytes.clear();
    renderer.render(&frame, next, TerminalSize{60, 20}, bytes);
    EXPECT_EQ(bytes, "");
    // The bottom right corner of the visible part. Writing it leaves a wrap pending, and a further
    // glyph without a cursor move would land in the notice row.
    next.at(59, 18).character = '#';
    renderer.render(&frame, next, TerminalSize{60, 20}, bytes);
    terminal.play(bytes);
    expectShows(terminal, renderer, next, 60, 19);
    EXPECT_EQ(terminal.rowText(19).substr(0, 18), "Terminal too small");
    EXPECT_FALSE(terminal.scrolled());
}

TEST(FrameRendererTest, BytesBetweenPairsOfFrames) {
    FrameRenderer renderer(TerminalCapabilities{});
    const ScreenFrame blank = blankFrame();
    struct Case {
        const char* name;
        void (*change)(ScreenFrame&);
        std::string bytes;
    };
    // When cells are sent, the cursor is put back at the frame's position afterwards, which is 1;1
    // for a blank frame. Equal frames do not even send that move.
    const Case cases[] = {
        {"equal frames send nothing", [](ScreenFrame&) {}, ""},
        {"one cell: move, colour, glyph, cursor back",
         [](ScreenFrame& f) {
             // Column 4, row 2 becomes 3;5 on the wire. In 0x1E the foreground 14 is bright yellow
             // (93) and the background 1 is blue (44), since the PC and ANSI number red and blue
             // the other way round.
             f.at(4, 2) = Cell{201, 0x1E};
         },
         "\x1b[3;5H\x1b[0;93;44m\xe2\x95\x94\x1b[1;1H"},
        {"a short gap in the same colour is sent again, not jumped",
         [](ScreenFrame& f) {
             // The two unchanged spaces between a and b cost two bytes, while a jump over them,
             // "\x1b[1;4H", would cost six.
             f.at(0, 0).character = 'a';
             f.at(3, 0).character = 'b';
             f.cursorColumn = 4;
         },
         "\x1b[1;1H\x1b[0;37;40ma  b\x1b[1;5H"},
        {"cursor moved only", [](ScreenFrame& f) { f.cursorRow = 9; }, "\x1b[10;1H"},
        {"cursor hidden", [](ScreenFrame& f) { f.cursorShape = 0x2020; }, "\x1b[?25l"},
        {"blinking bright white on red, NUL as space",
         [](ScreenFrame& f) {
             // The last cell of the screen: the move back to 1;1 also cancels the wrap that this
             // glyph leaves pending. 0xCF splits into blink (5), background 4 (red, 41) and
             // foreground 15 (97).
             f.at(79, 24) = Cell{0, 0xCF};
         },
         "\x1b[25;80H\x1b[0;5;97;41m \x1b[1;1H"},
    };
    // One renderer serves all the cases. The case after the hidden cursor expects no sequence to
    // show it again, so visibility follows from the two frames passed in and not from earlier
    // output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFrame next = blank;
        c.change(next);
        std::string bytes;
        renderer.render(&blank, next, TerminalSize{80, 25}, bytes);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// The terminal's own cursor style (xterm: a steady block; a user's blinking bar) stays until the
// program shows another shape, and comes back with the normal shape.
TEST(FrameRendererTest, CursorStyleIsTheTerminalsOwnUnlessTheBlockIsShown) {
    for (const auto style : {TerminalCapabilities::CursorStyle::decscusr,
                             TerminalCapabilities::CursorStyle::linuxConsole}) {
        const bool decscusr = style == TerminalCapabilities::CursorStyle::decscusr;
        SCOPED_TRACE(decscusr ? "DECSCUSR" : "Linux console");
        TerminalCapabilities capabilities;
        capabilities.cursorStyle = style;
        // Shared by all the steps below, because the renderer remembers whether it has changed the
        // cursor style; the frames alone do not tell it.
        FrameRenderer renderer(capabilities);
        if (decscusr) {
            renderer.setNormalCursor("\x1b[5 q");
        }
        const std::string block = decscusr ? "\x1b[2 q" : "\x1b[?6c";
        const std::string normal = decscusr ? "\x1b[5 q" : "\x1b[?0c";
        struct Step {
            const char* name;
            uint16_t shape;
            bool firstFrame;
            std::string style;
            bool styledAfter;
        };
        // The style is sent only when it has to change. Hiding the cursor keeps the block set, so
        // showing the block again or redrawing the full screen sends no style, and the first
        // normal shape after it sends the terminal's own style back.
        const Step steps[] = {
            {"first frame, normal shape", cursor_shapes::underline, true, "", false},
            {"hidden in a popup", cursor_shapes::hidden, false, "", false},
            {"normal again", cursor_shapes::underline, false, "", false},
            {"overwrite mode's block", cursor_shapes::block, false, block, true},
            {"hidden while the block is set", cursor_shapes::hidden, false, "", true},
            {"block again", cursor_shapes::block, false, "", true},
            {"a full redraw keeps it", cursor_shapes::block, true, "", true},
            {"normal: the terminal's own style", cursor_shapes::underline, false, normal, false},
        };
        ScreenFrame shown = blankFrame();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            ScreenFrame next = blankFrame();
            next.cursorShape = step.shape;
            std::string bytes;
            renderer.render(step.firstFrame ? nullptr : &shown, next, TerminalSize{80, 25}, bytes);
            // The frames are blank, so a "c" in the output can come only from the Linux console's
            // cursor sequence, and " q" only from DECSCUSR.
            const bool styled =
                bytes.find(" q") != std::string::npos || bytes.find("c") != std::string::npos;
            EXPECT_EQ(styled, !step.style.empty()) << bytes;
            if (!step.style.empty()) {
                EXPECT_NE(bytes.find(step.style), std::string::npos) << bytes;
            }
            EXPECT_EQ(renderer.cursorStyled(), step.styledAfter);
            shown = next;
        }
    }
}

TEST(FrameRendererTest, ColoursForEachKindOfTerminal) {
    using Colours = TerminalCapabilities::Colours;
    struct Case {
        Colours colours;
        uint8_t attribute;
        const char* sequence;
    };
    // With sixteen colours, bright foregrounds use 90-97: in 0x3C the foreground 12 is light red
    // (91) on cyan (46). With eight, brightness is sent as bold (1) before the plain colour, so
    // 0x1E gives 1;33;44. Without colours only blink, bold and reverse are left.
    const Case cases[] = {
        {Colours::sixteen, 0x07, "\x1b[0;37;40m"},   // light grey on black
        {Colours::sixteen, 0x1E, "\x1b[0;93;44m"},   // yellow on blue
        {Colours::sixteen, 0x3C, "\x1b[0;91;46m"},   // light red on cyan
        {Colours::sixteen, 0x52, "\x1b[0;32;45m"},   // green on magenta
        {Colours::sixteen, 0x8A, "\x1b[0;5;92;40m"}, // blinking light green
        {Colours::sixteen, 0x61, "\x1b[0;34;43m"},   // blue on brown
        {Colours::eight, 0x1E, "\x1b[0;1;33;44m"},   // bright by bold
        {Colours::eight, 0x30, "\x1b[0;30;46m"},     // black on cyan
        {Colours::none, 0x07, "\x1b[0m"},            // normal
        {Colours::none, 0x0F, "\x1b[0;1m"},          // bright
        {Colours::none, 0x70, "\x1b[0;7m"},          // reverse
        {Colours::none, 0x8F, "\x1b[0;5;1m"},        // blinking bright
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attribute));
        TerminalCapabilities capabilities;
        capabilities.colours = c.colours;
        EXPECT_EQ(FrameRenderer(capabilities).attributeSequence(c.attribute), c.sequence);
    }
}

} // namespace

namespace {

// In an 8-bit locale a byte 0x80-0x9F is a C1 control to the terminal (0x9B starts a control
// sequence): every glyph goes out in 7 bits, box lines through DEC's line-drawing set.
TEST(FrameRendererTest, SevenBitOutputForTerminalsThatAreNoUtf8) {
    ScreenFrame every = blankFrame();
    for (int character = 0; character < 256; ++character) {
        // Eighty characters to a row: 0x9B, which is 155, stands at column 75 of row 1.
        every.at(character % 80, character / 80).character = static_cast<uint8_t>(character);
    }
    for (const bool decGraphics : {true, false}) {
        SCOPED_TRACE(decGraphics ? "with DEC graphics" : "ASCII only");
        TerminalCapabilities capabilities;
        capabilities.utf8 = false;
        capabilities.decGraphics = decGraphics;
        FrameRenderer renderer(capabilities);
        std::string bytes;
        renderer.render(nullptr, every, TerminalSize{80, 25}, bytes);
        for (const char byte : bytes) {
            // The cast matters where char is signed: 0xE2 would be negative there and pass as less
            // than 0x80.
            ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
        }
        EXPECT_EQ(bytes.find("\x1b(0") != std::string::npos, decGraphics);
        if (decGraphics) {
            // The frame ends in the normal character set.
            EXPECT_LT(bytes.rfind("\x1b(0"), bytes.rfind("\x1b(B"));
        }
    }

    struct Case {
        const char* name;
        std::vector<uint8_t> characters;
        std::string decGraphics;
        std::string ascii;
    };
    // "\x1b(0" selects the line-drawing set, in which l, q, k, x and j show as corners and lines,
    // and "\x1b(B" returns to ASCII. The switch encloses each run of such glyphs, so the A between
    // two lines is sent in ASCII. Single and double lines (179 and 186) share the same x.
    const Case cases[] = {
        {"a popup's top border", {201, 205, 205, 187}, "\x1b(0lqqk\x1b(B", "+--+"},
        {"text between lines", {179, 'A', 186}, "\x1b(0x\x1b(BA\x1b(0x\x1b(B", "|A|"},
        {"accented letters", {0x82, 0x81, 0x8E}, "euA", "euA"},
        {"plus-minus, degree, a shade", {0xF1, 0xF8, 0xB1}, "\x1b(0gfa\x1b(B", "+o#"},
        {"the received 0xBE drawn as its line corner", {0xBE}, "\x1b(0j\x1b(B", "+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool decGraphics : {true, false}) {
            TerminalCapabilities capabilities;
            capabilities.utf8 = false;
            capabilities.decGraphics = decGraphics;
            FrameRenderer renderer(capabilities);
            const ScreenFrame blank = blankFrame();
            ScreenFrame next = blank;
            for (size_t i = 0; i < c.characters.size(); ++i) {
                next.at(static_cast<int>(i), 0).character = c.characters[i];
            }
            std::string bytes;
            renderer.render(&blank, next, TerminalSize{80, 25}, bytes);
            // Both switches lie between the colour and the final cursor move, so the set is back
            // to ASCII before anything else is sent.
            const std::string expected =
                "\x1b[1;1H\x1b[0;37;40m" + (decGraphics ? c.decGraphics : c.ascii) + "\x1b[1;1H";
            EXPECT_EQ(bytes, expected);
        }
    }
}

} // namespace
