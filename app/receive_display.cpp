#include "app/receive_display.h"

#include <array>

#include "platform/terminal/console.h"
#include "state/terminal_state.h"

namespace {

// A batch is at most one read's worth; drawing it is the loop's hot path, so the text is built
// in fixed buffers and handed to the console in one call.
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

// Digit pairs that would scroll out of the window before the batch ends are never seen. Starting
// whole rows later leaves the screen exactly as drawing them all would: what remains still fills
// more than the window, from the same column on. Returns the number of bytes to leave out.
size_t hexBytesScrolledAway(size_t count) {
    const ScreenInfo window = console().readScreenInfo();
    const size_t width = window.winRight - window.winLeft + 1u;
    const size_t height = window.winBottom - window.winTop + 1u;
    const size_t enough = width * (height + 1);
    // A whole number of rows that is also a whole number of digit pairs.
    const size_t step = width % 2 == 0 ? width : 2 * width;
    const size_t characters = 2 * count;
    if (characters <= enough + step) {
        return 0;
    }
    return (characters - enough) / step * step / 2;
}

// Line moves (LF, and a wrap at the right edge) that text makes from a start column, as the
// console's character output makes them; onCr sees each CR's position and the moves before it.
template <typename OnCr>
size_t countLineMoves(const uint8_t* bytes, size_t count, int column, int width, OnCr onCr) {
    size_t moves = 0;
    for (size_t i = 0; i < count; ++i) {
        switch (bytes[i]) {
        case '\r':
            onCr(i, moves);
            column = 0;
            break;
        case '\n':
            ++moves;
            break;
        case '\b':
            if (column > 0) {
                --column;
            }
            break;
        default:
            if (++column == width) {
                column = 0;
                ++moves;
            }
        }
    }
    return moves;
}

// The same for text, where the column is known only after a CR (the window's first): from the
// last CR that still has twice the window's height of line moves after it, every row the batch
// leaves on the screen is one that a scroll started afresh, whether or not what came before the
// CR was drawn. Returns the number of bytes to leave out (0, or the position of that CR).
size_t asciiBytesScrolledAway(const uint8_t* bytes, size_t count) {
    const ScreenInfo window = console().readScreenInfo();
    const int width = window.winRight - window.winLeft + 1;
    const size_t needed = 2u * (window.winBottom - window.winTop + 1u);
    const int column = window.cursorX - 1;
    const size_t total = countLineMoves(bytes, count, column, width, [](size_t, size_t) {});
    if (total < needed) {
        return 0;
    }
    size_t start = 0;
    countLineMoves(bytes, count, column, width, [&](size_t position, size_t movesBefore) {
        if (total - movesBefore >= needed) {
            start = position;
        }
    });
    return start;
}

void drawChunk(const uint8_t* bytes, size_t count, bool hex) {
    if (hex) {
        const size_t hidden = hexBytesScrolledAway(count);
        bytes += hidden;
        count -= hidden;
        uint8_t* out = hexCells;
        for (size_t i = 0; i < count; ++i) {
            const char* pair = &hexPairs[2 * bytes[i]];
            *out++ = static_cast<uint8_t>(pair[0]);
            *out++ = static_cast<uint8_t>(pair[1]);
        }
        console().putText(hexCells, 2 * count);
        return;
    }
    const size_t hidden = asciiBytesScrolledAway(bytes, count);
    bytes += hidden;
    count -= hidden;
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
