#pragma once

#include <cstddef>
#include <cstdint>

// Draws one received batch at the data screen's cursor in the colours in force. HEX: two
// upper-case digits per byte, no separator, no line break of its own. ASCII: 0 and 7 as spaces,
// every other byte through the console's character output (CR, LF and BS move the cursor).
void drawReceivedBytes(const uint8_t* bytes, size_t count, bool hex);
