/*
 * Works out how long the main loop may sleep. idleWait returns zeros as soon as something can be
 * handled at once; otherwise it narrows one wait by each deadline in turn. The log flush is joined
 * last, so that the second figure is the wait without it.
 */
#include "app/idle_wait.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "app/data_log.h"
#include "app/line_keys.h"
#include "app/outgoing.h"
#include "app/port_watch.h"
#include "app/script_engine.h"
#include "app/text_file_send.h"
#include "platform/terminal/keyboard.h"
#include "state/terminal_state.h"

namespace {

// Milliseconds from now until deadline; 0 when it has come.
int32_t millisecondsUntil(const TimeStamp& now, const TimeStamp& deadline) {
    // Tested before subtracting, so the difference below is always positive.
    if (deadline < now || deadline == now) {
        return 0;
    }
    const TimeStamp rest = deadline - now;
    const int64_t hundredths =
        static_cast<int64_t>(rest.day()) * TimeStamp::hundredthsPerDay + rest.timeOfDay();
    // Hundredths become milliseconds, 250 giving 2500; a wait beyond the 32-bit range is cut to
    // its maximum.
    return static_cast<int32_t>(
        std::min<int64_t>(hundredths * 10, std::numeric_limits<int32_t>::max()));
}

// The nearer of two waits, -1 standing for none.
int32_t nearer(int32_t wait, int32_t other) {
    // A plain minimum would let -1 win: nearer(200, -1) must be 200.
    if (other < 0) {
        return wait;
    }
    return wait < 0 ? other : std::min(wait, other);
}

} // namespace

IdleWait idleWait() {
    TerminalState& state = terminal;
    if (state.exitRequested != 0 || keyboard().keyWaiting() || !(state.annotationText == "")) {
        return {0, 0};
    }
    const TimeStamp now = state.now();
    if (scriptCanProceed(now)) {
        return {0, 0};
    }
    int32_t wait = -1;
    if (const std::optional<TimeStamp> pauseEnd = scriptPauseEnd()) {
        wait = millisecondsUntil(now, *pauseEnd);
    }
    wait = nearer(wait, msUntilPortRetry());
    wait = nearer(wait, msUntilDtrPulseEnd());
    wait = nearer(wait, static_cast<int32_t>(keyboard().msUntilPendingKey()));
    wait = nearer(wait, msUntilOutgoing());
    wait = nearer(wait, msUntilTextFileStep());
    return {nearer(wait, msUntilLogFlush()), wait};
}
