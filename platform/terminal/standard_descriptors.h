#pragma once

// Descriptors 0, 1 and 2 that were closed when the program started are opened on /dev/null, so
// that no file, port or log opened later can take one of them and receive what is meant for
// the terminal. Call first thing.
void reserveStandardDescriptors();
