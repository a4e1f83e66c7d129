#include "app/main_loop.h"

#include <algorithm>
#include <array>

#include "app/annotation.h"
#include "app/data_log.h"
#include "app/idle_wait.h"
#include "app/key_commands.h"
#include "app/port_watch.h"
#include "app/receive_display.h"
#include "app/script_engine.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_session.h"
#include "platform/time/activity_wait.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"

namespace {

constexpr int32_t readLimit = 32000;

void chooseBatchColours() {
    Console& screen = console();
    if (terminal.port.lineStatus() != 0) {
        screen.textColor(colourScheme.errorText);
        screen.textBackground(colourScheme.errorBack);
        terminal.port.clearLineStatus();
    } else {
        screen.textColor(terminal.hexMode != 0 ? colourScheme.hexText : colourScheme.asciiText);
        screen.textBackground(colourScheme.dataBack);
    }
}

// Reads the port into the log buffer; false when nothing came (an idle pass).
bool receiveBatch() {
    TerminalState& state = terminal;
    const int32_t space = TerminalState::logBufferSize - state.logFill;
    const auto count = static_cast<uint16_t>(std::clamp(space, 0, readLimit));
    const uint16_t received = state.port.read(state.logBuffer + state.logFill, count, 0);
    if (received == 0) {
        return false;
    }
    noteBatchArrival();
    chooseBatchColours();
    const uint8_t* batch = state.logBuffer + state.logFill;
    drawReceivedBytes(batch, received, state.hexMode != 0);
    state.logFill += received;
    state.lastReceivedChar = batch[received - 1];
    logSizeCheck();
    return true;
}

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

void waitForWork() {
    const int32_t milliseconds = idleWaitMilliseconds();
    if (milliseconds == 0) {
        // Script lines and annotations drawn in idle passes show as any drawing does.
        present();
        return;
    }
    // Emptied before the flags are looked at: a signal after the look still ends the wait.
    clearSignalWakes();
    if (terminationRequested()) {
        return;
    }
    // What arrives while the loop sleeps is drawn a batch at a time.
    terminal.port.batchReceives();
    const std::array<int, 3> sources = {keyboard().pollDescriptor(),
                                        terminal.port.receiveNotifyDescriptor(),
                                        signalWakeDescriptor()};
    int32_t rest = milliseconds;
    if (framePutOff) {
        const int32_t settle =
            milliseconds < 0 ? quietBeforeShowingMs : std::min(milliseconds, quietBeforeShowingMs);
        if (waitForActivity(sources, settle)) {
            return;
        }
        rest = milliseconds < 0 ? -1 : milliseconds - settle;
    }
    // Whatever the passes drew must be on the screen while the program sleeps.
    console().present(true);
    framePutOff = false;
    if (rest != 0) {
        waitForActivity(sources, rest);
    }
}

} // namespace

PassOutcome runPass() {
    PassOutcome outcome;
    if (keyboard().keyWaiting()) {
        handleKey();
        outcome.keyHandled = true;
    }
    drawAnnotation();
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
