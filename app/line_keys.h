#pragma once

#include <cstdint>

// The keys of the modem lines: Alt-D and Alt-R drop a raised DTR or RTS and raise a dropped one,
// Alt-P drops DTR for dtrPulseMilliseconds and raises it again, each writing "{DTR off}",
// "{RTS on}", "{DTR pulse}" ... into the data screen and the log; Alt-M shows the lines in a
// window. On a port without modem lines, or one that is not open, a message says so and nothing
// changes.

constexpr int32_t dtrPulseMilliseconds = 250;

void toggleDtr();
void toggleRts();
// Drops DTR and sets the pulse's end, a deadline of the main loop: no key waits for it. A press
// while a pulse runs is taken up in that pulse.
void pulseDtr();
void showModemLines();

// Every pass: raises DTR once the running pulse's end has come.
void endDueDtrPulse();
// Milliseconds until the running pulse ends (0 when due), -1 when none runs.
int32_t msUntilDtrPulseEnd();
