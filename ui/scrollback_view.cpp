#include "ui/scrollback_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/info_screens.h"

namespace {

class ScrollbackView : public ScreenOverlay {
public:
    explicit ScrollbackView(const ScrollbackHistory& history)
        : history_(history), live_(console().frame()) {
        // Opens one page before the newest position. With 25 screen rows, 24 hold data and 23 are
        // shown; after 100 rows of history the total is 124, lastTop() is 101 and top_ becomes 78,
        // so the banner reads 79-101 of 124.
        top_ = std::max<ptrdiff_t>(0, lastTop() - shownRows());
    }

    // The view takes the data screen's last rows, as many as the terminal shows, and names them
    // as a popup's, so that a terminal shorter than the screen shows all of them.
    void cover(ScreenFrame& shown) const override {
        const int rows = shownRows();
        const int first = dataRows() - 1 - rows;
        for (int row = 0; row < rows; ++row) {
            std::copy_n(rowAt(static_cast<size_t>(top() + row)), Console::columns,
                        &shown.at(0, first + row));
        }
        drawBanner(shown);
        shown.cursorShape = cursor_shapes::hidden;
        shown.popupTop = first;
        shown.popupBottom = dataRows() - 1;
    }

    void moveBy(ptrdiff_t rows) { top_ = std::clamp<ptrdiff_t>(top() + rows, 0, lastTop()); }
    void moveToOldest() { top_ = 0; }
    // The rows of a page: those on the screen above the view's last row.
    int shownRows() const {
        return std::min<int>(screenRows, console().attachedDisplay().rowsShown(screenRows)) - 2;
    }

private:
    static int dataRows() { return screenRows - 1; }
    ptrdiff_t total() const { return static_cast<ptrdiff_t>(history_.size()) + dataRows(); }
    ptrdiff_t lastTop() const { return std::max<ptrdiff_t>(0, total() - shownRows()); }
    // Within the rows there are, should the terminal have grown since the view was moved.
    ptrdiff_t top() const { return std::min(top_, lastTop()); }

    // The history, then the data screen as it was at the opening.
    const Cell* rowAt(size_t index) const {
        if (index < history_.size()) {
            return history_.row(index);
        }
        return &live_.at(0, static_cast<int>(index - history_.size()));
    }

    void drawBanner(ScreenFrame& shown) const {
        char text[128];
        std::snprintf(text, sizeof text,
                      " SCROLLBACK  rows %td-%td of %td   PgUp PgDn \x18 \x19 Home   End/Esc: back",
                      top() + 1, top() + shownRows(), total());
        const auto attribute = static_cast<uint8_t>((colourScheme.statusText & 0x8F) |
                                                    ((colourScheme.statusBack & 0x07) << 4));
        Cell* cells = &shown.at(0, dataRows() - 1);
        for (int column = 0; column < Console::columns; ++column) {
            const char c = column < static_cast<int>(std::strlen(text)) ? text[column] : ' ';
            cells[column] = Cell{static_cast<uint8_t>(c), attribute};
        }
    }

    // A copy: the live history goes on growing, and dropping its oldest rows, beneath the view.
    ScrollbackHistory history_;
    ScreenFrame live_;
    ptrdiff_t top_ = 0;
};

std::optional<ScrollbackView> view;

void closeView() {
    // The console holds a pointer to the view, so it must let go before the view is destroyed.
    console().setOverlay(nullptr);
    view.reset();
    console().present(true);
}

// The help is drawn into the screen's cells, so for as long as it is open the view is put there
// in place of the live rows, which come back once it has closed. Nothing is received meanwhile:
// the help holds the main loop.
void helpOverView() {
    Console& screen = console();
    const int bottom = screenRows - 1;
    const CellBlock live = screen.saveRect(1, 1, Console::columns, bottom);
    ScreenFrame shown = screen.frame();
    view->cover(shown);
    // Takes the cells of all rows but the last, which relies on the frame storing row after row.
    const CellBlock covered(shown.cells.begin(),
                            shown.cells.begin() +
                                static_cast<ptrdiff_t>(bottom) * Console::columns);
    screen.restoreRect(1, 1, Console::columns, bottom, covered);
    // With the overlay still set, the view would be painted over the help.
    screen.setOverlay(nullptr);
    showHelpScreen();
    screen.restoreRect(1, 1, Console::columns, bottom, live);
    screen.setOverlay(&*view);
    screen.present(true);
}

} // namespace

ScrollbackHistory& scrollbackHistory() {
    static ScrollbackHistory history(scrollbackRows);
    return history;
}

void startScrollback() {
    console().keepScrolledRows(&scrollbackHistory(), 1, dataScreenBottom());
}

bool scrollbackViewOpen() {
    return view.has_value();
}

void openScrollbackView() {
    // The optional holds the view in its own storage, so the address given to the console stays
    // valid until closeView() resets it.
    view.emplace(scrollbackHistory());
    console().setOverlay(&*view);
    console().present(true);
}

void scrollbackKey(int character, int scanCode) {
    if (character == key_codes::escape) {
        closeView();
        return;
    }
    const ptrdiff_t page = view->shownRows();
    // The moves break to share the repaint at the end; the other cases return, having presented
    // the screen themselves or changed nothing.
    switch (scanCode) {
    case key_codes::pageUp:
        view->moveBy(-page);
        break;
    case key_codes::pageDown:
        view->moveBy(page);
        break;
    case key_codes::up:
        view->moveBy(-1);
        break;
    case key_codes::down:
        view->moveBy(1);
        break;
    case key_codes::home:
        view->moveToOldest();
        break;
    case key_codes::end:
        closeView();
        return;
    case key_codes::f1:
        helpOverView();
        return;
    case key_codes::altX:
        closeView();
        terminal.exitRequested = 1;
        return;
    default:
        return;
    }
    console().present(true);
}
