#include "app/data_log.h"

#include <cstring>
#include <optional>

#include "app/log_pieces.h"
#include "app/received_data.h"
#include "platform/serial/serial_service.h"
#include "platform/terminal/speaker.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/line_editor.h"
#include "ui/popup_window.h"
#include "ui/status_bar.h"
#include "ui/typed_names.h"

namespace {

constexpr const char* unableToOpen = "ERROR:  Unable to open file";
constexpr const char* writeFailed = "ERROR:  Log file write failed, logging stopped";

constexpr int startToneHz = 1200;
constexpr int stopToneHz = 600;
constexpr int toneMs = 100;

// The log's own stamps: its lines and its delta follow what went into the file.
struct LogStamps {
    LineStarts lines;
    StampWriter writer;
};
std::optional<LogStamps> logStamps;
LogPieces pieces;

// name: the name the log was asked for (fields: the name it was made from, to fill for later
// pieces), opened: the file just opened for it.
void startLogging(const std::string& name, bool fields, const std::string& opened) {
    logStamps.reset();
    pieces.begin(name, fields, opened, wallClockInUse().now(), terminal.logFile.size());
    terminal.loggingActive = 1;
    speaker().tone(startToneHz, toneMs);
}

String unableToOpenMessage(const char* name) {
    return messageWithName((String(unableToOpen) + " ").text(), name, "");
}

void showOpenError(const String& message) {
    PopupWindow window;
    openMessageWindow(window, message.text());
    window.drawFooter("Press a key to continue");
    readAnswerKey();
    window.close();
}

// The name prompt's answer, while logging is off. The messages open over the prompt.
void startLoggingFromPrompt(const char* typed) {
    LogFile& file = terminal.logFile;
    if (*typed == '\0') {
        const std::string first = firstPieceName(defaultLogName);
        if (file.open(first.c_str(),
                      first == defaultLogName ? LogFile::Mode::append : LogFile::Mode::create)) {
            startLogging(defaultLogName, false, first);
        } else {
            showOpenError(unableToOpen);
        }
        return;
    }
    const std::string path = pathOfTypedName(typed);
    const char* name = path.c_str();
    const std::string first = firstPieceName(path);
    if (first == path && LogFile::exists(name)) {
        PopupWindow question;
        openMessageWindow(question, "File exists, overwrite?  (Y/N)");
        const int answer = readAnswerKey();
        question.close();
        if ((answer == 'Y' || answer == 'y') && file.open(name, LogFile::Mode::overwrite)) {
            startLogging(path, false, first);
        }
        return;
    }
    if (file.open(first.c_str(), LogFile::Mode::create)) {
        startLogging(path, false, first);
    } else {
        showOpenError(unableToOpenMessage(first == path ? typed : first.c_str()));
    }
}

// The buffer goes out first, as its bytes belong to the file about to be closed.
void stopLogging() {
    flushLog();
    terminal.logFile.close();
    terminal.loggingActive = 0;
}

// Writes what the buffer holds and empties it; anything but written when the file (or the next
// piece) did not take all of it.
LogPieces::Result writeBuffer() {
    if (terminal.logFill <= 0) {
        return LogPieces::Result::written;
    }
    const LogPieces::Result result =
        pieces.write(terminal.logFile, reinterpret_cast<const char*>(terminal.logBuffer),
                     static_cast<size_t>(terminal.logFill), wallClockInUse());
    terminal.logFill = 0;
    return result;
}

// Nothing more goes to a file that failed once (a full disk, a file made immutable): it keeps
// an exact prefix of the stream, where writing on once space is free again would leave a hole
// in the middle of it. Nor does anything go on after a piece that could not be created: the
// pieces before it hold the stream up to it.
void stopAfterFailure(LogPieces::Result result) {
    terminal.logFile.close();
    terminal.loggingActive = 0;
    leaveDataScreen();
    drawLogField();
    showOpenError(result == LogPieces::Result::pieceFailed
                      ? messageWithName((String(unableToOpen) + " ").text(),
                                        pieces.pieceName().c_str(), ", logging stopped")
                      : String(writeFailed));
    returnToDataScreen();
}

// At the first batch or annotation of a new day: what the buffer holds goes to the day before's
// piece, and a new piece begins. False when logging stopped instead.
bool beginNewDayPiece(const WallTime& now) {
    const LogPieces::Result result = writeBuffer();
    if (result != LogPieces::Result::written) {
        stopAfterFailure(result);
        return false;
    }
    if (!pieces.next(terminal.logFile, now)) {
        stopAfterFailure(LogPieces::Result::pieceFailed);
        return false;
    }
    return true;
}

} // namespace

void flushLog() {
    const LogPieces::Result result = writeBuffer();
    if (result != LogPieces::Result::written) {
        stopAfterFailure(result);
    }
}

void splitLogForNewDay(const WallTime& arrival, const uint8_t* batch, size_t count) {
    TerminalState& state = terminal;
    if (state.loggingActive == 0 || !pieces.newDay(arrival)) {
        return;
    }
    const bool inBuffer = batch == state.logBuffer + state.logFill;
    if (beginNewDayPiece(arrival) && inBuffer) {
        std::memmove(state.logBuffer, batch, count);
    }
}

void keepStampedBatch(const uint8_t* bytes, size_t count, const BatchArrivals& arrivals) {
    if (!logStamps) {
        logStamps.emplace(LogStamps{
            LineStarts(), StampWriter(receivedDataOptions.stampFormat, receivedDataStart())});
    }
    TerminalState& state = terminal;
    // Room for the bytes of one line piece or one stamp; flushLog empties the buffer or stops
    // logging.
    auto keep = [&state](const void* data, size_t size) {
        while (size > 0 && state.loggingActive != 0) {
            if (state.logFill == TerminalState::logBufferSize) {
                flushLog();
                continue;
            }
            const size_t room = static_cast<size_t>(TerminalState::logBufferSize - state.logFill);
            const size_t piece = size < room ? size : room;
            std::memcpy(state.logBuffer + state.logFill, data, piece);
            state.logFill += static_cast<int32_t>(piece);
            data = static_cast<const uint8_t*>(data) + piece;
            size -= piece;
        }
    };
    size_t segment = 0;
    size_t scanFrom = 0;
    for (;;) {
        const size_t start = logStamps->lines.next(bytes, scanFrom, count);
        keep(bytes + segment, start - segment);
        if (start == count) {
            return;
        }
        char stamp[StampWriter::longest];
        keep(stamp, logStamps->writer.write(arrivals.at(start), stamp));
        segment = start;
        scanFrom = start + 1;
    }
}

void noteBatchArrival() {
    terminal.lastReceiveMs = serialService().clock().milliseconds();
}

void logSizeCheck() {
    if (terminal.loggingActive == 0) {
        // Batches are read in at logFill, so without a log the fill must be reset after each one
        // or the buffer would run full.
        terminal.logFill = 0;
    } else if (terminal.logFill > logFlushThreshold) {
        flushLog();
    }
}

void logIdleFlush() {
    if (terminal.loggingActive == 0) {
        terminal.logFill = 0;
        return;
    }
    // An empty buffer gives -1 here, not 0, and so causes no write.
    if (msUntilLogFlush() == 0) {
        flushLog();
    }
}

int32_t msUntilLogFlush() {
    if (terminal.loggingActive == 0 || terminal.logFill <= 0) {
        return -1;
    }
    // Time since the last batch: after 5 ms of quiet the answer is 20 - 5 = 15, from 20 ms on it
    // is 0.
    const int64_t quiet = serialService().clock().milliseconds() - terminal.lastReceiveMs;
    return quiet >= logQuietMs ? 0 : static_cast<int32_t>(logQuietMs - quiet);
}

void toggleLog() {
    leaveDataScreen();
    if (terminal.loggingActive != 0) {
        // The buffered tail is written while the file is still open.
        flushLog();
        terminal.loggingActive = 0;
        drawLogField();
        speaker().tone(stopToneHz, toneMs);
        terminal.logFile.close();
        returnToDataScreen();
        return;
    }

    PopupWindow prompt;
    openPromptWindow(prompt, 20, 60, "Enter Output File Name", "<ESC> to abort, <CR> for default");
    LineBuffer name = "";
    // Zero from the editor means no name was accepted, and logging stays off.
    if (editLine(name, prompt) != 0) {
        startLoggingFromPrompt(name);
    }
    prompt.close();
    if (terminal.loggingActive != 0) {
        drawLogField();
    }
    returnToDataScreen();
}

void openLog(const char* name, LogMode mode) {
    openLogNamed(name, nullptr, mode);
}

void startLogAtStartUp() {
    if (!logOptions.name.empty()) {
        const std::string name = expandLogName(logOptions.name, wallClockInUse().now());
        openLogNamed(name.c_str(), logOptions.name.c_str(),
                     logOptions.append ? LogMode::append : LogMode::overwrite);
    }
}

void openLogNamed(const char* name, const char* pattern, LogMode mode) {
    if (name == nullptr) {
        name = "";
    }
    leaveDataScreen();
    if (terminal.loggingActive != 0) {
        stopLogging();
        drawLogField();
    }
    // A numbered first piece is a new file; a taken one (all numbers used) is not opened.
    const std::string first = firstPieceName(name);
    LogFile::Mode fileMode = LogFile::Mode::create;
    if (first == name && LogFile::exists(name)) {
        fileMode = mode == LogMode::append ? LogFile::Mode::append : LogFile::Mode::overwrite;
    }
    if (terminal.logFile.open(first.c_str(), fileMode)) {
        startLogging(pattern != nullptr ? pattern : name, pattern != nullptr, first);
        drawLogField();
    } else {
        showOpenError(unableToOpenMessage(first.c_str()));
    }
    returnToDataScreen();
}

void writeAnnotationToLog(const char* text, size_t size) {
    if (terminal.loggingActive == 0) {
        return;
    }
    const WallTime now = wallClockInUse().now();
    if (pieces.newDay(now) && !beginNewDayPiece(now)) {
        return;
    }
    const LogPieces::Result result = pieces.write(terminal.logFile, text, size, wallClockInUse());
    if (result != LogPieces::Result::written) {
        stopAfterFailure(result);
    }
}

bool closeLogAtExit() {
    if (terminal.loggingActive == 0) {
        return true;
    }
    const bool written = writeBuffer() == LogPieces::Result::written;
    terminal.logFile.close();
    terminal.loggingActive = 0;
    return written;
}
