#include "app/key_commands.h"

#include <string>

#include "app/command_history.h"
#include "app/data_log.h"
#include "app/line_keys.h"
#include "app/line_mode.h"
#include "app/outgoing.h"
#include "app/received_data.h"
#include "app/script_engine.h"
#include "app/settings_file.h"
#include "app/text_file_send.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "serial/serial_port.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/extension_help.h"
#include "ui/info_screens.h"
#include "ui/scrollback_view.h"
#include "ui/setup_dialog.h"
#include "ui/status_bar.h"
#include "ui/ymodem_send_window.h"
#include "ui/ymodem_window.h"

namespace {

// What the data screen held goes into the history before it is cleared, down to the cursor's
// row (the rows below it were never written since the screen was last cleared).
void clearDataScreen() {
    Console& screen = console();
    const int lastRow = screen.whereX() > 1 ? screen.whereY() : screen.whereY() - 1;
    for (int row = 0; row < lastRow; ++row) {
        scrollbackHistory().push(&screen.frame().at(0, row));
    }
    screen.window(1, 1, Console::columns, dataScreenBottom());
    screen.clearWindow();
}

// Alt-Fn runs ALT-Fn.SCR of the program's directory.
void runAltFunctionScript(int scanCode) {
    // Counts from the first key of the group: altF1 + 2 gives 3 and so ALT-F3.SCR.
    const int32_t number = scanCode - key_codes::altF1 + 1;
    startScript(terminal.programDirectory + "ALT-F" + String(number, 0, 10, ' ') + ".SCR");
}

bool isAltFunctionKey(int scanCode) {
    return scanCode >= key_codes::altF1 && scanCode <= key_codes::altF10;
}

void toggleHexMode() {
    terminal.hexMode = terminal.hexMode != 0 ? 0 : 1;
    drawHexField();
}

void sendBreak() {
    terminal.port.sendBreak(breakMilliseconds);
}

void toggleLocalEcho() {
    terminal.localEcho = terminal.localEcho != 0 ? 0 : 1;
}

void requestExit() {
    terminal.exitRequested = 1;
}

struct KeyCommand {
    int scanCode;
    void (*run)();
};

// The extended keys that do something, besides Alt-F1..Alt-F10. The keyboard reads a
// character as a chord's 8-bit Alt form only when the chord is here.
constexpr KeyCommand keyCommands[] = {
    {key_codes::f1, showHelpScreen},
    {key_codes::f2, promptScript},
    {key_codes::f3, toggleLog},
    {key_codes::f4, toggleHexMode},
    {key_codes::f5, serialSetupDialog},
    {key_codes::f6, saveSettings},
    {key_codes::f8, clearDataScreen},
    {key_codes::up, commandBuffer},
    {key_codes::pageUp, openScrollbackView},
    {key_codes::end, sendBreak},
    {key_codes::ctrlPageDown, receiveYmodem},
    {key_codes::ctrlPageUp, sendYmodem},
    // Alt-S for desktops that take Ctrl-PgUp for themselves.
    {key_codes::altS, sendYmodem},
    {key_codes::altX, requestExit},
    {key_codes::altD, toggleDtr},
    {key_codes::altR, toggleRts},
    {key_codes::altP, pulseDtr},
    {key_codes::altM, showModemLines},
    {key_codes::altH, showExtensionHelp},
    {key_codes::altT, toggleScreenStamps},
    {key_codes::altL, toggleLineMode},
    {key_codes::altE, toggleLocalEcho},
    {key_codes::altF, promptTextFile},
};

const KeyCommand* commandOf(int scanCode) {
    for (const KeyCommand& command : keyCommands) {
        if (command.scanCode == scanCode) {
            return &command;
        }
    }
    return nullptr;
}

// Pastes come between markers (the terminal session asks for them). Paced sending takes a paste
// as one piece, queued whole; otherwise its characters are typed keys, as they always were. A
// paste longer than pasteLimit goes out in pieces of that size, the first while the rest comes.
constexpr std::size_t pasteLimit = 4 * 1024 * 1024;
bool pasting = false;
std::string pasted;

// True when the key was the paste's: a marker, or a character of a paced paste.
bool pasteKey(int key, int scanCode) {
    if (scanCode == key_codes::pasteStart || scanCode == key_codes::pasteEnd) {
        if (scanCode == key_codes::pasteEnd && pasting) {
            queueOutgoing(pasted);
        }
        pasting = scanCode == key_codes::pasteStart && outgoingSettings().pacing.paced();
        pasted.clear();
        return true;
    }
    if (!pasting) {
        return false;
    }
    if (key != key_codes::extended) {
        pasted += static_cast<char>(key);
        if (pasted.size() == pasteLimit) {
            queueOutgoing(pasted);
            pasted.clear();
        }
    }
    return true;
}

} // namespace

void handleKey() {
    const int key = keyboard().readKey();
    if (scrollbackViewOpen()) {
        scrollbackKey(key, key == key_codes::extended ? keyboard().readKey() : 0);
        return;
    }
    const int scanCode = key == key_codes::extended ? keyboard().readKey() : 0;
    if (pasteKey(key, scanCode)) {
        return;
    }
    // Esc stops a text file, or a paced line or paste, being sent before it does anything else.
    if (key == key_codes::escape && textFileSending()) {
        stopTextFile();
        return;
    }
    if (key == key_codes::escape && pacedSendShown()) {
        cancelOutgoing();
        return;
    }
    // Esc that cancels a script's wait is no key of the input row.
    if (terminal.lineMode != 0 && !(key == key_codes::escape && terminal.waitCharacter != 0) &&
        lineModeKey(key, scanCode)) {
        return;
    }
    if (key == key_codes::extended) {
        handleExtendedKey(scanCode);
    } else {
        handleCharacterKey(key);
    }
}

void handleCharacterKey(int character) {
    // Esc while a script waits for a character cancels the wait and goes nowhere.
    if (character == key_codes::escape && terminal.waitCharacter != 0) {
        terminal.waitCharacter = 0;
        return;
    }
    noteTypedKey(static_cast<uint8_t>(character));
    sendTypedKey(static_cast<uint8_t>(character));
}

void handleExtendedKey(int scanCode) {
    if (isAltFunctionKey(scanCode)) {
        runAltFunctionScript(scanCode);
    } else if (const KeyCommand* command = commandOf(scanCode)) {
        command->run();
    }
}

bool extendedKeyHasCommand(int scanCode) {
    return isAltFunctionKey(scanCode) || commandOf(scanCode) != nullptr;
}
