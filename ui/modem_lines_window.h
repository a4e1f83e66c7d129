#pragma once

#include <cstdint>
#include <string>

// The modem lines as one row of text: CTS, DSR, DCD and RI as the device sees them, then DTR and
// RTS as set (serialModem... bits).
std::string modemLinesText(uint16_t lines);

// A message window titled "Modem Lines" with that row; waits for one key, then hands the screen
// back to the data screen.
void showModemLinesWindow(uint16_t lines);
