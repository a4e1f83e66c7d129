#include "app/outgoing.h"

#include <algorithm>
#include <limits>

#include "app/shown_bytes.h"
#include "platform/serial/serial_service.h"
#include "state/terminal_state.h"

namespace {

struct Outgoing {
    OutgoingSettings settings;
    PacedSender sender;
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

void queueOutgoing(std::string_view bytes) {
    Outgoing& state = outgoing();
    if (state.settings.outputMap.empty()) {
        state.sender.queue(bytes);
    } else {
        std::string mapped;
        state.settings.outputMap.apply(bytes, mapped);
        state.sender.queue(mapped);
    }
    outgoingStep();
}

void outgoingStep() {
    PacedSender& sender = outgoing().sender;
    if (!sender.idle()) {
        sender.step(nowMs(), writeToPort);
    }
}

int32_t msUntilOutgoing() {
    return outgoing().sender.msUntilDue(nowMs());
}

std::size_t outgoingUnsent() {
    return outgoing().sender.unsent();
}

void cancelOutgoing() {
    outgoing().sender.cancel();
}

void noteReceivedForPacing(const uint8_t* bytes, std::size_t count) {
    outgoing().sender.received(bytes, count);
}

void resetOutgoing() {
    outgoing() = Outgoing();
}
