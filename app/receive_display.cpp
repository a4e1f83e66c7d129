#include "app/receive_display.h"

#include <array>

#include "platform/terminal/console.h"
#include "state/screen_model.h"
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

namespace {

// The annotations' white where data is green; light grey beside the white data of the
// monochrome scheme.
int stampColour() {
    return colourMode != 0 ? 15 : 7;
}

} // namespace

void ReceiveDisplay::draw(const Batch& batch, bool stamps, int32_t hexGapMilliseconds) {
    if (!stamps) {
        drawReceivedBytes(batch.bytes, batch.count, batch.hex);
        linesFollowed_ = false;
        hexFollowed_ = false;
    } else if (batch.hex) {
        drawStampedHex(batch, hexGapMilliseconds);
        linesFollowed_ = false;
        hexFollowed_ = true;
    } else {
        drawStampedLines(batch);
        linesFollowed_ = true;
        hexFollowed_ = false;
    }
    lastArrivalMilliseconds_ = batch.arrival.milliseconds;
    lastByte_ = batch.bytes[batch.count - 1];
}

void ReceiveDisplay::drawStamp(const Arrival& arrival) {
    char text[StampWriter::longest];
    const size_t length = writer_.write(arrival, text);
    Console& screen = console();
    const uint8_t attribute = screen.attribute();
    screen.textColor(stampColour());
    screen.putText(reinterpret_cast<const uint8_t*>(text), length);
    screen.textAttr(attribute);
}

void ReceiveDisplay::drawStampedLines(const Batch& batch) {
    if (!linesFollowed_) {
        lines_.resumeAfter(lastByte_);
    }
    size_t segment = 0;
    size_t scanFrom = 0;
    for (;;) {
        const size_t start = lines_.next(batch.bytes, scanFrom, batch.count);
        if (start > segment) {
            drawReceivedBytes(batch.bytes + segment, start - segment, false);
        }
        if (start == batch.count) {
            return;
        }
        drawStamp(batch.arrival);
        segment = start;
        scanFrom = start + 1;
    }
}

void ReceiveDisplay::drawStampedHex(const Batch& batch, int32_t hexGapMilliseconds) {
    if (!hexFollowed_ ||
        batch.arrival.milliseconds - lastArrivalMilliseconds_ >= hexGapMilliseconds) {
        Console& screen = console();
        if (screen.whereX() != 1) {
            screen.putText("\r\n");
        }
        drawStamp(batch.arrival);
    }
    drawReceivedBytes(batch.bytes, batch.count, true);
}
