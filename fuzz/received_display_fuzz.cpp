// Fuzz target for the display stage of received data: arbitrary batches (the first byte picks
// stamps, HEX, line errors and the rules; then each batch is a length byte and that many bytes)
// drawn with stamps (the pieces of a batch marked as coming at times of their own) and
// highlight rules. Beside crashes and reads out of bounds it checks one oracle: with rules that
// never match and no stamps, the screen ends exactly as the plain drawing leaves it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/highlight.h"
#include "app/receive_display.h"
#include "platform/terminal/console.h"
#include "state/screen_model.h"

namespace {

std::vector<HighlightRule> rulesOf(const std::vector<std::string>& options) {
    std::vector<HighlightRule> rules;
    for (const std::string& option : options) {
        HighlightRule rule;
        std::string complaint;
        if (!parseHighlightRule(option, rule, complaint)) {
            std::abort();
        }
        rules.push_back(rule);
    }
    return rules;
}

void prepareScreen() {
    Console& screen = console();
    screen.setTextMode(text_modes::colour80x25);
    screen.window(1, 1, Console::columns, 24);
    screen.textColor(colourScheme.asciiText);
    screen.textBackground(colourScheme.dataBack);
}

struct Batches {
    std::vector<std::vector<uint8_t>> bytes;
};

Batches batchesOf(const uint8_t* data, size_t size) {
    Batches batches;
    for (size_t at = 0; at < size;) {
        const size_t length = 1 + data[at++] % 200;
        const size_t end = at + length < size ? at + length : size;
        if (end > at) {
            batches.bytes.emplace_back(data + at, data + end);
        }
        at = end;
    }
    return batches;
}

// When the pieces of a batch came: each byte past the first that is a multiple of 5 starts a
// piece that came a fifth of its value in milliseconds after the one before.
std::vector<ReceiveMark> marksOf(const std::vector<uint8_t>& batch, int64_t milliseconds) {
    std::vector<ReceiveMark> marks{{0, milliseconds}};
    for (size_t i = 1; i < batch.size(); ++i) {
        if (batch[i] % 5 == 0) {
            milliseconds += batch[i] / 5;
            marks.push_back({i, milliseconds});
        }
    }
    return marks;
}

std::vector<Cell> draw(const Batches& batches, uint8_t flags,
                       const std::vector<HighlightRule>& rules, bool plain) {
    prepareScreen();
    ReceiveDisplay display(static_cast<StampFormat>(flags % 4), 0);
    int64_t milliseconds = 0;
    for (size_t i = 0; i < batches.bytes.size(); ++i) {
        const std::vector<uint8_t>& batch = batches.bytes[i];
        milliseconds += batch[0];
        const std::vector<ReceiveMark> marks = marksOf(batch, milliseconds);
        milliseconds = marks.back().milliseconds;
        const bool hex = (flags & 0x10) != 0 && i % 3 == 2;
        const bool lineError = (flags & 0x20) != 0 && i % 4 == 1;
        if (plain) {
            drawReceivedBytes(batch.data(), batch.size(), hex);
        } else {
            const BatchArrivals arrivals({milliseconds, {}}, marks);
            display.draw({batch.data(), batch.size(), arrivals, hex, lineError},
                         (flags & 0x04) != 0, 1 + flags, rules);
        }
    }
    return console().frame().cells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static const bool ready = [] {
        fillColourScheme(1);
        return true;
    }();
    (void)ready;
    static const std::vector<HighlightRule> matching =
        rulesOf({"ERR[0-9]*=yellow", "^>=white", "x$=lightred", "OK=lightgreen", "a*=blue"});
    static const std::vector<HighlightRule> neverMatching = rulesOf({"a^b=red"});
    const uint8_t flags = data[0];
    const Batches batches = batchesOf(data + 1, size - 1);
    if (batches.bytes.empty()) {
        return 0;
    }
    draw(batches, flags, matching, false);
    // The oracle holds without stamps and line errors (their colours are the batch's own).
    const uint8_t plainFlags = static_cast<uint8_t>(flags & ~0x24);
    if (draw(batches, plainFlags, neverMatching, false) != draw(batches, plainFlags, {}, true)) {
        std::abort();
    }
    return 0;
}
