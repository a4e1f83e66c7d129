#include "state/terminal_state.h"

TerminalState terminal;

void resetTerminalState() {
    TerminalState& state = terminal;
    state.exitRequested = 0;
    state.hexMode = 0;
    state.showUsageAtExit = 0;
    state.settingsLoaded = 0;
    state.loggingActive = 0;
    state.scriptActive = 0;
    state.pauseActive = 0;
    state.sendSemicolons = 0;
    state.pacingInterval = 0;
    state.waitCharacter = 0;
    state.lastReceivedChar = 0;
    state.lastReceiveTime = TimeStamp();
    state.pauseDeadline = TimeStamp();
    state.clock = &state.systemClock;
    state.port.close();
    state.logFile.close();
    state.scriptInput.close();
    for (String& entry : state.commandHistory) {
        entry = "";
    }
    state.historyHead = 0;
    state.typedLine = "";
    state.commandText = "";
    state.annotationText = "";
    state.scriptFileName = "";
    state.programDirectory = "";
    state.logFill = 0;
    state.portLost = 0;
    state.lostPortSettings = PortSettings();
    state.nextPortRetry = TimeStamp();
}
