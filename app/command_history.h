#pragma once

#include <cstdint>

// The command history: a copy of every line typed, and of every line a script sends, in a ring
// of the last ten distinct lines (terminal.commandHistory, terminal.historyHead), each at most
// historyEntryLength characters. Nothing here is ever drawn except in the command buffer window.

constexpr int16_t historyEntryLength = 47;

// The key table's bookkeeping of terminal.typedLine, for a character key (never the 0 of an
// extended key), after or before the key is sent: CR stores the line (rememberLine) and empties
// it; BS removes its last character; Esc leaves it alone; any other character is appended.
void noteTypedKey(uint8_t character);

// Stores terminal.typedLine, cut to its first historyEntryLength characters (typedLine itself is
// cut), as the newest entry. An earlier equal entry is moved rather than copied: the entries
// between keep their order and the one overwritten comes back as the oldest, so no other line
// is lost. An empty typedLine stores nothing. Callers empty typedLine afterwards.
void rememberLine();

// The Up key: the "Command Buffer" window, in which an earlier line is picked, maybe edited, and
// sent again with CR; it becomes the newest entry.
void commandBuffer();
