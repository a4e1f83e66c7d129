#include "app/main_loop.h"

#include <algorithm>
#include <array>

#include "app/annotation.h"
#include "app/data_log.h"
#include "app/idle_wait.h"
#include "app/key_commands.h"
#include "app/line_keys.h"
#include "app/outgoing.h"
#include "app/port_watch.h"
#include "app/received_data.h"
#include "app/script_engine.h"
#include "app/text_file_send.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_session.h"
#include "platform/time/activity_wait.h"
#include "state/terminal_state.h"

namespace {

void idleStep() {
    logIdleFlush();
    watchPort();
    scriptStep();
}

// A frame the display put off (it had shown one a moment before) is shown once the line has
// been quiet this long. While data flows the queue runs dry for moments between two reads;
// presenting in full each time would cost more than the drawing.
constexpr int32_t quietBeforeShowingMs = 15;

// Whether the last frame of a pass is still waiting to be shown.
bool framePutOff = false;

void present() {
    framePutOff = !console().present();
}

// Sleeps until something is to be done or the deadline has come; true when woken. A slow
// line's device is left out of the wait for the rest the port asked for, so that what comes
// meanwhile is read as one batch; only the deadlines other than the log's idle flush cut the
// rest short (while the device rests, the line is not known to be quiet).
class IdleSleep {
public:
    explicit IdleSleep(const ReceiveWatch& watch)
        : watching_{keyboard().pollDescriptor(), terminal.port.receiveNotifyDescriptor(),
                    signalWakeDescriptor(), watch.device},
          deviceRest_(watch.device >= 0 ? watch.restMilliseconds : 0) {
        resting_ = watching_;
        resting_.back() = -1;
    }

    // The device is left alone for a while: nothing is received before that.
    bool restsDevice() const { return deviceRest_ > 0; }

    bool sleep(const IdleWait& wait) {
        int32_t milliseconds = wait.milliseconds;
        if (deviceRest_ > 0 && milliseconds != 0) {
            const int32_t rest = wait.besidesLogFlush < 0
                                     ? deviceRest_
                                     : std::min(wait.besidesLogFlush, deviceRest_);
            deviceRest_ = 0;
            if (waitForActivity(resting_, rest)) {
                return true;
            }
            if (milliseconds > 0) {
                milliseconds = std::max(0, milliseconds - rest);
                if (milliseconds == 0) {
                    return false;
                }
            }
        }
        return waitForActivity(watching_, milliseconds);
    }

private:
    std::array<int, 4> watching_;
    std::array<int, 4> resting_;
    int32_t deviceRest_;
};

void sleepUntilWork(const IdleWait& wait) {
    // What arrives while the loop sleeps is drawn a batch at a time.
    IdleSleep idle(terminal.port.batchReceives());
    IdleWait rest = wait;
    bool woken = false;
    // No settling while the device rests: nothing more is to come before the rest is over.
    if (framePutOff && !idle.restsDevice()) {
        const int32_t settle = wait.milliseconds < 0
                                   ? quietBeforeShowingMs
                                   : std::min(wait.milliseconds, quietBeforeShowingMs);
        woken = idle.sleep({settle, settle});
        rest.milliseconds = wait.milliseconds < 0 ? -1 : wait.milliseconds - settle;
    }
    if (!woken) {
        // Whatever the passes drew must be on the screen while the program sleeps.
        console().present(true);
        framePutOff = false;
        if (rest.milliseconds != 0) {
            idle.sleep(rest);
        }
    }
    terminal.port.wokeUp();
}

void waitForWork() {
    const IdleWait wait = idleWait();
    if (wait.milliseconds == 0) {
        // Script lines and annotations drawn in idle passes show as any drawing does.
        present();
        return;
    }
    // Emptied before the flags are looked at: a signal after the look still ends the wait.
    clearSignalWakes();
    if (terminationRequested()) {
        return;
    }
    sleepUntilWork(wait);
}

} // namespace

PassOutcome runPass() {
    PassOutcome outcome;
    // A terminal that has gone away leaves an Esc waiting for the prompts; it goes nowhere.
    if (keyboard().keyWaiting() && !terminationRequested()) {
        handleKey();
        outcome.keyHandled = true;
    }
    // In every pass, so that a line that never goes quiet does not hold DTR down.
    endDueDtrPulse();
    drawAnnotation();
    textFileStep();
    outgoingStep();
    outcome.bytesReceived = receiveBatch();
    if (!outcome.bytesReceived) {
        idleStep();
    }
    return outcome;
}

void runMainLoop() {
    while (terminal.exitRequested == 0) {
        // A termination signal ends the program as Alt-X does, between two passes.
        if (terminationRequested()) {
            terminal.exitRequested = 1;
            break;
        }
        const PassOutcome outcome = runPass();
        if (outcome.keyHandled || outcome.bytesReceived) {
            present();
        } else {
            waitForWork();
        }
    }
}
