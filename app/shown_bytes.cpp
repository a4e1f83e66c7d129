/*
 * Turns sent and received bytes into what the data screen draws. Echoed bytes are reshaped and
 * passed straight to drawReceivedBytes, while received ones are only mapped and handed back to the
 * caller. receivedAsShown and marksAsShown apply the same test for mapping, so their offsets agree
 * when both get the same batch and hex flag.
 */
#include "app/shown_bytes.h"

#include <string>

#include "app/outgoing.h"
#include "app/receive_display.h"
#include "platform/terminal/console.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"

namespace {

// The echo's last byte, so that a CR LF split over two writes is one new line.
char lastEchoed = 0;

} // namespace

void drawEcho(const uint8_t* bytes, std::size_t count) {
    Console& screen = console();
    const uint8_t before = screen.attribute();
    screen.textColor(colourScheme.echoText);
    screen.textBackground(colourScheme.dataBack);
    if (terminal.hexMode != 0) {
        drawReceivedBytes(bytes, count, true);
    } else {
        std::string shown;
        shown.reserve(count + 8);
        for (std::size_t i = 0; i < count; ++i) {
            const char byte = static_cast<char>(bytes[i]);
            // A CR draws the new line at once and a LF right after it is dropped: "a\r" then "\nb"
            // gives "a\r\n" and "b".
            if (byte == '\r' || (byte == '\n' && lastEchoed != '\r')) {
                shown += "\r\n";
            } else if (byte != '\n') {
                shown += byte;
            }
            lastEchoed = byte;
        }
        drawReceivedBytes(reinterpret_cast<const uint8_t*>(shown.data()), shown.size(), false);
    }
    screen.textAttr(before);
}

std::string_view receivedAsShown(const uint8_t* bytes, std::size_t count, bool hex) {
    const std::string_view received(reinterpret_cast<const char*>(bytes), count);
    const LineEndMap& map = outgoingSettings().inputMap;
    if (hex || map.empty()) {
        return received;
    }
    // Outlives the call because the returned view points into it.
    static std::string shown;
    shown.clear();
    map.apply(received, shown);
    return shown;
}

const std::vector<ReceiveMark>& marksAsShown(const uint8_t* bytes, bool hex,
                                             const std::vector<ReceiveMark>& marks) {
    const LineEndMap& map = outgoingSettings().inputMap;
    if (hex || map.empty()) {
        return marks;
    }
    // The map takes each byte on its own, so the bytes before a mark map to the same count
    // wherever the batch is cut.
    static std::vector<ReceiveMark> shown;
    static std::string mapped;
    shown.clear();
    mapped.clear();
    std::size_t from = 0;
    for (const ReceiveMark& mark : marks) {
        // Marks must come in ascending offset order, as the difference is unsigned. apply appends,
        // so the size of mapped is the mark's new offset: if LF maps to two bytes, a mark at 2 in
        // "a\nb" moves to 3.
        map.apply({reinterpret_cast<const char*>(bytes) + from, mark.offset - from}, mapped);
        from = mark.offset;
        shown.push_back({mapped.size(), mark.milliseconds});
    }
    return shown;
}

void resetShownBytes() {
    lastEchoed = 0;
}
