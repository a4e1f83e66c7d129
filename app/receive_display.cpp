#include "app/receive_display.h"

#include <algorithm>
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

// Drawn in the error colours: highlighting leaves it.
constexpr uint8_t errorDrawn = 0xFE;

// The annotations' white where data is green; light grey beside the white data of the
// monochrome scheme.
uint8_t stampAttribute() {
    return static_cast<uint8_t>((colourMode != 0 ? 15 : 7) | (colourScheme.dataBack & 7) << 4);
}

uint8_t highlightAttribute(uint8_t colour) {
    return static_cast<uint8_t>(colour | (colourScheme.dataBack & 7) << 4);
}

} // namespace

void ReceiveDisplay::draw(const Batch& batch, bool stamps, int32_t hexGapMilliseconds,
                          const std::vector<HighlightRule>& rules) {
    const bool byLines = !batch.hex && (stamps || !rules.empty());
    if (byLines) {
        drawLines(batch, stamps, rules);
    } else if (stamps) {
        drawStampedHex(batch, hexGapMilliseconds);
    } else {
        drawReceivedBytes(batch.bytes, batch.count, batch.hex);
    }
    linesFollowed_ = byLines;
    hexFollowed_ = batch.hex && stamps;
    lastArrivalMilliseconds_ = batch.arrivals.at(batch.count - 1).milliseconds;
    lastByte_ = batch.bytes[batch.count - 1];
}

void ReceiveDisplay::startLine() {
    line_.clear();
    lineColours_.clear();
    lineBackspace_ = false;
}

void ReceiveDisplay::addStamp(const Arrival& arrival) {
    char text[StampWriter::longest];
    const size_t length = writer_.write(arrival, text);
    const uint8_t attribute = stampAttribute();
    for (size_t i = 0; i < length; ++i) {
        cells_.push_back(Cell{static_cast<uint8_t>(text[i]), attribute});
    }
}

void ReceiveDisplay::drawLines(const Batch& batch, bool stamps,
                               const std::vector<HighlightRule>& rules) {
    if (!linesFollowed_) {
        lines_.resumeAfter(lastByte_);
        startLine();
        // What was drawn of the line before is not known: nothing of it is coloured again.
        lineBackspace_ = true;
    }
    Console& screen = console();
    // The line's last bytes drawn so far are the cells left of the cursor on its row.
    const bool cursorKept = screen.whereX() == leftAtX_ && screen.whereY() == leftAtY_;
    const size_t shownOnRow =
        lineBackspace_ || !cursorKept
            ? 0
            : std::min(line_.size(), static_cast<size_t>(screen.whereX() - 1));
    cells_.clear();
    size_t segment = 0;
    size_t scanFrom = 0;
    for (;;) {
        const size_t start = lines_.next(batch.bytes, scanFrom, batch.count);
        if (start > segment) {
            addLinePart(batch.bytes + segment, start - segment, batch, rules,
                        segment == 0 ? shownOnRow : 0);
        }
        if (start == batch.count) {
            break;
        }
        startLine();
        if (stamps) {
            addStamp(batch.arrivals.at(start));
        }
        segment = start;
        scanFrom = start + 1;
    }
    screen.putCells(cells_.data(), cells_.size());
    leftAtX_ = screen.whereX();
    leftAtY_ = screen.whereY();
}

void ReceiveDisplay::addLinePart(const uint8_t* bytes, size_t count, const Batch& batch,
                                 const std::vector<HighlightRule>& rules, size_t shownOnRow) {
    Console& screen = console();
    const uint8_t dataAttribute = screen.attribute();
    const bool highlighting = !rules.empty() && !batch.lineError;
    while (count > 0) {
        if (line_.size() == lineLimit) {
            startLine();
            shownOnRow = 0;
        }
        const size_t before = line_.size();
        const size_t taken = std::min(count, lineLimit - before);
        if (!rules.empty()) {
            line_.insert(line_.end(), bytes, bytes + taken);
            // The line's text is matched without the CR and LF that end it, so that $ matches
            // at its end.
            size_t text = line_.size();
            while (text > 0 && (line_[text - 1] == '\r' || line_[text - 1] == '\n')) {
                --text;
            }
            matchColours_.assign(line_.size(), noHighlight);
            colourMatches(rules, line_.data(), text, matchColours_.data());
        }
        // A match that reaches back into what an earlier read drew colours those cells too
        // (screen coordinates, 1-based).
        const int row = screen.frame().cursorRow + 1;
        const int column = screen.frame().cursorColumn + 1;
        for (size_t k = before - std::min(before, shownOnRow); highlighting && k < before; ++k) {
            if (lineColours_[k] == errorDrawn || lineColours_[k] == matchColours_[k]) {
                continue;
            }
            const int x = column - static_cast<int>(before - k);
            Cell cell = screen.cellAt(x, row);
            cell.attribute = matchColours_[k] == noHighlight ? dataAttribute
                                                             : highlightAttribute(matchColours_[k]);
            screen.restoreRect(x, row, x, row, CellBlock{cell});
            lineColours_[k] = matchColours_[k];
        }
        for (size_t i = 0; i < taken; ++i) {
            const uint8_t byte = bytes[i];
            uint8_t colour = batch.lineError ? errorDrawn : noHighlight;
            if (highlighting) {
                colour = matchColours_[before + i];
            }
            const uint8_t attribute = colour == noHighlight || colour == errorDrawn
                                          ? dataAttribute
                                          : highlightAttribute(colour);
            cells_.push_back(Cell{byte == 0 || byte == 7 ? uint8_t{' '} : byte, attribute});
            lineBackspace_ = lineBackspace_ || byte == '\b';
            if (!rules.empty()) {
                lineColours_.push_back(colour);
            }
        }
        bytes += taken;
        count -= taken;
        shownOnRow = 0;
    }
}

void ReceiveDisplay::drawStampedHex(const Batch& batch, int32_t hexGapMilliseconds) {
    // Each piece between two marks came at once; a gap before one starts a stamped row.
    bool followed = hexFollowed_;
    int64_t last = lastArrivalMilliseconds_;
    for (size_t from = 0; from < batch.count;) {
        const size_t to = std::min(batch.arrivals.nextMark(from), batch.count);
        const Arrival arrival = batch.arrivals.at(from);
        if (!followed || arrival.milliseconds - last >= hexGapMilliseconds) {
            Console& screen = console();
            if (screen.whereX() != 1) {
                screen.putText("\r\n");
            }
            cells_.clear();
            addStamp(arrival);
            screen.putCells(cells_.data(), cells_.size());
        }
        drawReceivedBytes(batch.bytes + from, to - from, true);
        followed = true;
        last = arrival.milliseconds;
        from = to;
    }
}
