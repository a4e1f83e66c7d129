#pragma once

#include <cstdint>
#include <functional>

#include "serial/transfer_progress.h"
#include "serial/ymodem_line.h"
#include "util/monotonic_clock.h"

// How a write against a deadline ended.
enum class DeadlineWrite { written, aborted, failed };

// The write both directions make of a block or a control byte: while the line answers busy, the
// rest is tried again, with abortRequested asked between tries (true ends it: aborted), until
// seconds have passed by clock. A failure shows "Timeout error sending buffer" or "Error %d
// sending buffer" through status. secondsLeft, when given, is told the whole seconds left
// whenever they first reach a multiple of five.
DeadlineWrite writeUntilDeadline(YmodemLine& line, MonotonicClock& clock, const uint8_t* data,
                                 int16_t count, int32_t seconds,
                                 const std::function<bool()>& abortRequested,
                                 const TransferStatusCallback& status,
                                 const std::function<void(int32_t)>& secondsLeft = {});

// The outcome as a step of either engine, whose Flow goes on, failed or aborted.
template <typename Flow> Flow asFlow(DeadlineWrite outcome) {
    switch (outcome) {
    case DeadlineWrite::written:
        return Flow::goOn;
    case DeadlineWrite::aborted:
        return Flow::aborted;
    case DeadlineWrite::failed:
        break;
    }
    return Flow::failed;
}
