#pragma once

#include <cstdint>
#include <functional>

#include "serial/transfer_progress.h"
#include "serial/ymodem_line.h"

// One YMODEM batch over the given line, into files in the current directory, with the
// program's clock, keyboard and pause. ComPort::receiveYmodem runs it on the port; a test tool
// may put a line of its own in between. whenQuiet, when given, runs before every pause. The
// result is a YmodemResult.
int16_t receiveYmodemBatch(YmodemLine& line, TransferStatusCallback statusCallback,
                           TransferProgressCallback progressCallback,
                           std::function<void()> whenQuiet = {});
