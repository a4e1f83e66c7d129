/*
 * Turns one `$` script line into its action, chosen by the second character, with the text after
 * it as the argument. Most commands finish at once, but pauses, awaited characters and pacing are
 * just recorded in the terminal state, where scriptStep finds them on its next passes. `$C` also
 * has its parser here, which takes the whole line instead of the argument. Code that redraws a
 * status field does so between leaveDataScreen and returnToDataScreen.
 */
#include "app/script_commands.h"

#include "app/data_log.h"
#include "app/script_engine.h"
#include "app/settings_file.h"
#include "serial/line_control.h"
#include "serial/port_settings.h"
#include "serial/serial_port.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/popup_window.h"
#include "ui/status_bar.h"
#include "ui/ymodem_window.h"

namespace {

// The range from tab to CR takes in LF, VT and FF, codes 9 to 13.
bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The magnitude modulo 2^32, the sign applied afterwards, as a 16-bit int's arithmetic would
// wrap it; no overflow of our own arithmetic whatever the digits.
uint32_t wrappedDecimal(const char* text) {
    while (isWhiteSpace(*text)) {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    }
    // Unsigned subtraction wraps by definition: "-5" gives 4294967291, which the callers' casts
    // turn back into -5.
    return negative ? 0u - value : value;
}

// The blank after the letter stays: "$D 5" gives " 5". scriptNumber skips it, names go through
// withoutLeadingWhiteSpace, and `$P` queues it as part of the text.
String argumentOf(const String& command) {
    return command.mid(2, command.length());
}

String withoutLeadingWhiteSpace(String text) {
    text.trimLeft();
    return text;
}

// The text up to the next comma, or all of it when there is no comma.
String fieldOf(const String& text) {
    return text.contains(',') ? text.before(',') : text;
}

void startPause(int16_t seconds) {
    terminal.pauseActive = 1;
    // TimeStamp counts in hundredths of a second, so `$D 5` adds 500. The product is 32-bit
    // because 400 seconds would already exceed 16 bits.
    terminal.pauseDeadline = terminal.now() + TimeStamp(int32_t{seconds} * 100, 0);
}

void awaitCharacter(int16_t code) {
    // Kept to one byte to match lastReceivedChar. Zero means that nothing is awaited, so codes 0
    // and 256 both leave the script running.
    terminal.waitCharacter = static_cast<uint8_t>(code & 0xFF);
    redrawScriptField();
}

void queueAnnotation(const String& text) {
    terminal.annotationText += text + '\r';
    // Counts as progress, so a looping script that queues annotations is not held back by
    // scriptStartsOver.
    terminal.scriptMadeProgress = 1;
}

// `$L` and `$l`: a name opens that log, no name switches logging as F3 does.
void logCommand(const String& argument, LogMode mode) {
    const String name = withoutLeadingWhiteSpace(argument);
    if (name.length() > 0) {
        openLog(name.text(), mode);
    } else {
        toggleLog();
    }
}

} // namespace

int16_t scriptNumber(const char* text) {
    // Keeps the low 16 bits: "70000" gives 4464.
    return static_cast<int16_t>(static_cast<uint16_t>(wrappedDecimal(text)));
}

int32_t scriptLongNumber(const char* text) {
    return static_cast<int32_t>(wrappedDecimal(text));
}

void redrawScriptField() {
    leaveDataScreen();
    drawScriptField();
    returnToDataScreen();
}

void runScriptCommand(const String& command) {
    const String argument = argumentOf(command);
    switch (command.charAt(1)) {
    case 'B':
        terminal.port.sendBreak(breakMilliseconds);
        break;
    case 'C':
        if (!applyCommParameters(command)) {
            showErrorBox("Illegal Communication Parameters");
        }
        break;
    case 'D':
        startPause(scriptNumber(argument.text()));
        break;
    case 'F':
        // From here on sendOrdinaryLine sends lines with their semicolons instead of cutting a
        // comment off. The setting lasts until the script ends or is aborted.
        terminal.sendSemicolons = 1;
        break;
    case 'G':
        scriptStartsOver();
        startScript(withoutLeadingWhiteSpace(argument));
        break;
    case 'H':
        terminal.hexMode = !terminal.hexMode;
        drawHexField();
        break;
    case 'L':
        logCommand(argument, LogMode::overwrite);
        break;
    case 'l':
        logCommand(argument, LogMode::append);
        break;
    case 'P':
        queueAnnotation(argument);
        break;
    case 'R':
        scriptStartsOver();
        terminal.scriptInput.rewind();
        break;
    case 'S':
        saveSettings();
        break;
    case 'T':
        queueAnnotation(terminal.now().timeText());
        break;
    case 'W':
        awaitCharacter(scriptNumber(argument.text()));
        break;
    case 'X':
        terminal.exitRequested = 1;
        break;
    case 'Y':
        receiveYmodem();
        break;
    case 'd':
        // The interval is in tenths of a second: scriptStep multiplies it by 10 to get hundredths,
        // so `$d 5` spaces the lines half a second apart.
        terminal.pacingInterval = scriptNumber(argument.text());
        terminal.pauseActive = 1;
        break;
    default:
        showErrorBox("Unknown Script File Command Encountered");
        break;
    }
}

int16_t applyCommParameters(const String& line) {
    // For "$C COM2:19200,E,7,1" the text before the colon is "$C COM2", what follows its M is "2",
    // and the index, counted from 0, is 1.
    const int16_t portIndex =
        static_cast<int16_t>(scriptNumber(line.before(':').after('M').text()) - 1);
    const String settings = line.after(':');
    const int32_t baud = scriptLongNumber(settings.before(',').text());
    // Tested before the port is closed, so a rate that is not offered leaves the running
    // connection as it was.
    if (!isOfferedBaudRate(baud)) {
        return 0;
    }
    const String afterBaud = settings.after(',');
    const char parity = fieldOf(afterBaud).charAt(0);
    const String afterParity = afterBaud.after(',');
    // scriptNumber stops at the comma, so "7,1" gives 7 here and the text after the comma gives
    // the stop bits.
    const int16_t dataBits = scriptNumber(afterParity.text());
    const int16_t stopBits = scriptNumber(afterParity.after(',').text());

    terminal.port.close();
    terminal.port.open(portIndex, baud, parity, dataBits, stopBits);

    PortSettings requested;
    requested.port = portIndex;
    requested.baud = baud;
    requested.parity = parity;
    requested.dataBits = dataBits;
    requested.stopBits = stopBits;
    // Read back after the attempt to open: the status bar shows the settings asked for together
    // with whether the port really opened.
    requested.open = terminal.port.settings().open;
    leaveDataScreen();
    drawPortField(requested);
    returnToDataScreen();
    return 1;
}
