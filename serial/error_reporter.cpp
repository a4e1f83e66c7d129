#include "serial/error_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <new>

ErrorHandler ErrorReporter::handler = nullptr;
ErrorReporter errorReporter;
void (*outOfMemoryScreenReset)() = nullptr;

ErrorReporter::ErrorReporter() {
    std::set_new_handler(outOfMemory);
}

int16_t ErrorReporter::report(const char* message, int16_t code) {
    if (handler == nullptr || enabled == 0) {
        return 0;
    }
    return handler(message, code);
}

void outOfMemory() {
    // Should the screen reset itself run out of memory, the second call goes straight to the
    // message.
    static bool screenResetStarted = false;
    if (!screenResetStarted && outOfMemoryScreenReset != nullptr) {
        screenResetStarted = true;
        outOfMemoryScreenReset();
    }
    std::fputs("Cannot allocate memory.  Aborting ...\n", stdout);
    std::fflush(stdout);
    std::exit(1);
}
