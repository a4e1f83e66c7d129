#pragma once

#include <cstdint>

#include "app/line_stamps.h"
#include "util/wall_time.h"

// The received data's one path. Each batch goes through its stages in this order, all of them
// in receiveBatch and nowhere else:
//
//   read     the port, without waiting, into the log buffer at logFill (into a staging buffer
//            of its own while the log takes stamps, which it then copies with them);
//   stamp    the batch's arrivals: when it was read, and the port's marks of when its bytes
//            came off the device (a line's stamp is its first byte's); a paced send's wait sees
//            the batch;
//   display  the data screen through the --imap map (app/shown_bytes.h) (ReceiveDisplay,
//   app/receive_display.h): the batch colours, the
//            line stamps and the HEX rows of a stamped screen, the highlighting;
//   log      kept for the log file (app/data_log.h): as received, or with line stamps.
//
// A new stage goes into that order; what the screen alone shows (a local echo, a map of what is
// shown) belongs to the display stage and never reaches the log.

// The received data's options: off unless the command line or a key asks for them.
struct ReceivedDataOptions {
    int16_t screenStamps = 0; // a stamp before each line on the screen (Alt-T)
    int16_t logStamps = 0;    // a stamp before each line in the log file
    StampFormat stampFormat = StampFormat::time;
    // In HEX mode a stamped row starts after the line was quiet this long.
    int32_t hexGapMilliseconds = 100;
};

extern ReceivedDataOptions receivedDataOptions;

// Start-up: the moment the elapsed stamps count from, and where the local time comes from
// (null: a clock that stands at its zero, as in tests that leave it out).
void startReceivedData(WallClock* wallClock);
// The local time as start-up put it in place.
WallClock& wallClockInUse();
// The moment the elapsed stamps count from, on the serial service's clock.
int64_t receivedDataStart();
// Options and every stage's state back to their values at program start (tests).
void resetReceivedData();

// Reads the port and takes what came through every stage; false when nothing came (an idle
// pass).
bool receiveBatch();

// Alt-T: stamps on the screen on or off; they start with the next line.
void toggleScreenStamps();
