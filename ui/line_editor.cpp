/*
 * Edits one line of text directly in the caller's buffer, inside a popup that is already open.
 * runEditor reads the keys and decides how the edit ends, while FieldEditor changes the text and
 * redraws it, keeping buffer, length and cursor position in step. The history variant runs the
 * same loop over a ring of earlier lines: Up and Down replace the field by another entry, and
 * changes made to the one before are lost, since the ring is not written here.
 */
#include "ui/line_editor.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "state/screen_model.h"
#include "ui/popup_window.h"

namespace {

constexpr int fieldColumn = 3;
constexpr int fieldRow = 2;

// CR, LF and BS would move the console's cursor instead of drawing; in a field they are text
// like any other control character, so their glyph cell is put in place directly.
void putFieldChar(char c) {
    const auto code = static_cast<uint8_t>(c);
    if (code != '\r' && code != '\n' && code != '\b') {
        console().putChar(code);
        return;
    }
    const ScreenFrame& frame = console().frame();
    // The frame counts columns and rows from 0 over the whole screen, restoreRect from 1. The
    // gotoXY afterwards counts within the current window and moves the cursor on, as putChar would
    // have done.
    const int x = frame.cursorColumn + 1;
    const int y = frame.cursorRow + 1;
    console().restoreRect(x, y, x, y, CellBlock{Cell{code, console().attribute()}});
    console().gotoXY(console().whereX() + 1, console().whereY());
}

class FieldEditor {
public:
    // A popup from column 10 to 40 is 31 wide and gives a field of 27: window columns 3 to 29,
    // then column 30 for the cursor after a full text and 31 for the frame. The two NULs bound
    // strlen even if the buffer came without one, and the second cuts a text longer than the
    // field.
    FieldEditor(LineBuffer& buffer, const PopupWindow& window)
        : text_(buffer), width_(static_cast<int16_t>(
                             std::clamp(window.right - window.left - 3, 0, lineBufferSize - 1))) {
        text_[lineBufferSize - 1] = '\0';
        text_[width_] = '\0';
        length_ = static_cast<int16_t>(std::strlen(text_));
    }

    // Paints the whole field with the text and puts the cursor after it.
    void paint() {
        moveTo(0);
        console().textBackground(colourScheme.fieldBack);
        console().textColor(colourScheme.fieldText);
        writeFrom(0);
        for (int16_t i = length_; i < width_; ++i) {
            console().putChar(' ');
        }
        position_ = length_;
        moveTo(position_);
    }

    // Replaces the text by an entry of the ring, cut to the field.
    void load(const String& entry) {
        const int16_t count = std::min(entry.length(), width_);
        std::memcpy(text_, entry.text(), static_cast<size_t>(count));
        text_[count] = '\0';
        length_ = count;
        paint();
    }

    // Leaves the cursor position and the screen as they are, so it suits only a line that is being
    // abandoned.
    void clear() {
        text_[0] = '\0';
        length_ = 0;
    }

    bool empty() const { return length_ == 0; }

    void setInsertMode(bool insert) {
        insertMode_ = insert;
        setCursorShape(insert ? startCursorShape : cursor_shapes::block);
    }

    // Keys both editors share; false for an extended key that is not theirs.
    bool handleExtended(int scanCode) {
        switch (scanCode) {
        case key_codes::home:
            position_ = 0;
            moveTo(position_);
            return true;
        case key_codes::end:
            position_ = length_;
            moveTo(position_);
            return true;
        case key_codes::left:
            if (position_ > 0) {
                --position_;
                moveTo(position_);
            }
            return true;
        case key_codes::right:
            if (position_ < length_) {
                putFieldChar(text_[position_]);
                ++position_;
            }
            return true;
        case key_codes::insert:
            setInsertMode(!insertMode_);
            return true;
        case key_codes::del:
            if (position_ < length_) {
                removeAt(position_);
                moveTo(position_);
                writeFrom(position_);
                // The tail is one shorter now, so a blank wipes its old last cell: deleting B from
                // ABCD redraws CD and clears the fourth cell.
                console().putChar(' ');
                moveTo(position_);
            }
            return true;
        default:
            return false;
        }
    }

    void backspace() {
        if (position_ == 0) {
            return;
        }
        --position_;
        removeAt(position_);
        moveTo(position_);
        writeFrom(position_);
        console().putChar(' ');
        moveTo(position_);
    }

    void type(char c) {
        // Stopping at width_ keeps the NUL at index width_ or below and the drawn text clear of
        // the frame.
        if (length_ >= width_) {
            return;
        }
        if (insertMode_ || position_ == length_) {
            // The extra byte carries the NUL along: X typed at position 1 of ABC moves B, C and
            // the NUL to index 2, giving AXBC. At the end of the text there is nothing to
            // overwrite, so it grows in either mode.
            std::memmove(text_ + position_ + 1, text_ + position_,
                         static_cast<size_t>(length_ - position_ + 1));
            ++length_;
        }
        text_[position_] = c;
        writeFrom(position_);
        ++position_;
        moveTo(position_);
    }

private:
    void moveTo(int16_t index) { console().gotoXY(fieldColumn + index, fieldRow); }

    void writeFrom(int16_t index) {
        for (int16_t i = index; i < length_; ++i) {
            putFieldChar(text_[i]);
        }
    }

    void removeAt(int16_t index) {
        // index must be below length_; the count then includes the NUL.
        std::memmove(text_ + index, text_ + index + 1, static_cast<size_t>(length_ - index));
        --length_;
    }

    char* text_;
    int16_t width_;
    int16_t length_ = 0;
    int16_t position_ = 0;
    bool insertMode_ = true;
};

int16_t previousSlot(int16_t slot) {
    return static_cast<int16_t>(slot == 0 ? historySlots - 1 : slot - 1);
}

int16_t nextSlot(int16_t slot) {
    return static_cast<int16_t>(slot == historySlots - 1 ? 0 : slot + 1);
}

// Which editor runs and what it does on its own keys and results.
enum class Mode { plain, history };

// ring is read only in history mode, so plain mode can pass null.
int16_t runEditor(FieldEditor& editor, Mode mode, const HistoryRing* ring, int16_t slot) {
    for (;;) {
        const int key = keyboard().readKey();
        if (key == key_codes::extended) {
            // An extended key takes two reads. Without the second one here, its scan code would be
            // typed as text on the next turn.
            const int scanCode = keyboard().readKey();
            if (editor.handleExtended(scanCode)) {
                continue;
            }
            if (scanCode == key_codes::f3 && editor.empty()) {
                return 0;
            }
            if (mode == Mode::history &&
                (scanCode == key_codes::up || scanCode == key_codes::down)) {
                slot = scanCode == key_codes::up ? previousSlot(slot) : nextSlot(slot);
                editor.load((*ring)[slot]);
            }
            continue;
        }
        switch (key) {
        case key_codes::enter:
            return mode == Mode::history && editor.empty() ? 0 : 1;
        case key_codes::escape:
            editor.clear();
            return 0;
        case key_codes::backspace:
            editor.backspace();
            break;
        default:
            editor.type(static_cast<char>(key));
            break;
        }
    }
}

} // namespace

int16_t editLine(LineBuffer& buffer, const PopupWindow& window) {
    FieldEditor editor(buffer, window);
    editor.paint();
    editor.setInsertMode(true);
    return runEditor(editor, Mode::plain, nullptr, 0);
}

int16_t editHistoryLine(LineBuffer& buffer, const PopupWindow& window, const HistoryRing& ring,
                        int16_t head) {
    // Text left over in the caller's buffer is no starting text here and would otherwise be
    // painted first.
    buffer[0] = '\0';
    FieldEditor editor(buffer, window);
    editor.paint();
    editor.setInsertMode(true);
    // A head index from outside the ring is taken modulo its size rather than read past it.
    const int16_t wrappedHead =
        static_cast<int16_t>(((head % historySlots) + historySlots) % historySlots);
    // The remainder has the sign of head, so -1 becomes -1 + 10 = 9 and the newest entry is slot
    // 8; head 0 gives slot 9.
    const int16_t newest = previousSlot(wrappedHead);
    editor.load(ring[newest]);
    return runEditor(editor, Mode::history, &ring, newest);
}
