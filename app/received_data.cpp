/*
 * Carries received bytes from the port to the screen and the log in one call of receiveBatch, and
 * keeps what that needs between calls: the options, the wall clock, the start moment and the
 * display's line state. startReceivedData builds the display from the options, so the stamp format
 * has to be set before it runs. Without log stamps a batch is read straight into the log buffer,
 * and logging it means advancing logFill; with them it passes through the staging buffer.
 */
#include "app/received_data.h"

#include <algorithm>

#include "app/data_log.h"
#include "app/highlight.h"
#include "app/log_pieces.h"
#include "app/outgoing.h"
#include "app/receive_display.h"
#include "app/shown_bytes.h"
#include "platform/serial/serial_service.h"
#include "platform/terminal/console.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"

ReceivedDataOptions receivedDataOptions;

namespace {

// Has to stay below 65536, because the count handed to the port is a uint16_t.
constexpr int32_t readLimit = 32000;

// Stands in until a real clock is installed, so that installedWallClock can be used without a null
// test.
class StoppedWallClock final : public WallClock {
public:
    WallTime now() override { return {}; }
};

StoppedWallClock stoppedWallClock;
const std::vector<ReceiveMark> noMarks;
WallClock* installedWallClock = &stoppedWallClock;
int64_t startMilliseconds = 0;
ReceiveDisplay display(StampFormat::time, 0);

// Where a batch is read while the log takes stamps: the log buffer then holds more than the
// batch, so the batch is read apart and the log stage copies it in with its stamps.
uint8_t stagingBuffer[readLimit];

// True when the batch came with a line error and is drawn in the error colours.
bool chooseBatchColours() {
    Console& screen = console();
    if (terminal.port.lineStatus() != 0) {
        screen.textColor(colourScheme.errorText);
        screen.textBackground(colourScheme.errorBack);
        // Cleared once it has coloured this batch; otherwise the batches after it would be drawn
        // as errors too.
        terminal.port.clearLineStatus();
        return true;
    }
    screen.textColor(terminal.hexMode != 0 ? colourScheme.hexText : colourScheme.asciiText);
    screen.textBackground(colourScheme.dataBack);
    return false;
}

bool logTakesStamps() {
    return receivedDataOptions.logStamps != 0 && terminal.loggingActive != 0;
}

Arrival arrivalNow() {
    Arrival arrival;
    arrival.milliseconds = terminal.lastReceiveMs;
    // The wall clock is asked only when a stamp or the daily log split may use it; otherwise
    // arrival.wall keeps its default.
    if (receivedDataOptions.screenStamps != 0 || receivedDataOptions.logStamps != 0 ||
        logOptions.split.kind == LogSplit::Kind::daily) {
        arrival.wall = installedWallClock->now();
    }
    return arrival;
}

} // namespace

void startReceivedData(WallClock* clock) {
    installedWallClock = clock != nullptr ? clock : &stoppedWallClock;
    startMilliseconds = serialService().clock().milliseconds();
    // The format is handed over here, so a later change of stampFormat does not reach this
    // display.
    display = ReceiveDisplay(receivedDataOptions.stampFormat, startMilliseconds);
}

WallClock& wallClockInUse() {
    return *installedWallClock;
}

int64_t receivedDataStart() {
    return startMilliseconds;
}

void resetReceivedData() {
    receivedDataOptions = ReceivedDataOptions();
    installedWallClock = &stoppedWallClock;
    logOptions = LogOptions();
    highlightRules.clear();
    startMilliseconds = 0;
    display = ReceiveDisplay(StampFormat::time, 0);
}

bool receiveBatch() {
    TerminalState& state = terminal;
    // read
    const bool staged = logTakesStamps();
    // Unstaged, the read may take no more than the room left in the log buffer. The clamp turns a
    // space of 40000 into 32000 and a negative one into 0.
    const int32_t space = staged ? readLimit : TerminalState::logBufferSize - state.logFill;
    const auto count = static_cast<uint16_t>(std::clamp(space, 0, readLimit));
    uint8_t* batch = staged ? stagingBuffer : state.logBuffer + state.logFill;
    const uint16_t received = state.port.read(batch, count, 0);
    if (received == 0) {
        return false;
    }
    // stamp: each byte's arrival from the marks of the read
    noteBatchArrival();
    const Arrival read = arrivalNow();
    const std::vector<ReceiveMark>& marks = state.port.receiveMarks();
    // what a paced send waits for
    noteReceivedForPacing(batch, received);
    // display, through the input map
    const bool lineError = chooseBatchColours();
    const std::string_view shown = receivedAsShown(batch, received, state.hexMode != 0);
    if (!shown.empty()) {
        const bool stamped = receivedDataOptions.screenStamps != 0;
        // Mapped bytes can differ from those read, so the marks are mapped as well; without screen
        // stamps that work is skipped and an empty list goes along.
        const BatchArrivals shownArrivals(
            read, stamped ? marksAsShown(batch, state.hexMode != 0, marks) : noMarks);
        display.draw({reinterpret_cast<const uint8_t*>(shown.data()), shown.size(), shownArrivals,
                      state.hexMode != 0, lineError},
                     receivedDataOptions.screenStamps != 0, receivedDataOptions.hexGapMilliseconds,
                     highlightRules);
    }
    // log
    splitLogForNewDay(read.wall, batch, received);
    // Tests the choice made before the read, since that decided where the bytes lie: staged ones
    // must still be copied to the log, the others are already at logFill.
    if (staged) {
        keepStampedBatch(batch, received, BatchArrivals(read, marks));
    } else {
        state.logFill += received;
    }
    // The byte scriptStep compares with its awaited character. received is at least 1 here, so the
    // index is valid.
    state.lastReceivedChar = batch[received - 1];
    logSizeCheck();
    return true;
}

void toggleScreenStamps() {
    receivedDataOptions.screenStamps = receivedDataOptions.screenStamps != 0 ? 0 : 1;
}
