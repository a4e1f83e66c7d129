#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/line_end_map.h"
#include "app/paced_sender.h"

// What goes out to the instrument, in one path:
//
//   typed key (character mode) ----------------------------+
//   line (line mode) -> escapes (byte_escapes) -> line end -+-> output map -> pacing -> port
//   paste, text file ---------------------------------------+                    |
//                                                                     local echo (beside)
//
// A typed key outside line mode goes out at once, unpaced, when nothing is queued; everything
// else, and a key typed while the queue still holds anything, takes its turn in the paced queue,
// which the main loop moves on once a pass (outgoingStep) and sleeps for (msUntilOutgoing). What
// goes out reaches the line in the order it was sent. What goes to the port is what the echo
// shows. A port changed or opened again drops what was queued for it. Scripts and YMODEM write
// to the port themselves, as they always did; a script's next line waits for the queue.

struct OutgoingSettings {
    bool lineMode = false;      // --line-mode: the run starts in line mode
    std::string lineEnd = "\r"; // --line-end: what Enter in line mode ends a line with
    bool echo = false;          // --echo: the run starts with the local echo on
    LineEndMap outputMap;       // --omap
    LineEndMap inputMap;        // --imap (the screen only: shown_bytes)
    Pacing pacing;              // --tx-...
};

void setOutgoingSettings(OutgoingSettings settings);
const OutgoingSettings& outgoingSettings();

// A key typed outside line mode: mapped, echoed and written at once, or queued behind what the
// queue still holds.
void sendTypedKey(uint8_t character);
// The command buffer's line with its CR, unmapped as it always went: written at
// once, or queued behind what the queue still holds.
void sendBufferedLine(const char* line);
// A whole line as it goes out (escapes decoded, line end added), a paste or a piece of a text
// file: mapped and queued.
void queueOutgoing(std::string_view bytes);

// Sends what the pacing lets go now.
void outgoingStep();
// Milliseconds until outgoingStep has something to send; 0 now, -1 for nothing queued.
int32_t msUntilOutgoing();
// Bytes queued and not yet sent.
std::size_t outgoingUnsent();
// Drops what is queued.
void cancelOutgoing();
// Whether the send field shows a paced line's or paste's progress (Esc stops it).
bool pacedSendShown();
// Each received batch: a wait after a line looks for its byte there.
void noteReceivedForPacing(const uint8_t* bytes, std::size_t count);

// Everything back to the start of the program (tests).
void resetOutgoing();
