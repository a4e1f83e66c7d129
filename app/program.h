#pragma once

#include <iosfwd>

#include "app/program_options.h"
#include "util/clock.h"
#include "util/wall_time.h"

// The program from its command line to its exit status: start-up, the main loop, shutdown.
// The program entry chooses the backends first and passes what is specific to the machine.
struct ProgramEnvironment {
    // The executable's path, from which the settings file and program directory follow.
    const char* executablePath = nullptr;
    // Gives the real terminal back as it was found; run after the screen has been restored and
    // before anything is written to out. May be empty.
    void (*releaseTerminal)() = nullptr;
    // Where the closing message and the usage text go.
    std::ostream* out = nullptr;
    // The locale's character set is UTF-8, that output's and the keys'; otherwise an 8-bit set
    // read as Latin-1: the closing message's triangle is written as ">", and names typed into
    // prompts name their files in Latin-1.
    bool utf8Locale = true;
    // The local date and time (a Clock on the machine's system time). Null keeps the time
    // source the terminal already has (tests put theirs in place first).
    TimeSource* clock = nullptr;
    // The same to the millisecond, for the stamps of received lines. Null: one that stands at
    // its zero.
    WallClock* wallClock = nullptr;
};

// 0 after a normal end with the closing message, 1 after the usage text.
int runProgram(const ProgramOptions& options, const ProgramEnvironment& environment);
