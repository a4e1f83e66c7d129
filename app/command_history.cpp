/*
 * Keeps the line being typed and a ring of earlier lines, and lets one of them be edited and sent
 * again. Keys gather in terminal.typedLine until a carriage return hands it to rememberLine, and
 * commandBuffer puts its chosen line through the same function. historyHead is the slot written
 * next, so in a full ring it also marks the oldest entry.
 */
#include "app/command_history.h"

#include "app/outgoing.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/line_editor.h"
#include "ui/popup_window.h"

namespace {

constexpr uint8_t carriageReturn = 13;
constexpr uint8_t backspace = 8;
constexpr uint8_t escape = 27;

int16_t nextSlot(int16_t slot) {
    return static_cast<int16_t>((slot + 1) % TerminalState::historySize);
}

int16_t previousSlot(int16_t slot) {
    // Adding historySize - 1 instead of subtracting 1 keeps the remainder from going negative:
    // with ten slots, slot 0 gives 9.
    return static_cast<int16_t>((slot + TerminalState::historySize - 1) %
                                TerminalState::historySize);
}

} // namespace

void noteTypedKey(uint8_t character) {
    String& line = terminal.typedLine;
    switch (character) {
    case carriageReturn:
        rememberLine();
        line = "";
        break;
    case backspace:
        if (line.length() > 0) {
            line = line.left(static_cast<int16_t>(line.length() - 1));
        }
        break;
    case escape:
    case 0:
        break;
    default:
        line += static_cast<char>(character);
        break;
    }
}

void rememberLine() {
    String& line = terminal.typedLine;
    String* const history = terminal.commandHistory;
    if (line.length() == 0) {
        return;
    }
    line = line.left(historyEntryLength);

    int16_t found = -1;
    for (int16_t slot = 0; slot < TerminalState::historySize && found < 0; ++slot) {
        if (history[slot] == line) {
            found = slot;
        }
    }

    // Saved before the new line goes over it, because the shift below may have to put it back.
    const String overwritten = history[terminal.historyHead];
    const int16_t newSlot = terminal.historyHead;
    history[newSlot] = line;
    terminal.historyHead = nextSlot(newSlot);

    if (found >= 0 && found != newSlot) {
        // Close the gap the earlier copy leaves: everything older than it moves up one place,
        // and the entry just overwritten becomes the oldest again.
        int16_t slot = found;
        // With ten slots, the new line in slot 3 and its copy in slot 1, slot 1 takes 0, 0 takes 9
        // and so on until 5 takes 4, and slot 4 gets the overwritten entry.
        while (slot != terminal.historyHead) {
            history[slot] = history[previousSlot(slot)];
            slot = previousSlot(slot);
        }
        history[terminal.historyHead] = overwritten;
    }
}

void commandBuffer() {
    leaveDataScreen();
    PopupWindow window;
    openPromptWindow(window, 15, 65, "Command Buffer", "<ESC> to abort, <CR> to accept");
    LineBuffer line = "";
    if (editHistoryLine(line, window, terminal.commandHistory, terminal.historyHead) != 0) {
        // What was typed before Up already went to the port; the chosen line replaces it.
        terminal.typedLine = line;
        rememberLine();
        // Added only after rememberLine, so the stored entry carries no carriage return.
        terminal.typedLine += '\r';
        sendBufferedLine(terminal.typedLine.text());
        terminal.typedLine = "";
    }
    window.close();
    returnToDataScreen();
}
