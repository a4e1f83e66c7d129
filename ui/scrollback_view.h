#pragma once

#include "platform/terminal/scrollback_history.h"

// The scrollback of the data screen. Start-up has the console keep the rows that scroll off the
// data screen's top in scrollbackHistory(); PgUp opens a view of them over the data screen.

// At least 10,000 rows of 80 cells: 1.6 MB at the most.
constexpr size_t scrollbackRows = 10000;

ScrollbackHistory& scrollbackHistory();
// The data screen of the current text mode starts keeping its history (after start-up has set
// the mode: a 50-row screen keeps its 49 data rows).
void startScrollback();

// The view: a copy of the history and of the data screen as they were when PgUp opened it,
// shown in place of the data screen while the program goes on as before beneath it. Received
// data is drawn into the live screen behind it, and its rows go on into the history, but the
// view does not move under the reader. Its last row says that it is open, where it stands and
// which keys it takes.
bool scrollbackViewOpen();
// Opens the view one page above the live screen.
void openScrollbackView();
// A key while the view is open (scanCode 0 for a character key): PgUp and PgDn page, Up and
// Down go a row, Home to the oldest row, End or Esc back to the live screen; F1 shows the help
// over the view and Alt-X ends the program. No other key does anything, and none is sent.
void scrollbackKey(int character, int scanCode);
