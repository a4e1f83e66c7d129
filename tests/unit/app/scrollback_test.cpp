/*
 * Drives the terminal with received bytes and key presses and checks the scrollback history, the
 * view that pages through it and the live screen beneath. Bytes go in through receive() and keys
 * through press(), and both run a pass of the main loop. Results are read from the shared history,
 * from the console's live screen and from the last frame handed to the display double; while the
 * view is open the last two differ. The history outlives a test, so the fixture empties it and
 * starts scrollback anew beforehand.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/data_log.h"
#include "app/main_loop.h"
#include "platform/files/log_file.h"
#include "platform/terminal/viewport.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"
#include "ui/scrollback_view.h"

namespace {

// Keeps the last frame it was shown: what the operator sees, view included. With terminalRows
// it is a terminal that short, and keeps what its viewport shows, as the terminal display does.
class ShownDisplay : public Display {
public:
    bool hasColour() const override { return true; }
    // Uses the same Viewport::applies() test as rowsShown(). The two must agree, or the program
    // would be told of another height than the one kept in last and compared by the tests.
    bool show(const ScreenFrame& frame, bool) override {
        if (Viewport::applies(frame.rows, Console::columns, terminalRows)) {
            viewport_.project(frame, terminalRows, last);
        } else {
            last = frame;
        }
        return true;
    }
    int rowsShown(int frameRows) override {
        return Viewport::applies(frameRows, Console::columns, terminalRows) ? terminalRows
                                                                            : frameRows;
    }
    ScreenFrame last;
    int terminalRows = 0;

private:
    Viewport viewport_;
};

// The terminal with its history started as start-up starts it, and a display that keeps what
// it was shown.
class ScrollbackTest : public TerminalTest {
protected:
    // The history is emptied before startScrollback(), since rows of an earlier test would shift
    // the indexes that the tests count from the oldest row.
    void SetUp() override {
        TerminalTest::SetUp();
        doubles_.install(shown_);
        scrollbackHistory().clear();
        startScrollback();
    }
    void TearDown() override {
        // The view can still be open here, after a failed ASSERT or at the end of the history
        // limit test.
        if (scrollbackViewOpen()) {
            scrollbackKey(key_codes::escape, 0);
        }
        console().keepScrolledRows(nullptr, 0, 0);
        TerminalTest::TearDown();
    }

    // Sets the console mode and screenRows together, since both describe the same screen; a value
    // other than 50 gives 80x25. The history is cleared after the return to the data screen, so
    // that rows counted later come from the test's own data.
    void useRows(int rows) {
        console().setTextMode(rows == 50 ? text_modes::colour80x50 : text_modes::colour80x25);
        screenRows = static_cast<int16_t>(rows);
        returnToDataScreen();
        scrollbackHistory().clear();
        startScrollback();
    }
    void receive(const std::string& bytes) {
        serial_.receive(com1, bytes);
        runPass();
    }
    // Lines "L1" ... "Ln" with CR LF, in one batch.
    static std::string lines(int first, int last) {
        std::string text;
        for (int n = first; n <= last; ++n) {
            text += "L" + std::to_string(n) + "\r\n";
        }
        return text;
    }
    void press(int scanCode) {
        keys_.pushExtended(scanCode);
        runPass();
    }
    // y counts from 1 and the frame's cells from 0, hence y - 1. The text is what the display was
    // last shown, not the console's live screen.
    std::string shownRow(int y) const {
        std::string text;
        for (int x = 0; x < Console::columns; ++x) {
            text.push_back(static_cast<char>(shown_.last.at(x, y - 1).character));
        }
        return text;
    }
    std::string shownStart(int y, size_t count = 8) const { return shownRow(y).substr(0, count); }
    // Index 0 is the oldest row kept. The cells are read straight from the row's pointer, so count
    // must not pass the width of a row.
    static std::string historyRow(size_t index, size_t count = 8) {
        const Cell* row = scrollbackHistory().row(index);
        std::string text;
        for (size_t x = 0; x < count; ++x) {
            text.push_back(static_cast<char>(row[x].character));
        }
        return text;
    }

    ShownDisplay shown_;
};

// The batches hold 24, 1 and 25 line feeds, 50 in all. A data screen of 24 rows takes 23 before it
// scrolls, so 50 - 23 = 27 rows reach the history: L1 to L24, E1, the mixed row and L27.
TEST_F(ScrollbackTest, RowsScrolledOffTheDataScreenAreKeptWithTheirColours) {
    receive(lines(1, 24)); // the 24th line feed scrolls L1 off
    serial_.injectLineStatus(com1, LineParity);
    receive("E1\r\n");
    keys_.pushExtended(key_codes::f4);
    runPass();
    // No line feed follows these bytes, so the next batch goes on in the same row. In HEX they
    // take four cells, which makes cell 4 the first in the text colour.
    receive("\x01\xFF");
    keys_.pushExtended(key_codes::f4);
    runPass();
    receive(lines(26, 50));

    ScrollbackHistory& history = scrollbackHistory();
    ASSERT_EQ(history.size(), 27u);
    EXPECT_EQ(historyRow(0), "L1      ");
    EXPECT_EQ(historyRow(23), "L24     ");
    EXPECT_EQ(history.row(23)[0].attribute,
              attribute(colourScheme.asciiText, colourScheme.dataBack));
    EXPECT_EQ(historyRow(24), "E1      ");
    EXPECT_EQ(history.row(24)[0].attribute,
              attribute(colourScheme.errorText, colourScheme.errorBack));
    // Two bytes drawn in HEX, then text again on the same row.
    EXPECT_EQ(historyRow(25), "01FFL26 ");
    EXPECT_EQ(history.row(25)[0].attribute, attribute(colourScheme.hexText, colourScheme.dataBack));
    EXPECT_EQ(history.row(25)[4].attribute,
              attribute(colourScheme.asciiText, colourScheme.dataBack));
    EXPECT_EQ(written(), "") << "nothing of this reaches the line";
}

// Positions are derived from the number of rows, so the same steps serve both heights. For 25 rows
// data is 24, shown 23, kept 201 - 24 = 177 and total 201, the 200 lines and the cursor's empty
// row.
TEST_F(ScrollbackTest, KeysPageThroughTheViewAndItsLastRowSaysWhere) {
    for (int rows : {25, 50}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        useRows(rows);
        const int data = rows - 1;  // rows of the data screen
        const int shown = data - 1; // rows of the view above its last row
        receive(lines(1, 200));     // L1 ... L200, then the cursor on an empty row
        const int kept = 200 + 1 - data;
        const int total = kept + data;
        ASSERT_EQ(scrollbackHistory().size(), static_cast<size_t>(kept));

        struct Step {
            int scanCode;
            int firstRow; // 1-based row of everything kept, history and screen
        };
        // First row of the lowest page: with 25 rows 201 - 23 + 1 = 179, so the first page up
        // starts at 156 and the second at 133. With 50 rows last is 154 and they start at 106 and
        // 58.
        const int last = total - shown + 1;
        const Step steps[] = {
            {key_codes::pageUp, last - shown}, // opening: one page above the live screen
            {key_codes::pageUp, last - 2 * shown},
            {key_codes::up, last - 2 * shown - 1},
            {key_codes::down, last - 2 * shown},
            {key_codes::pageDown, last - shown},
            {key_codes::home, 1},
            {key_codes::up, 1},
            {key_codes::pageDown, 1 + shown},
            {key_codes::pageDown, 1 + 2 * shown},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.scanCode);
            press(step.scanCode);
            ASSERT_TRUE(scrollbackViewOpen());
            EXPECT_EQ(shownStart(1), ("L" + std::to_string(step.firstRow) + "      ").substr(0, 8));
            char where[64];
            std::snprintf(where, sizeof where, " SCROLLBACK  rows %d-%d of %d", step.firstRow,
                          step.firstRow + shown - 1, total);
            EXPECT_EQ(shownRow(data).substr(0, std::string(where).size()), where);
            EXPECT_EQ(shown_.last.at(0, data - 1).attribute,
                      attribute(colourScheme.statusText, colourScheme.statusBack));
            EXPECT_EQ(cursorLook(shown_.last.cursorShape), CursorLook::hidden);
        }
        // More presses than needed: with 25 rows six pages lead from row 47 to the end, and the
        // rest must neither move the view nor close it.
        for (int i = 0; i < 20; ++i) {
            press(key_codes::pageDown);
        }
        EXPECT_EQ(shownStart(1), "L" + std::to_string(last) + "    ") << "the end stops it";
        EXPECT_EQ(shownStart(shown - 1), "L200    ");
        EXPECT_EQ(shownStart(shown), blank(8)) << "the cursor's row, as it was";

        press(key_codes::end);
        EXPECT_FALSE(scrollbackViewOpen());
        EXPECT_TRUE(shown_.last.cells == console().frame().cells) << "the live screen";
        EXPECT_EQ(written(), "");
    }
}

// A terminal shorter than the screen shows the view whole: Home shows the first row, paging
// shows every row, and the last row names the rows on the screen.
TEST_F(ScrollbackTest, TheViewFitsATerminalShorterThanTheScreen) {
    struct Case {
        int mode;
        int terminalRows;
    };
    for (const Case c : {Case{25, 24}, Case{25, 23}, Case{25, 20}, Case{50, 49}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " rows in " + std::to_string(c.terminalRows));
        useRows(c.mode);
        shown_.terminalRows = c.terminalRows;
        const int banner = c.terminalRows - 1; // 1-based row of the view's last row
        // The banner sits above the status bar, so a terminal of 24 rows has it on row 23 and
        // shows 22 kept rows a page.
        const int page = banner - 1;
        receive(lines(1, 300));
        // The data screen has one row less than the mode. With 25 rows, 300 lines leave 277 rows
        // in the history, and 277 + 24 = 301.
        const int total = static_cast<int>(scrollbackHistory().size()) + c.mode - 1;
        press(key_codes::pageUp);
        press(key_codes::home);
        std::vector<bool> seen(static_cast<size_t>(total) + 1, false);
        for (int first = 1;; first += page) {
            const int last = std::min(first + page - 1, total);
            // The last page stops at the end, so top moves back. With pages of 22 rows the last
            // step has first = 287; last is cut to 301 and top becomes 280, overlapping the page
            // before.
            const int top = last - page + 1;
            char where[64];
            std::snprintf(where, sizeof where, " SCROLLBACK  rows %d-%d of %d", top, last, total);
            ASSERT_EQ(shownRow(banner).substr(0, std::string(where).size()), where);
            for (int row = top; row <= last; ++row) {
                const std::string text = row <= 300 ? "L" + std::to_string(row) : "";
                // The added space keeps L1 from matching L10; for the cursor's empty row it is all
                // that is compared.
                EXPECT_EQ(shownRow(row - top + 1).substr(0, text.size() + 1), text + " ") << row;
                seen[static_cast<size_t>(row)] = true;
            }
            EXPECT_EQ(shownRow(c.terminalRows), console().rowText(c.mode)) << "the status bar";
            if (last == total) {
                break;
            }
            press(key_codes::pageDown);
        }
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), false), 0) << "every row was shown";
        press(key_codes::end);
    }
}

TEST_F(ScrollbackTest, DataArrivingWhileTheViewIsOpenIsLoggedAndDrawnBehindIt) {
    TemporaryFolder folder;
    ASSERT_TRUE(terminal.logFile.open(folder.file("log").c_str(), LogFile::Mode::overwrite));
    terminal.loggingActive = 1;
    receive(lines(1, 100));
    press(key_codes::pageUp);
    const ScreenFrame viewed = shown_.last;

    const std::string flood = lines(101, 3000);
    for (size_t at = 0; at < flood.size(); at += 5000) {
        receive(flood.substr(at, 5000));
        keys_.pushText("x\r"); // typed at the view: goes nowhere
        runPass();
        runPass();
    }
    EXPECT_TRUE(shown_.last.cells == viewed.cells) << "the view does not move";
    // The log is read after a quiet time of logQuietMs and one more pass, while it is still open;
    // the test counts on the data being in the file by then.
    serial_.advance(logQuietMs);
    runPass();
    EXPECT_EQ(folder.read("log"), lines(1, 3000)) << "every byte logged while the view was open";

    keys_.push(key_codes::escape);
    runPass();
    EXPECT_FALSE(scrollbackViewOpen());
    EXPECT_EQ(textAt(1, 23, 6), "L3000 ");
    EXPECT_TRUE(shown_.last.cells == console().frame().cells);
    // The data screen keeps 23 lines and the cursor's empty row, so 2977 rows have scrolled off
    // and index 2976 is L2977.
    EXPECT_EQ(scrollbackHistory().size(), 3000u - 23u);
    EXPECT_EQ(historyRow(2976), "L2977   ");
    EXPECT_EQ(written(), "") << "no key reached the line";
}

TEST_F(ScrollbackTest, HistoryStaysWithinItsRowsAndMemory) {
    serial_.receive(com1, lines(1, static_cast<int>(scrollbackRows) + 2000));
    while (serial_.waiting(com1) > 0) {
        runPass();
    }
    const ScrollbackHistory& history = scrollbackHistory();
    EXPECT_EQ(history.size(), scrollbackRows);
    EXPECT_EQ(historyRow(0), "L1978   ") << "the oldest rows give way";
    EXPECT_EQ(historyRow(scrollbackRows - 1), "L11977  ");
    press(key_codes::pageUp);
    press(key_codes::home);
    EXPECT_EQ(shownStart(1), "L1978   ");
}

TEST_F(ScrollbackTest, F8ClearsTheScreenIntoTheHistory) {
    // Thirty line feeds scroll 7 rows off. F8 adds the 23 lines still on the screen and the
    // unfinished row, 7 + 24 = 31, and the second clear adds a single row.
    receive(lines(1, 30) + "partial");
    press(key_codes::f8);
    EXPECT_EQ(textAt(1, 1, 7), blank(7));
    const ScrollbackHistory& history = scrollbackHistory();
    ASSERT_EQ(history.size(), 31u);
    EXPECT_EQ(historyRow(29), "L30     ");
    EXPECT_EQ(historyRow(30), "partial ");
    receive("again");
    press(key_codes::f8);
    EXPECT_EQ(history.size(), 32u);
    press(key_codes::f8);
    EXPECT_EQ(history.size(), 32u) << "an empty screen adds nothing";
}

TEST_F(ScrollbackTest, HelpOpensOverTheViewAndLeavesItAsItWas) {
    receive(lines(1, 60));
    press(key_codes::pageUp);
    const ScreenFrame viewed = shown_.last;
    const std::vector<Cell> live = console().frame().cells;
    // Both keys are queued ahead of the one pass, because help waits for its key within that pass.
    keys_.pushExtended(key_codes::f1);
    keys_.push(' ');
    runPass();
    EXPECT_TRUE(scrollbackViewOpen());
    EXPECT_TRUE(shown_.last.cells == viewed.cells);
    EXPECT_TRUE(console().frame().cells == live) << "the live screen beneath is kept";
}

} // namespace
