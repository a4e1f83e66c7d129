/*
 * Checks how Console hands rows that scroll off the screen to ScrollbackHistory, and when it draws
 * an overlay. Text put on a Console changes its cells; when the window in use is the one named to
 * keepScrolledRows, rows pushed off its top go into the history, where row 0 is the oldest. On
 * present, the overlay alters the frame that the display receives, not the console's own cells.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/memory_display.h"
#include "platform/terminal/scrollback_history.h"

namespace {

// The row is a bare pointer without a length, so count must stay within the cells it points to.
std::string rowText(const Cell* row, size_t count = 4) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text.push_back(static_cast<char>(row[i].character));
    }
    return text;
}

// Gives a full-width row, since push receives just a pointer and no length. Cells past the text
// keep their default value, and the text must fit in rowCells.
std::vector<Cell> rowOf(const std::string& text) {
    std::vector<Cell> row(ScrollbackHistory::rowCells);
    for (size_t i = 0; i < text.size(); ++i) {
        row[i].character = static_cast<uint8_t>(text[i]);
    }
    return row;
}

// Draws the overlay's mark over the screen's top left cell.
class Mark : public ScreenOverlay {
public:
    void cover(ScreenFrame& shown) const override { shown.at(0, 0).character = '#'; }
};

// Remembers the top left cell it was shown.
class CornerDisplay : public Display {
public:
    bool hasColour() const override { return true; }
    bool show(const ScreenFrame& frame, bool) override {
        corner = frame.at(0, 0).character;
        return true;
    }
    uint8_t corner = 0;
};

// A batch drawn in one call scrolls many rows at once; the screen, the cursor and the history
// must end as drawing it byte by byte (one row a scroll) leaves them.
TEST(ScrollbackHistory, ABatchInOneCallScrollsAsByteByByte) {
    struct Case {
        const char* name;
        // Screen rows counted from 1, both included: 1 and 24 make a window of 24 rows.
        int top;
        int bottom;
        std::string text;
    };
    auto lines = [](int count, const std::string& tail) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += "row " + std::to_string(i) + tail + "\r\n";
        }
        return text;
    };
    // The last case wraps without line feeds: 3000 characters fill 37 rows of 80 and half of
    // another, about twice the window's 18 rows.
    const Case cases[] = {
        {"fewer rows than the window", 1, 24, lines(10, "")},
        {"more rows than the window", 1, 24, lines(30, "")},
        {"more rows than are put off at once", 1, 24, lines(200, " and so on")},
        {"a one-row window", 5, 5, lines(70, "")},
        {"wrapping lines, backspaces, LF alone", 3, 20,
         std::string(3000, 'w') + "\b\b\bx\n\n\ry" + std::string(500, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDisplay display;
        Console whole;
        Console byBytes;
        // Room for more rows than any case scrolls off, so no row is dropped and the two histories
        // can be compared from their first row on.
        ScrollbackHistory wholeHistory(1000);
        ScrollbackHistory byBytesHistory(1000);
        for (auto [screen, history] :
             {std::pair{&whole, &wholeHistory}, std::pair{&byBytes, &byBytesHistory}}) {
            screen->attach(display);
            screen->keepScrolledRows(history, c.top, c.bottom);
            screen->window(1, c.top, 80, c.bottom);
            // The earlier text and the batch get different attributes, so old and new cells differ
            // in more than their characters.
            screen->textAttr(0x1E);
            screen->putText("earlier text");
            screen->gotoXY(1, c.bottom - c.top + 1); // the bottom row: every line feed scrolls
            screen->textAttr(0x2A);
        }
        whole.putText(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        for (char byte : c.text) {
            byBytes.putChar(byte);
        }
        EXPECT_TRUE(whole.frame().cells == byBytes.frame().cells);
        EXPECT_EQ(whole.whereX(), byBytes.whereX());
        EXPECT_EQ(whole.whereY(), byBytes.whereY());
        // The sizes must agree before the loop below uses one index for both histories, hence
        // ASSERT. The check after it makes sure that rows did scroll, so that two empty histories
        // cannot pass as equal.
        ASSERT_EQ(wholeHistory.size(), byBytesHistory.size());
        ASSERT_GT(wholeHistory.size(), 0u);
        for (size_t row = 0; row < wholeHistory.size(); ++row) {
            ASSERT_TRUE(std::equal(wholeHistory.row(row), wholeHistory.row(row) + 80,
                                   byBytesHistory.row(row)))
                << "history row " << row << ": " << rowText(wholeHistory.row(row), 80);
        }
    }
}

} // namespace

TEST(ScrollbackHistory, RingKeepsTheNewestRowsInOrder) {
    ScrollbackHistory history(3);
    for (const char* text : {"row1", "row2", "row3", "row4", "row5"}) {
        // The vector from rowOf lives just until the end of this statement, so the history has to
        // hold its own copy of the cells.
        history.push(rowOf(text).data());
    }
    // Five rows into a ring of three push out row1 and row2, leaving row3 as row 0 and row5 as row
    // 2.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(rowText(history.row(0)), "row3");
    EXPECT_EQ(rowText(history.row(2)), "row5");
    history.clear();
    EXPECT_EQ(history.size(), 0u);
    history.push(rowOf("again").data());
    EXPECT_EQ(rowText(history.row(0), 5), "again");
}

TEST(ScrollbackHistory, OnlyTheDataScreensScrollingFillsItAndOnlyItCarriesTheOverlay) {
    CornerDisplay display;
    Console screen;
    screen.attach(display);
    ScrollbackHistory history(100);
    screen.keepScrolledRows(&history, 1, 24);

    screen.window(1, 1, 80, 24);
    screen.putText("first\r\n");
    // The first line feed above leaves the cursor on row 2. Of these 23, 22 take it to row 24 and
    // the last one scrolls, so exactly one row is kept.
    for (int i = 0; i < 23; ++i) {
        screen.putText("\n");
    }
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(rowText(history.row(0), 5), "first");

    // A popup's own window scrolling (a narrower one, or the whole screen) keeps nothing.
    for (auto [left, top, right, bottom] : {std::array{20, 5, 60, 10}, std::array{1, 1, 80, 25}}) {
        screen.window(left, top, right, bottom);
        screen.putText("popup\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    }
    EXPECT_EQ(history.size(), 1u);

    const Mark mark;
    screen.setOverlay(&mark);
    // The loop left the whole-screen window current, and present goes by the window in use at that
    // moment.
    screen.present();
    EXPECT_NE(display.corner, '#') << "a popup's window is current: the cells beneath show";
    screen.window(1, 1, 80, 24);
    screen.present();
    EXPECT_EQ(display.corner, '#');
    // cellAt counts from 1 and the frame's at from 0, so this is the same corner that the mark
    // covers.
    EXPECT_NE(screen.cellAt(1, 1).character, '#') << "the overlay leaves the cells as they are";
}
