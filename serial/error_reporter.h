#pragma once

#include <cstdint>

// Gives a message and a code to the handler, when one is installed and reporting is enabled.
using ErrorHandler = int16_t (*)(const char* message, int16_t code);

class ErrorReporter {
public:
    // Installs outOfMemory as the program's handler for failed allocations.
    ErrorReporter();

    // The handler's result, or 0 (nothing shown) without a handler or while disabled.
    int16_t report(const char* message, int16_t code);

    int16_t enabled = 1;
    // Shared by every reporter; empty at start.
    static ErrorHandler handler;
};

// The program-wide reporter, constructed before the program entry runs.
extern ErrorReporter errorReporter;

// Run by a failed allocation: the screen back to text mode 3, "Cannot allocate memory.  Aborting
// ..." on standard output, exit status 1 through std::exit. Never returns.
[[noreturn]] void outOfMemory();

// Set by the program entry: puts the console in text mode 3 and gives the real terminal back, so
// the message lands on a usable screen. Empty until then.
extern void (*outOfMemoryScreenReset)();
