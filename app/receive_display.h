#pragma once

#include <cstddef>
#include <cstdint>

#include "app/line_stamps.h"

// Draws one received batch at the data screen's cursor in the colours in force. HEX: two
// upper-case digits per byte, no separator, no line break of its own. ASCII: 0 and 7 as spaces,
// every other byte through the console's character output (CR, LF and BS move the cursor).
void drawReceivedBytes(const uint8_t* bytes, size_t count, bool hex);

// The display stage of the received data: each batch as drawReceivedBytes draws it, and while
// stamps are on, a stamp in a colour of its own before each line (ASCII) or, in HEX mode, at
// the start of a new row after a quiet gap. The state it keeps between batches (where a line
// starts, the time of the batch before) follows the stream also while stamps are off, so that
// stamps turned on mid-line start with the next line.
class ReceiveDisplay {
public:
    struct Batch {
        const uint8_t* bytes;
        size_t count;
        Arrival arrival;
        bool hex;
    };

    ReceiveDisplay(StampFormat format, int64_t startMilliseconds)
        : writer_(format, startMilliseconds) {}

    void draw(const Batch& batch, bool stamps, int32_t hexGapMilliseconds);

private:
    void drawStamp(const Arrival& arrival);
    void drawStampedLines(const Batch& batch);
    void drawStampedHex(const Batch& batch, int32_t hexGapMilliseconds);

    StampWriter writer_;
    LineStarts lines_;
    // The batch before was drawn stamped, in ASCII: lines_ has followed the stream.
    bool linesFollowed_ = false;
    // The batch before was drawn stamped, in HEX: its arrival tells the gap.
    bool hexFollowed_ = false;
    int64_t lastArrivalMilliseconds_ = 0;
    // -1 before the first batch.
    int lastByte_ = -1;
};
