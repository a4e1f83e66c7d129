#include "ui/line_editor.h"

#include "state/screen_model.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "ui/popup_window.h"

#include <algorithm>
#include <cstring>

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
    const int x = frame.cursorColumn + 1;
    const int y = frame.cursorRow + 1;
    console().restoreRect(x, y, x, y, CellBlock{Cell{code, console().attribute()}});
    console().gotoXY(console().whereX() + 1, console().whereY());
}

class FieldEditor {
public:
    FieldEditor(LineBuffer& buffer, const PopupWindow& window)
        : text(buffer), width(static_cast<int16_t>(
                            std::clamp(window.right - window.left - 3, 0, lineBufferSize - 1))) {
        text[lineBufferSize - 1] = '\0';
        text[width] = '\0';
        length = static_cast<int16_t>(std::strlen(text));
    }

    // Paints the whole field with the text and puts the cursor after it.
    void paint() {
        moveTo(0);
        console().textBackground(colourScheme.fieldBack);
        console().textColor(colourScheme.fieldText);
        writeFrom(0);
        for (int16_t i = length; i < width; ++i) {
            console().putChar(' ');
        }
        position = length;
        moveTo(position);
    }

    // Replaces the text by an entry of the ring, cut to the field.
    void load(const String& entry) {
        const int16_t count = std::min(entry.length(), width);
        std::memcpy(text, entry.text(), static_cast<size_t>(count));
        text[count] = '\0';
        length = count;
        paint();
    }

    void clear() {
        text[0] = '\0';
        length = 0;
    }

    bool empty() const { return length == 0; }

    void setInsertMode(bool insert) {
        insertMode = insert;
        setCursorShape(insert ? startCursorShape : cursor_shapes::block);
    }

    // Keys both editors share; false for an extended key that is not theirs.
    bool handleExtended(int scanCode) {
        switch (scanCode) {
        case key_codes::home:
            position = 0;
            moveTo(position);
            return true;
        case key_codes::end:
            position = length;
            moveTo(position);
            return true;
        case key_codes::left:
            if (position > 0) {
                --position;
                moveTo(position);
            }
            return true;
        case key_codes::right:
            if (position < length) {
                putFieldChar(text[position]);
                ++position;
            }
            return true;
        case key_codes::insert:
            setInsertMode(!insertMode);
            return true;
        case key_codes::del:
            if (position < length) {
                removeAt(position);
                moveTo(position);
                writeFrom(position);
                console().putChar(' ');
                moveTo(position);
            }
            return true;
        default:
            return false;
        }
    }

    void backspace() {
        if (position == 0) {
            return;
        }
        --position;
        removeAt(position);
        moveTo(position);
        writeFrom(position);
        console().putChar(' ');
        moveTo(position);
    }

    void type(char c) {
        if (length >= width) {
            return;
        }
        if (insertMode || position == length) {
            std::memmove(text + position + 1, text + position,
                         static_cast<size_t>(length - position + 1));
            ++length;
        }
        text[position] = c;
        writeFrom(position);
        ++position;
        moveTo(position);
    }

private:
    void moveTo(int16_t index) { console().gotoXY(fieldColumn + index, fieldRow); }

    void writeFrom(int16_t index) {
        for (int16_t i = index; i < length; ++i) {
            putFieldChar(text[i]);
        }
    }

    void removeAt(int16_t index) {
        std::memmove(text + index, text + index + 1, static_cast<size_t>(length - index));
        --length;
    }

    char* text;
    int16_t width;
    int16_t length = 0;
    int16_t position = 0;
    bool insertMode = true;
};

int16_t previousSlot(int16_t slot) {
    return static_cast<int16_t>(slot == 0 ? historySlots - 1 : slot - 1);
}

int16_t nextSlot(int16_t slot) {
    return static_cast<int16_t>(slot == historySlots - 1 ? 0 : slot + 1);
}

// Which editor runs and what it does on its own keys and results.
enum class Mode { plain, history };

int16_t runEditor(FieldEditor& editor, Mode mode, const HistoryRing* ring, int16_t slot) {
    for (;;) {
        const int key = keyboard().readKey();
        if (key == key_codes::extended) {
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
    buffer[0] = '\0';
    FieldEditor editor(buffer, window);
    editor.paint();
    editor.setInsertMode(true);
    // A head index from outside the ring is taken modulo its size rather than read past it.
    const int16_t wrappedHead =
        static_cast<int16_t>(((head % historySlots) + historySlots) % historySlots);
    const int16_t newest = previousSlot(wrappedHead);
    editor.load(ring[newest]);
    return runEditor(editor, Mode::history, &ring, newest);
}
