#pragma once

#include <cstdint>
#include <string>

#include "serial/port_settings.h"

// The last screen row: a fixed legend of the keys and four fields showing the program's state.
// The row shows the state last drawn; a field changes only when one of these redraws it.

// The whole row, then the screen is handed to the data screen and that is cleared. Called once at
// start-up, while the current window is still the whole screen.
void drawStatusBar();

// The port, script and log fields leave the current window set to their field: call them
// between leaveDataScreen and returnToDataScreen.
void drawPortField(const PortSettings& settings);
// Also clears waitCharacter and lastReceivedChar when no script runs: that is how a stopped
// script's pending wait is discarded.
void drawScriptField();
void drawLogField();

// A baud rate in the six columns the port field and the setup dialog give it: digits up to
// 999999, faster rates in thousands ("  1000k") or, when not a whole number of them, millions
// (" 1.84M"), so that the fields after it keep their places.
std::string baudText(int32_t baud);

// From hexMode; leaves and returns to the data screen itself.
void drawHexField();

// Columns 63 to 70, where the legend has "END-BRK ": while a text file or a paced line or paste
// is sent, how much of it has gone (what, "TXT" or "SND", and percent from 0 to 100: "TXT 42% ",
// the last column blank as the legend's); for a percent below 0 "LINE" while line mode is on
// (End then moves in the input row), the legend when it is off. The current window, its cursor
// and colours stay as they were.
void drawSendField(int percent, const char* what = "TXT");
