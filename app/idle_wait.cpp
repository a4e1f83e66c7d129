#include "app/idle_wait.h"

#include <algorithm>
#include <optional>

#include "app/data_log.h"
#include "app/port_watch.h"
#include "app/script_engine.h"
#include "platform/terminal/keyboard.h"
#include "state/terminal_state.h"

namespace {

// Milliseconds from now until deadline; 0 when it has come.
int32_t millisecondsUntil(const TimeStamp& now, const TimeStamp& deadline) {
    if (deadline < now || deadline == now) {
        return 0;
    }
    const TimeStamp rest = deadline - now;
    const int64_t hundredths =
        static_cast<int64_t>(rest.day()) * TimeStamp::hundredthsPerDay + rest.timeOfDay();
    return static_cast<int32_t>(std::min<int64_t>(hundredths * 10, maxIdleWaitMilliseconds));
}

} // namespace

int32_t idleWaitMilliseconds() {
    TerminalState& state = terminal;
    if (state.exitRequested != 0 || keyboard().keyWaiting() || !(state.annotationText == "")) {
        return 0;
    }
    const TimeStamp now = state.now();
    if (scriptCanProceed(now)) {
        return 0;
    }
    int32_t wait = maxIdleWaitMilliseconds;
    if (const std::optional<TimeStamp> pauseEnd = scriptPauseEnd()) {
        wait = std::min(wait, millisecondsUntil(now, *pauseEnd));
    }
    const int32_t logFlush = msUntilLogFlush();
    if (logFlush >= 0) {
        wait = std::min(wait, logFlush);
    }
    const int32_t portRetry = msUntilPortRetry();
    if (portRetry >= 0) {
        wait = std::min(wait, portRetry);
    }
    const int pendingKey = keyboard().msUntilPendingKey();
    if (pendingKey >= 0) {
        wait = std::min(wait, static_cast<int32_t>(pendingKey));
    }
    return wait;
}
