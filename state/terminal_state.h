#pragma once

#include <cstdint>

#include "platform/files/log_file.h"
#include "platform/files/text_file.h"
#include "serial/serial_port.h"
#include "util/clock.h"
#include "util/string.h"
#include "util/time_stamp.h"

// The terminal's program-wide state, shared by the main loop, start-up, the script engine, the
// data logging and the command history. Flags are 0 or 1.

// The plain values: each starts as written here, so a fresh TerminalValues is the state at
// program start. Constructing and destroying them has no effect beyond their own memory.
struct TerminalValues {
    static constexpr int32_t logBufferSize = 32000;
    static constexpr int16_t historySize = 10;

    int16_t exitRequested = 0;    // the loop ends after the current pass
    int16_t hexMode = 0;          // received bytes drawn as hexadecimal digit pairs
    int16_t showUsageAtExit = 0;  // a script named on the command line did not open
    int16_t settingsLoaded = 0;   // the settings file was read at start-up
    int16_t loggingActive = 0;    // the log file is open
    int16_t scriptActive = 0;     // a script file is open and being read
    int16_t pauseActive = 0;      // no script line is taken while set
    int16_t sendSemicolons = 0;   // a semicolon in an ordinary script line is sent
    int32_t pacingInterval = 0;   // tenths of a second between script lines
    int16_t lineMode = 0;         // typed keys are edited in the input row, sent on Enter
    int16_t localEcho = 0;        // what goes out is drawn on the data screen too
    uint8_t waitCharacter = 0;    // the character a script waits for; 0 = none
    uint8_t lastReceivedChar = 0; // last byte of the most recent batch
    // Since the script last started over ($R, $G): whether it sent a line, queued an
    // annotation or saw its awaited character. Starting over without any of these holds the
    // script back until scriptHoldEnd, so that a loop that does nothing does not spin.
    int16_t scriptMadeProgress = 0;
    int16_t scriptHeld = 0;
    TimeStamp scriptHoldEnd;

    int64_t lastReceiveMs = 0; // when the most recent batch arrived, on the serial service's clock
    TimeStamp pauseDeadline;   // the running pause ends at or after this
    String commandHistory[historySize]; // ring of earlier lines
    int16_t historyHead = 0;            // slot the next stored line takes
    String typedLine;                   // typed since the last CR
    String commandText;      // CR-terminated lines of the /$ options, taken before script lines
    String annotationText;   // CR-terminated texts waiting to be drawn and logged
    String scriptFileName;   // the last script's path; the script-name prompt starts with it
    String programDirectory; // where the ALT-Fn scripts are, ending in the separator

    // The port's device went away while open (unplugged, hung up): the settings it is reopened
    // with once a device is back at its path, and when the next try is due.
    int16_t portLost = 0;
    PortSettings lostPortSettings;
    TimeStamp nextPortRetry;
    int16_t portReopenable = 0; // 0: the lost device cannot come back at its path, never tried

    // While a DTR pulse (Alt-P) runs: when DTR is raised again, on the serial service's clock;
    // -1 when none runs.
    int64_t dtrPulseEndMs = -1;

    // Every batch is read in at logFill; while logging, the buffer goes to the log file.
    uint8_t logBuffer[logBufferSize] = {};
    int32_t logFill = 0;
};

// The values, then the objects that hold a device, a file or the time, constructed in this
// order and destroyed in reverse: the clock (the program entry owns the Clock itself), the port,
// the log file, the script input. So the port, the log and the script are closed while every
// value is still there.
struct TerminalState : TerminalValues {
    TerminalState() = default;
    TerminalState(const TerminalState&) = delete;
    TerminalState& operator=(const TerminalState&) = delete;

    // Where the current date and time come from: the program entry's Clock, or a test's own
    // source. Until one is put in place, the base source, which stands at (0, 0).
    TimeSource stoppedClock;
    TimeSource* clock = &stoppedClock;
    TerminalPort port; // every byte to and from the instrument passes through it
    LogFile logFile;
    TextInputFile scriptInput;

    TimeStamp now() { return clock->now(); }
};

extern TerminalState terminal;

// Everything back to its value at program start: files and port closed, no time source in
// place but the stopped one (tests).
void resetTerminalState();
