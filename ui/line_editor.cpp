#include "ui/line_editor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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

// The field shows width characters of a text of at most capacity. When the text may be longer
// than the field, the view scrolls to keep the cursor inside it, and a margin shows '<' or '>'
// where text lies beyond the field; when it may not (the program's own prompts), nothing ever
// scrolls and the margins stay blank.
class FieldEditor {
public:
    FieldEditor(char* buffer, int16_t capacity, int16_t width)
        : text_(buffer), capacity_(std::max<int16_t>(capacity, 0)),
          width_(std::clamp<int16_t>(width, 0, capacity_)) {
        text_[capacity_] = '\0';
        length_ = static_cast<int16_t>(std::strlen(text_));
        // The cursor of a full field stands on the right margin; one that scrolls keeps it inside.
        reach_ = capacity_ > width_ ? static_cast<int16_t>(std::max(width_ - 1, 0)) : width_;
    }

    // Paints the whole field with the text and puts the cursor after it.
    void paint() {
        position_ = length_;
        offset_ = std::max<int16_t>(0, static_cast<int16_t>(position_ - reach_));
        paintView();
    }

    // Replaces the text by an entry of the ring, cut to the field.
    void load(const String& entry) {
        const int16_t count = std::min(entry.length(), capacity_);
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
            place();
            return true;
        case key_codes::end:
            position_ = length_;
            place();
            return true;
        case key_codes::left:
            if (position_ > 0) {
                --position_;
                place();
            }
            return true;
        case key_codes::right:
            if (position_ < length_) {
                putFieldChar(text_[position_]);
                ++position_;
                place();
            }
            return true;
        case key_codes::insert:
            setInsertMode(!insertMode_);
            return true;
        case key_codes::del:
            if (position_ < length_) {
                removeAt(position_);
                rewriteFrom(position_);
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
        if (!place()) {
            rewriteFrom(position_);
        }
    }

    void type(char c) {
        if (length_ >= capacity_) {
            return;
        }
        if (insertMode_ || position_ == length_) {
            std::memmove(text_ + position_ + 1, text_ + position_,
                         static_cast<size_t>(length_ - position_ + 1));
            ++length_;
        }
        text_[position_] = c;
        moveTo(position_);
        writeFrom(position_);
        ++position_;
        if (!place()) {
            drawMargins();
            moveTo(position_);
        }
    }

private:
    int16_t viewEnd() const { return static_cast<int16_t>(offset_ + width_); }

    void moveTo(int16_t index) { console().gotoXY(fieldColumn + index - offset_, fieldRow); }

    // The text from index to the end of the field, in the field colours.
    void writeFrom(int16_t index) {
        console().textBackground(colourScheme.fieldBack);
        console().textColor(colourScheme.fieldText);
        for (int16_t i = index; i < std::min(length_, viewEnd()); ++i) {
            putFieldChar(text_[i]);
        }
    }

    // After a removal at index: the rest of the text and a blank where the last character stood,
    // the cursor back at the edit position.
    void rewriteFrom(int16_t index) {
        moveTo(index);
        writeFrom(index);
        if (length_ < viewEnd()) {
            console().putChar(' ');
        }
        drawMargins();
        moveTo(position_);
    }

    void paintView() {
        moveTo(offset_);
        writeFrom(offset_);
        for (int16_t i = std::max(length_, offset_); i < viewEnd(); ++i) {
            console().putChar(' ');
        }
        drawMargins();
        moveTo(position_);
    }

    // Scrolls the view so that the cursor lies inside it; true when the view moved (it is then
    // painted afresh), false when the cursor was only put in place.
    bool place() {
        int16_t offset = offset_;
        if (position_ < offset) {
            offset = position_;
        } else if (position_ - offset > reach_) {
            offset = static_cast<int16_t>(position_ - reach_);
        }
        if (offset == offset_) {
            moveTo(position_);
            return false;
        }
        offset_ = offset;
        paintView();
        return true;
    }

    void drawMargins() {
        if (capacity_ == width_) {
            return;
        }
        console().textBackground(colourScheme.popupBack);
        console().textColor(colourScheme.popupText);
        console().gotoXY(fieldColumn - 1, fieldRow);
        console().putChar(offset_ > 0 ? '<' : ' ');
        console().gotoXY(fieldColumn + width_, fieldRow);
        console().putChar(length_ > viewEnd() ? '>' : ' ');
        console().textBackground(colourScheme.fieldBack);
        console().textColor(colourScheme.fieldText);
    }

    void removeAt(int16_t index) {
        // index must be below length_; the count then includes the NUL.
        std::memmove(text_ + index, text_ + index + 1, static_cast<size_t>(length_ - index));
        --length_;
    }

    char* text_;
    int16_t capacity_;
    int16_t width_;
    int16_t reach_;
    int16_t length_ = 0;
    int16_t position_ = 0;
    // The index of the text shown in the field's first column.
    int16_t offset_ = 0;
    bool insertMode_ = true;
};

// The field's width in the window.
int16_t fieldWidth(const PopupWindow& window) {
    return static_cast<int16_t>(std::max(window.right - window.left - 3, 0));
}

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
    const auto width = std::min<int16_t>(fieldWidth(window), lineBufferSize - 1);
    FieldEditor editor(buffer, width, width);
    editor.paint();
    editor.setInsertMode(true);
    return runEditor(editor, Mode::plain, nullptr, 0);
}

int16_t editHistoryLine(LineBuffer& buffer, const PopupWindow& window, const HistoryRing& ring,
                        int16_t head) {
    buffer[0] = '\0';
    const auto width = std::min<int16_t>(fieldWidth(window), lineBufferSize - 1);
    FieldEditor editor(buffer, width, width);
    editor.paint();
    editor.setInsertMode(true);
    // A head index from outside the ring is taken modulo its size rather than read past it.
    const int16_t wrappedHead =
        static_cast<int16_t>(((head % historySlots) + historySlots) % historySlots);
    const int16_t newest = previousSlot(wrappedHead);
    editor.load(ring[newest]);
    return runEditor(editor, Mode::history, &ring, newest);
}

int16_t editLongLine(std::string& text, int16_t longest, const PopupWindow& window) {
    longest = std::max<int16_t>(longest, 0);
    std::vector<char> buffer(static_cast<size_t>(longest) + 1, '\0');
    std::copy_n(text.begin(), std::min(text.size(), static_cast<size_t>(longest)), buffer.begin());
    FieldEditor editor(buffer.data(), longest, fieldWidth(window));
    editor.paint();
    editor.setInsertMode(true);
    const int16_t result = runEditor(editor, Mode::plain, nullptr, 0);
    text = buffer.data();
    return result;
}
