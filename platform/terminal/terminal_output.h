#pragma once

#include <cstddef>

// Writes all of data to a terminal descriptor, going on after interruptions and, on a
// descriptor someone left non-blocking, after waiting for room. Gives up (false) on an error
// or when the terminal has taken nothing for several seconds, so a terminal that stops reading
// cannot hold the program for ever.
bool writeToTerminal(int descriptor, const char* data, size_t size);
