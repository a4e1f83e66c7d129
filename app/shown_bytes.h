#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/serial/serial_service.h"

// What the data screen shows of the line beyond the received bytes as they came: the local echo
// of what goes out, and received bytes through the --imap map. Neither reaches the log, which
// keeps the received bytes only.

// Bytes that went out, in echoText on dataBack, in HEX as received data is in HEX mode. In ASCII
// each line end (CR, LF, or CR LF) is drawn as a new line, so an answer does not overwrite the
// line it answers. The colours in force before are put back.
void drawEcho(const uint8_t* bytes, std::size_t count);

// A received batch as the screen shows it: through the input map in ASCII, as it came in HEX
// or without a map. The mapped bytes stay valid until the next call.
std::string_view receivedAsShown(const uint8_t* bytes, std::size_t count, bool hex);
// The marks of that batch (when its bytes came off the device) at the offsets of its bytes as
// receivedAsShown shows them. Valid until the next call.
const std::vector<ReceiveMark>& marksAsShown(const uint8_t* bytes, bool hex,
                                             const std::vector<ReceiveMark>& marks);

// Forgets the echo's last byte (tests).
void resetShownBytes();
