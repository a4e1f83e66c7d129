#include "app/receive_display.h"

#include <array>

#include "platform/terminal/console.h"
#include "state/terminal_state.h"

namespace {

// A batch is at most one read's worth; drawing it is the loop's hot path, so the text is built
// in fixed buffers and handed to the console in one call. Every row of it is drawn, also the
// ones that scroll away before the batch ends: they go into the scrollback history.
constexpr size_t batchLimit = TerminalState::logBufferSize;

constexpr std::array<char, 512> makeHexPairs() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (size_t value = 0; value < 256; ++value) {
        pairs[2 * value] = digits[value >> 4];
        pairs[2 * value + 1] = digits[value & 0x0F];
    }
    return pairs;
}

constexpr std::array<char, 512> hexPairs = makeHexPairs();

uint8_t hexCells[2 * batchLimit];
uint8_t asciiCells[batchLimit];

void drawChunk(const uint8_t* bytes, size_t count, bool hex) {
    if (hex) {
        uint8_t* out = hexCells;
        for (size_t i = 0; i < count; ++i) {
            const char* pair = &hexPairs[2 * bytes[i]];
            *out++ = static_cast<uint8_t>(pair[0]);
            *out++ = static_cast<uint8_t>(pair[1]);
        }
        console().putText(hexCells, 2 * count);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        // A bell must not ring and a NUL must not vanish: both take a cell as a blank.
        asciiCells[i] = (byte == 0 || byte == 7) ? uint8_t{' '} : byte;
    }
    console().putText(asciiCells, count);
}

} // namespace

void drawReceivedBytes(const uint8_t* bytes, size_t count, bool hex) {
    while (count > 0) {
        const size_t chunk = count < batchLimit ? count : batchLimit;
        drawChunk(bytes, chunk, hex);
        bytes += chunk;
        count -= chunk;
    }
}
