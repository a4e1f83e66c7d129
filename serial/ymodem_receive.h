#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/files/regular_file.h"
#include "serial/transfer_progress.h"
#include "serial/ymodem_line.h"
#include "util/monotonic_clock.h"

// One YMODEM batch over the given line, into files in the current directory, with the
// program's keyboard and pause; clock times the send deadlines. ComPort::receiveYmodem runs it
// on the port with the serial service's clock; a test tool may put a line of its own in
// between. whenQuiet, when given, runs before every pause. A name whose entry is one of keepOut
// (the program's own open files) is refused like one that cannot be created. The result is a
// YmodemResult.
int16_t receiveYmodemBatch(YmodemLine& line, MonotonicClock& clock,
                           TransferStatusCallback statusCallback,
                           TransferProgressCallback progressCallback,
                           std::function<void()> whenQuiet = {},
                           std::vector<FileIdentity> keepOut = {});
