#pragma once

#include <cstddef>
#include <cstdint>

#include "app/line_stamps.h"

// Data logging: the received stream, byte for byte, and the annotations, to a raw log file.
// Received bytes gather in terminal.logBuffer (the main loop reads every batch in at
// terminal.logFill) and go to the file in large pieces while data flows and as soon as the line
// falls quiet; annotations go to the file at once.

// The log file's name when the prompt is answered with an empty line.
constexpr const char* defaultLogName = "QUIRNO.LOG";

// While logging, the buffer is written out once it holds more than this.
constexpr int32_t logFlushThreshold = 24000;
// ... and once the line has been quiet this long (two hundredths of a second), timed by the
// serial service's monotonic clock: exact to the millisecond, so a line that brings a batch
// every 18 ms never looks quiet, and setting the date and time does not hold the data back.
constexpr int32_t logQuietMs = 20;

enum class LogMode { overwrite, append };

// Writes what logBuffer holds to the log file and empties the buffer; nothing when it is empty.
// A write that fails or falls short stops logging with an error window; the file keeps what it
// took until then.
void flushLog();

// The log stage of a batch while the log takes stamps (the batch was read apart from the
// buffer): its bytes go into logBuffer with a stamp before each line, the file written whenever
// the buffer fills. The first byte logged after logging starts begins a line.
void keepStampedBatch(const uint8_t* bytes, size_t count, const BatchArrivals& arrivals);

// Main-loop hooks. After a batch arrives, before it is drawn: lastReceiveMs = now.
void noteBatchArrival();
// After each batch is drawn: while logging, flushLog when the buffer holds more than
// logFlushThreshold bytes; otherwise the buffer is emptied.
void logSizeCheck();
// In every idle pass: while logging, flushLog once the line has been quiet for logQuietMs;
// otherwise the buffer is emptied.
void logIdleFlush();
// For an idle wait: milliseconds until logIdleFlush would write (0: it would now), or -1 when it
// has nothing to write (not logging, or nothing buffered).
int32_t msUntilLogFlush();

// F3, and $L or $l without a name: stops logging when it runs, otherwise asks for a file name
// and starts logging to it.
void toggleLog();
// $L (overwrite) and $l (append) with a name: closes a running log, then starts logging to the
// named file without asking. A name that cannot be opened leaves logging off, after a message.
void openLog(const char* name, LogMode mode);

// --log=NAME: the log the command line asks for, opened as openLog opens it, its name's fields
// filled from the time (later pieces of a split log are named from their own start).
void startLogAtStartUp();
// openLog of a name made from pattern's fields (pattern null: none), for the pieces after it.
void openLogNamed(const char* name, const char* pattern, LogMode mode);

// The log stage's daily split, before a batch is kept: at the first batch of a new day what the
// buffer holds before it goes to the piece of the day before, and the batch begins a new piece
// (batch is where it was read: in logBuffer at logFill, or apart from the buffer).
void splitLogForNewDay(const WallTime& arrival, const uint8_t* batch, size_t count);

// An annotation: straight to the log file while logging, ahead of bytes still in the buffer.
// A failed write stops logging as in flushLog.
void writeAnnotationToLog(const char* text, size_t size);

// Program end (Alt-X, $X, a signal): everything buffered is written, then the file is closed.
// False when that last write failed (the screen is going away: the closing message says so).
bool closeLogAtExit();
