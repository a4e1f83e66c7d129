#pragma once

// Line mode (Alt-L, --line-mode): what is typed is edited in the input row above the status bar
// and goes out whole on Enter, its escapes decoded and the line end of --line-end added. A line
// with a malformed escape is shown so and not sent until mended. Each line sent goes into the
// command history as typed; Up and Down walk that history in the row.

// Alt-L: switches line mode on or off.
void toggleLineMode();
// Line mode as the run starts (--line-mode): after the status bar is drawn.
void startLineMode();

// A key while line mode is on (character, or 0 and the scan code); false for a key that is not
// the row's, which then does what it does outside line mode.
bool lineModeKey(int character, int scanCode);

// The input row's text goes (tests and a leaving line mode).
void resetLineMode();
