#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial/transfer_progress.h"
#include "serial/ymodem_line.h"
#include "util/monotonic_clock.h"

// The files at paths sent as one YMODEM batch over the given line, with the program's keyboard
// and pause; clock times the waits. ComPort::sendYmodem runs it on the port with the serial
// service's clock; a test tool may put a line of its own in between. whenQuiet, when given, runs
// before every pause. The result is a YmodemResult.
int16_t sendYmodemBatch(YmodemLine& line, MonotonicClock& clock,
                        const std::vector<std::string>& paths,
                        TransferStatusCallback statusCallback,
                        TransferProgressCallback progressCallback,
                        std::function<void()> whenQuiet = {});
