/*
 * Keeps a pointer to the current keyboard; the installer retains ownership and must keep it alive
 * while in use.
 */
#include "platform/terminal/keyboard.h"

#include "platform/terminal/queue_keyboard.h"

namespace {

Keyboard*& currentKeyboard() {
    static QueueKeyboard noKeys;
    static Keyboard* current = &noKeys;
    return current;
}

} // namespace

Keyboard& keyboard() {
    return *currentKeyboard();
}

void installKeyboard(Keyboard& keyboard) {
    currentKeyboard() = &keyboard;
}
