/*
 * Pushes a buffer out through a line that may take only part of it at a time. Each busy answer
 * moves past the bytes taken, then the abort check runs, then the clock is read, so one write is
 * tried even with seconds at 0.
 */
#include "serial/ymodem_deadline_write.h"

#include <algorithm>
#include <cstdio>

namespace {

void showText(const TransferStatusCallback& status, const char* text) {
    if (status) {
        status(text);
    }
}

} // namespace

DeadlineWrite writeUntilDeadline(YmodemLine& line, MonotonicClock& clock, const uint8_t* data,
                                 int16_t count, int32_t seconds,
                                 const std::function<bool()>& abortRequested,
                                 const TransferStatusCallback& status,
                                 const std::function<void(int32_t)>& secondsLeft) {
    const int64_t deadline = clock.milliseconds() + int64_t{seconds} * 1000;
    int32_t lastShown = seconds;
    for (;;) {
        int16_t taken = 0;
        const int16_t result = line.write(data, count, taken);
        if (result == 0) {
            return DeadlineWrite::written;
        }
        if (result != YmodemLine::busy) {
            char text[32];
            std::snprintf(text, sizeof text, "Error %d sending buffer", result);
            showText(status, text);
            return DeadlineWrite::failed;
        }
        // Clamped so that a count outside the range can't move data backwards or past the end of
        // the buffer.
        taken = std::clamp<int16_t>(taken, 0, count);
        data += taken;
        count = static_cast<int16_t>(count - taken);
        if (abortRequested()) {
            return DeadlineWrite::aborted;
        }
        const int64_t left = deadline - clock.milliseconds();
        if (left <= 0) {
            showText(status, "Timeout error sending buffer");
            return DeadlineWrite::failed;
        }
        const auto wholeSeconds = static_cast<int32_t>(left / 1000);
        // With seconds at 30, 29 to 26 show nothing, 25 shows once because lastShown then holds it
        // back, and 0 can still show in the last second.
        if (secondsLeft && wholeSeconds % 5 == 0 && wholeSeconds < lastShown) {
            lastShown = wholeSeconds;
            secondsLeft(wholeSeconds);
        }
    }
}
