#include "app/data_log.h"

#include "platform/terminal/speaker.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/line_editor.h"
#include "ui/popup_window.h"
#include "ui/status_bar.h"

namespace {

constexpr const char* unableToOpen = "ERROR:  Unable to open file";

constexpr int startToneHz = 1200;
constexpr int stopToneHz = 600;
constexpr int toneMs = 100;

void startLogging() {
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
void startLoggingFromPrompt(const char* name) {
    LogFile& file = terminal.logFile;
    if (*name == '\0') {
        if (file.open(defaultLogName, LogFile::Mode::append)) {
            startLogging();
        } else {
            showOpenError(unableToOpen);
        }
        return;
    }
    if (LogFile::exists(name)) {
        PopupWindow question;
        openMessageWindow(question, "File exists, overwrite?  (Y/N)");
        const int answer = readAnswerKey();
        question.close();
        if ((answer == 'Y' || answer == 'y') && file.open(name, LogFile::Mode::overwrite)) {
            startLogging();
        }
        return;
    }
    if (file.open(name, LogFile::Mode::create)) {
        startLogging();
    } else {
        showOpenError(unableToOpenMessage(name));
    }
}

void stopLogging() {
    flushLog();
    terminal.logFile.close();
    terminal.loggingActive = 0;
}

} // namespace

void flushLog() {
    if (terminal.logFill <= 0) {
        return;
    }
    // Results are not examined: a log that cannot be written must not stop the terminal.
    terminal.logFile.write(reinterpret_cast<const char*>(terminal.logBuffer),
                           static_cast<size_t>(terminal.logFill));
    terminal.logFill = 0;
}

void noteBatchArrival() {
    terminal.lastReceiveTime = terminal.now();
}

void logSizeCheck() {
    if (terminal.loggingActive == 0) {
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
    const TimeStamp now = terminal.now();
    // A clock set back past the last batch would otherwise hold the data until it caught up.
    if (now < terminal.lastReceiveTime ||
        now - terminal.lastReceiveTime >= TimeStamp(logQuietHundredths, 0)) {
        flushLog();
    }
}

int32_t msUntilLogFlush() {
    if (terminal.loggingActive == 0 || terminal.logFill <= 0) {
        return -1;
    }
    const TimeStamp now = terminal.now();
    if (now < terminal.lastReceiveTime) {
        return 0;
    }
    const TimeStamp quiet = now - terminal.lastReceiveTime;
    if (quiet >= TimeStamp(logQuietHundredths, 0)) {
        return 0;
    }
    return (logQuietHundredths - quiet.timeOfDay()) * 10;
}

void toggleLog() {
    leaveDataScreen();
    if (terminal.loggingActive != 0) {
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
    if (name == nullptr) {
        name = "";
    }
    leaveDataScreen();
    if (terminal.loggingActive != 0) {
        stopLogging();
        drawLogField();
    }
    LogFile::Mode fileMode = LogFile::Mode::create;
    if (LogFile::exists(name)) {
        fileMode = mode == LogMode::append ? LogFile::Mode::append : LogFile::Mode::overwrite;
    }
    if (terminal.logFile.open(name, fileMode)) {
        startLogging();
        drawLogField();
    } else {
        showOpenError(unableToOpenMessage(name));
    }
    returnToDataScreen();
}

void writeAnnotationToLog(const char* text, size_t size) {
    if (terminal.loggingActive != 0) {
        terminal.logFile.write(text, size);
    }
}

void closeLogAtExit() {
    if (terminal.loggingActive != 0) {
        stopLogging();
    }
}
