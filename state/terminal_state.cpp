/*
 * Defines the shared terminal object and resets it, closing its devices before its values.
 */
#include "state/terminal_state.h"

TerminalState terminal;

void resetTerminalState() {
    terminal.port.close();
    terminal.logFile.close();
    terminal.scriptInput.close();
    terminal.clock = &terminal.stoppedClock;
    static_cast<TerminalValues&>(terminal) = TerminalValues();
}
