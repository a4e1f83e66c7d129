#pragma once

// The main loop's key table.

// Reads one key (for an extended key, both of its codes) and handles it.
void handleKey();

// A character goes to the instrument at once (Esc only when no script waits) and into the
// typed line.
void handleCharacterKey(int character);
// An extended key runs its command; a key without one sends nothing and does nothing.
void handleExtendedKey(int scanCode);
// True when handleExtendedKey does something for the key: the keyboard reads a character as
// an Alt chord's 8-bit form only for such a chord.
bool extendedKeyHasCommand(int scanCode);
