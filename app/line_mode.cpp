/*
 * Edits typed text in one shared input row and queues it for sending a whole line at a time. Each
 * key goes through lineModeKey to the row, and an accepted line goes on to sendInputLine, which
 * decodes its escapes before anything is remembered or queued. Switching the mode goes through
 * setLineMode, which changes the flag, empties the row and resizes the data screen together.
 */
#include "app/line_mode.h"

#include "app/byte_escapes.h"
#include "app/command_history.h"
#include "app/outgoing.h"
#include "app/text_file_send.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/input_row.h"
#include "ui/scrollback_view.h"
#include "ui/status_bar.h"

namespace {

InputRow& inputRow() {
    static InputRow row;
    return row;
}

// The data screen gives up its last row, or takes it back; its cursor stays on what it shows.
void resizeDataScreen(bool withInputRow) {
    Console& screen = console();
    const uint8_t attribute = screen.attribute();
    const int x = screen.whereX();
    int y = screen.whereY();
    if (withInputRow && y >= dataScreenBottom()) {
        // The cursor's row moves up to make room: the top row goes into the history.
        screen.gotoXY(1, y);
        screen.putChar('\n');
        --y;
    }
    screenModel.inputRow = withInputRow ? 1 : 0;
    screen.window(1, 1, Console::columns, dataScreenBottom());
    startScrollback();
    screen.textAttr(attribute);
    screen.gotoXY(x, y);
    if (!withInputRow) {
        // The row the input row stood on is blanked in the data colours; with 25 screen rows that
        // is row 24.
        const int row = screenRows - 1;
        const uint8_t blank = cellAttribute(colourScheme.asciiText, colourScheme.dataBack);
        screen.restoreRect(1, row, Console::columns, row,
                           CellBlock(Console::columns, Cell{' ', blank}));
        screen.showCursorAt(0, 0);
    }
}

void setLineMode(bool on) {
    terminal.lineMode = on ? 1 : 0;
    inputRow().clear();
    resizeDataScreen(on);
    if (on) {
        inputRow().draw();
    }
    // A text file or a paced line being sent keeps its progress in the field.
    if (!textFileSending() && !pacedSendShown()) {
        drawSendField(-1);
    }
}

void sendInputLine() {
    InputRow& row = inputRow();
    // Decoded first: a malformed line returns before the history and the queue are touched, and
    // its text stays in the row.
    const EscapeDecoding decoded = decodeEscapes(row.text());
    if (!decoded.ok) {
        row.markMalformed(decoded.start, decoded.length);
        return;
    }
    if (!row.text().empty()) {
        // The pointer is only lent for rememberLine() and is reset before the row's text is
        // cleared.
        terminal.typedLine = row.text().c_str();
        rememberLine();
        terminal.typedLine = "";
    }
    // An empty line still sends its line end, though it is not remembered.
    queueOutgoing(decoded.bytes + outgoingSettings().lineEnd);
    row.clear();
}

} // namespace

void toggleLineMode() {
    setLineMode(terminal.lineMode == 0);
}

void startLineMode() {
    if (outgoingSettings().lineMode) {
        setLineMode(true);
    }
}

bool lineModeKey(int character, int scanCode) {
    InputRow& row = inputRow();
    const InputRow::Outcome outcome =
        row.key(character, scanCode, terminal.commandHistory, terminal.historyHead);
    // Escape, when the row has no use for it, empties the row and counts as handled.
    if (outcome == InputRow::Outcome::notMine) {
        if (character != key_codes::escape) {
            return false;
        }
        row.clear();
    } else if (outcome == InputRow::Outcome::accepted) {
        sendInputLine();
    }
    row.draw();
    return true;
}

void resetLineMode() {
    inputRow().clear();
}
