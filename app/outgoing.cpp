#include "app/outgoing.h"

#include <algorithm>
#include <limits>

#include "app/shown_bytes.h"
#include "app/text_file_send.h"
#include "platform/serial/serial_service.h"
#include "state/terminal_state.h"
#include "ui/status_bar.h"

namespace {

struct Outgoing {
    OutgoingSettings settings;
    PacedSender sender;
    uint32_t queuedForOpening = 0; // the port's opening the queue's bytes are meant for
    std::size_t batch = 0;         // bytes queued since the queue was last empty
    int shownPercent = -1;         // a paced send's progress in the send field; -1: none shown
};

Outgoing& outgoing() {
    static Outgoing state;
    return state;
}

// The longest a pass waits for room on the line: a full line holds the loop this long at most,
// and a file goes out as fast as the line takes it without the loop spinning.
constexpr int32_t roomWaitMs = 5;

// Writes what the port takes and echoes that much. A port that fails (not open, gone) loses
// the bytes, as it loses typed keys: they count as taken.
std::size_t writeToPort(const char* bytes, std::size_t count) {
    const auto piece =
        static_cast<uint16_t>(std::min<std::size_t>(count, std::numeric_limits<uint16_t>::max()));
    uint16_t taken = 0;
    const int16_t code = terminal.port.writeSome(bytes, piece, roomWaitMs, taken);
    if (terminal.localEcho != 0 && taken > 0) {
        drawEcho(reinterpret_cast<const uint8_t*>(bytes), taken);
    }
    return code == serialSuccess || serialBusy(code) ? taken : piece;
}

int64_t nowMs() {
    return serialService().clock().milliseconds();
}

// What was queued for a port is dropped when the port is changed or opened again.
void dropForAnotherPort() {
    Outgoing& state = outgoing();
    if (!state.sender.idle() && terminal.port.openings() != state.queuedForOpening) {
        cancelOutgoing();
    }
}

void queueMapped(std::string_view bytes) {
    Outgoing& state = outgoing();
    if (state.sender.idle()) {
        state.queuedForOpening = terminal.port.openings();
    }
    state.batch += bytes.size();
    state.sender.queue(bytes);
}

// A paced line or paste shows in the send field how much of it has gone, as a text file does
// (which then has the field for itself); the field comes back when all went or Esc stopped it.
void showSendProgress() {
    Outgoing& state = outgoing();
    const std::size_t left = state.sender.unsent();
    if (left == 0) {
        state.batch = 0;
    }
    if (textFileSending()) {
        state.shownPercent = -1;
        return;
    }
    const int percent =
        state.settings.pacing.paced() && left > 0
            ? static_cast<int>((state.batch - std::min(left, state.batch)) * 100 / state.batch)
            : -1;
    if (percent != state.shownPercent) {
        state.shownPercent = percent;
        drawSendField(percent, "SND");
    }
}

} // namespace

void setOutgoingSettings(OutgoingSettings settings) {
    outgoing().settings = std::move(settings);
    outgoing().sender.setPacing(outgoing().settings.pacing);
}

const OutgoingSettings& outgoingSettings() {
    return outgoing().settings;
}

void sendTypedKey(uint8_t character) {
    const char byte = static_cast<char>(character);
    dropForAnotherPort();
    if (!outgoing().sender.idle()) {
        // Behind what is still queued, and paced with it.
        queueOutgoing(std::string_view(&byte, 1));
        return;
    }
    const LineEndMap& map = outgoing().settings.outputMap;
    if (map.empty()) {
        terminal.port.writeChar(character, 0);
        if (terminal.localEcho != 0) {
            drawEcho(&character, 1);
        }
        return;
    }
    std::string mapped;
    map.apply(std::string_view(&byte, 1), mapped);
    if (!mapped.empty()) {
        writeToPort(mapped.data(), mapped.size());
    }
}

void sendBufferedLine(const char* line) {
    dropForAnotherPort();
    if (outgoing().sender.idle()) {
        terminal.port.writeText(line, 0);
        return;
    }
    queueMapped(line);
    outgoingStep();
}

void queueOutgoing(std::string_view bytes) {
    dropForAnotherPort();
    const LineEndMap& map = outgoing().settings.outputMap;
    if (map.empty()) {
        queueMapped(bytes);
    } else {
        std::string mapped;
        map.apply(bytes, mapped);
        queueMapped(mapped);
    }
    outgoingStep();
}

void outgoingStep() {
    dropForAnotherPort();
    PacedSender& sender = outgoing().sender;
    if (!sender.idle()) {
        sender.step(nowMs(), writeToPort);
    }
    showSendProgress();
}

bool pacedSendShown() {
    return outgoing().shownPercent >= 0;
}

int32_t msUntilOutgoing() {
    return outgoing().sender.msUntilDue(nowMs());
}

std::size_t outgoingUnsent() {
    return outgoing().sender.unsent();
}

void cancelOutgoing() {
    outgoing().sender.cancel();
    showSendProgress();
}

void noteReceivedForPacing(const uint8_t* bytes, std::size_t count) {
    outgoing().sender.received(bytes, count);
}

void resetOutgoing() {
    outgoing() = Outgoing();
}
