#pragma once

#include <cstdint>

// A pause of a number of milliseconds (the "Saving Configuration" notice). Tests put their own
// in place so that nothing really sleeps.
using PauseFunction = void (*)(int32_t milliseconds);

void pauseMilliseconds(int32_t milliseconds);
// nullptr puts the real sleep back.
void installPause(PauseFunction pause);
// The pause in place now (the real sleep until another is installed).
PauseFunction installedPause();
