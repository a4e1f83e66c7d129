/*
 * Keeps one editable line of text with its cursor, walks back through a ring of earlier lines and
 * paints the result as a single screen row. key changes only the state and reports what became of
 * the key; draw turns that state into cells, so the caller has to draw after a key to make the
 * change visible. The sideways scroll is corrected in draw alone, from the cursor position. The
 * ring and its head come in with each key and are never modified here.
 */
#include "ui/input_row.h"

#include <algorithm>

#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "state/screen_model.h"

namespace {

constexpr int rowWidth = Console::columns;

// The slot steps entries before head, wrapped into the ring. Adding the size before the second
// remainder covers negatives: head 2 and 3 steps give -1, then 9.
int16_t slotBack(int16_t head, int steps) {
    return static_cast<int16_t>(((head - steps) % InputRow::historySlots + InputRow::historySlots) %
                                InputRow::historySlots);
}

} // namespace

void InputRow::clear() {
    text_.clear();
    draft_.clear();
    position_ = 0;
    scroll_ = 0;
    stepsBack_ = 0;
    // Length 0 alone switches the marking off in draw, whatever badStart_ still holds.
    badLength_ = 0;
}

void InputRow::markMalformed(std::size_t start, std::size_t length) {
    badStart_ = start;
    badLength_ = length;
}

void InputRow::load(const String& entry) {
    text_.assign(entry.text(), static_cast<std::size_t>(entry.length()));
    position_ = text_.size();
}

InputRow::Outcome InputRow::key(int character, int scanCode, const String (&ring)[historySlots],
                                int16_t head) {
    // Goes before any dispatch, so even a key answered with notMine removes the malformed marking.
    badLength_ = 0;
    if (character != 0) {
        switch (character) {
        case key_codes::enter:
            return Outcome::accepted;
        case key_codes::escape:
            return Outcome::notMine;
        case key_codes::backspace:
            if (position_ > 0) {
                text_.erase(--position_, 1);
            }
            return Outcome::edited;
        default:
            if (text_.size() < maxLength) {
                text_.insert(position_++, 1, static_cast<char>(character));
            }
            return Outcome::edited;
        }
    }
    switch (scanCode) {
    case key_codes::left:
        position_ -= position_ > 0 ? 1 : 0;
        break;
    case key_codes::right:
        position_ += position_ < text_.size() ? 1 : 0;
        break;
    case key_codes::home:
        position_ = 0;
        break;
    case key_codes::end:
        position_ = text_.size();
        break;
    case key_codes::del:
        if (position_ < text_.size()) {
            text_.erase(position_, 1);
        }
        break;
    case key_codes::up:
        // Empty slots end the walk: they were never filled.
        if (stepsBack_ < historySlots && ring[slotBack(head, stepsBack_ + 1)].length() > 0) {
            // Only the step away from the typed line saves it; changes made to a recalled entry
            // are lost once the walk goes on.
            if (stepsBack_ == 0) {
                draft_ = text_;
            }
            load(ring[slotBack(head, ++stepsBack_)]);
        }
        break;
    case key_codes::down:
        if (stepsBack_ > 0) {
            if (--stepsBack_ == 0) {
                text_ = draft_;
                position_ = text_.size();
            } else {
                load(ring[slotBack(head, stepsBack_)]);
            }
        }
        break;
    default:
        return Outcome::notMine;
    }
    return Outcome::edited;
}

void InputRow::draw() {
    // The cursor stays on the row: the text scrolls sideways under it.
    if (position_ < scroll_) {
        scroll_ = position_;
    } else if (position_ >= scroll_ + rowWidth) {
        // The least scroll that shows the cursor: with 80 columns, position 80 and scroll 0 give
        // scroll 1, and the cursor lands in column 80.
        scroll_ = position_ - rowWidth + 1;
    }
    Console& screen = console();
    const int row = screenRows - 1;
    const uint8_t normal = cellAttribute(colourScheme.lineText, colourScheme.lineBack);
    const uint8_t bad = cellAttribute(colourScheme.errorText, colourScheme.errorBack);
    CellBlock cells(rowWidth, Cell{' ', normal});
    for (int column = 0; column < rowWidth && scroll_ + column < text_.size(); ++column) {
        const std::size_t index = scroll_ + column;
        const bool malformed = index >= badStart_ && index < badStart_ + badLength_;
        cells[column] = Cell{static_cast<uint8_t>(text_[index]), malformed ? bad : normal};
    }
    screen.restoreRect(1, row, rowWidth, row, cells);
    screen.showCursorAt(static_cast<int>(position_ - scroll_) + 1, row);
}
