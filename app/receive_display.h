#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/highlight.h"
#include "app/line_stamps.h"
#include "platform/terminal/screen_frame.h"

// Draws one received batch at the data screen's cursor in the colours in force. HEX: two
// upper-case digits per byte, no separator, no line break of its own. ASCII: 0 and 7 as spaces,
// every other byte through the console's character output (CR, LF and BS move the cursor).
void drawReceivedBytes(const uint8_t* bytes, size_t count, bool hex);

// The display stage of the received data: each batch as drawReceivedBytes draws it, and
// - with stamps, a stamp in a colour of its own before each line (ASCII), the time its first
//   byte came, or, in HEX mode, at the start of a new row after a quiet gap between the
//   bytes' arrivals;
// - with highlight rules, the text of an ASCII line that matches a rule in the rule's colour.
//   A line is matched as a whole as far as it has come: a match that grows across two reads
//   colours the cells drawn before it too, while they are still on the cursor's row. Lines
//   are matched in pieces of lineLimit bytes. Bytes drawn in the error colours keep them.
// The state it keeps between batches (where a line starts, the time of the batch before) lets
// stamps turned on mid-line start with the next line.
class ReceiveDisplay {
public:
    static constexpr size_t lineLimit = 1024;

    struct Batch {
        const uint8_t* bytes;
        size_t count;
        BatchArrivals arrivals; // of bytes as they are
        bool hex;
        bool lineError; // drawn in the error colours
    };

    ReceiveDisplay(StampFormat format, int64_t startMilliseconds)
        : writer_(format, startMilliseconds) {}

    void draw(const Batch& batch, bool stamps, int32_t hexGapMilliseconds,
              const std::vector<HighlightRule>& rules);

private:
    void drawLines(const Batch& batch, bool stamps, const std::vector<HighlightRule>& rules);
    void drawStampedHex(const Batch& batch, int32_t hexGapMilliseconds);
    void addStamp(const Arrival& arrival);
    void addLinePart(const uint8_t* bytes, size_t count, const Batch& batch,
                     const std::vector<HighlightRule>& rules, size_t shownOnRow);
    void startLine();

    StampWriter writer_;
    LineStarts lines_;
    // The batch before was drawn line by line: lines_ has followed the stream.
    bool linesFollowed_ = false;
    // The batch before was drawn stamped, in HEX: its last bytes' arrival tells the gap.
    bool hexFollowed_ = false;
    int64_t lastArrivalMilliseconds_ = 0;
    // -1 before the first batch.
    int lastByte_ = -1;
    // Where the cursor was left after the batch before: anything else drawn since (an echo)
    // leaves the line's cells where they are no longer known.
    int leftAtX_ = 0;
    int leftAtY_ = 0;

    // The line being received (its last piece of at most lineLimit bytes), the colour each of
    // its bytes was drawn in, and whether a BS moved the cursor back in it.
    std::vector<uint8_t> line_;
    std::vector<uint8_t> lineColours_;
    bool lineBackspace_ = false;
    std::vector<uint8_t> matchColours_;
    // What one batch draws, stamps and colours included, handed to the console in one call.
    std::vector<Cell> cells_;
};
