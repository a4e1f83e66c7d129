#pragma once

#include "app/program_options.h"
#include "util/string.h"

// Start-up, in two steps run by the program entry before the main loop.

// The settings file beside an executable: its last three characters replaced by "PTR" when
// its name ends in a three-character extension, ".PTR" appended otherwise.
String settingsFileBeside(const char* executablePath);

// Settings path and program directory from the executable's path, the terminal state cleared.
// The settings file stays beside the executable when that directory can be written or already
// holds the file; otherwise it goes to the per-user configuration directory, and the program
// directory (where ALT-Fn scripts are looked for) with it.
void initialiseState(const char* executablePath);

// Puts the options read in force (port paths, line control, the received data's options;
// programOptions() for later users), then takes the settings file, port, text mode and colours,
// then the slash options and SCRIPT in their order. A settings record with an unknown port or
// rate is not used: the start is as without the file, with an annotation that says so queued
// for the first pass.
void applySettingsAndOptions(const ProgramOptions& options);
