/*
 * Gives a transfer engine its keyboard check for Escape and its route for printf-style messages to
 * the status callback.
 */
#include "serial/transfer_progress.h"

#include <cstdio>

#include "platform/terminal/keyboard.h"

bool escapeTyped(Keyboard& keyboard) {
    while (keyboard.keyWaiting()) {
        const int key = keyboard.readKey();
        // Keys typed after Esc stay queued, and the Esc itself is gone: a second call will not
        // report it again.
        if (key == key_codes::escape) {
            return true;
        }
        // An extended key's scan code is no key of its own.
        if (key == key_codes::extended && keyboard.keyWaiting()) {
            keyboard.readKey();
        }
    }
    return false;
}

void reportTransferStatus(const TransferStatusCallback& status, const char* format,
                          va_list arguments) {
    char text[transferStatusLength + 1];
    std::vsnprintf(text, sizeof text, format, arguments);
    if (status) {
        status(text);
    }
}
