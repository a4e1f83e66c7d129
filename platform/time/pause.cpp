/*
 * Sends each pause through one replaceable function pointer, which starts as the real sleep and is
 * never null.
 */
#include "platform/time/pause.h"

#include <cerrno>
#include <ctime>

namespace {

void sleepMilliseconds(int32_t milliseconds) {
    if (milliseconds <= 0) {
        return;
    }
    // 1500 ms becomes 1 second and 500,000,000 nanoseconds.
    timespec rest{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts it, nanosleep writes the time left into rest, so the next turn
    // sleeps only the remainder.
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

PauseFunction currentPause = sleepMilliseconds;

} // namespace

void pauseMilliseconds(int32_t milliseconds) {
    currentPause(milliseconds);
}

void installPause(PauseFunction pause) {
    currentPause = pause != nullptr ? pause : sleepMilliseconds;
}

PauseFunction installedPause() {
    return currentPause;
}
