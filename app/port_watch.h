#pragma once

#include <cstdint>

// The port's device going away and coming back: a USB adapter unplugged and plugged in again, a
// line hung up. The program goes on; "{COMn lost}" goes into the data screen and the log, and
// once a device is at the port's path again it is reopened with the same settings and
// "{COMn reopened}" follows. A pseudo-terminal named directly (/COM1=/dev/pts/7) is never
// reopened: its number soon belongs to another session's terminal. Closing or reopening the
// port on purpose ($C, the setup dialog) is no loss.

// How often a lost port is tried again.
constexpr int32_t portRetryHundredths = 25;

// In every idle pass, after the log's idle flush: notices the loss once the last bytes the
// device gave have been read and gives the dead device back at once (a device plugged in again
// only gets its old name back once nobody holds the old one); while the device is lost, tries to
// reopen it when a retry is due.
void watchPort();

// For the idle wait: milliseconds until the next reopen try (0 when it is due), -1 while no
// device is lost or none will be tried.
int32_t msUntilPortRetry();
