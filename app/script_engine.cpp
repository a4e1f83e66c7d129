#include "app/script_engine.h"

#include "app/command_history.h"
#include "app/outgoing.h"
#include "app/script_commands.h"
#include "state/terminal_state.h"

namespace {

// How long a script that starts over without having done anything is held back.
constexpr int32_t emptyLoopHoldHundredths = 5;

// The text before the first CR, or all of it when there is none.
String beforeCarriageReturn(const String& text) {
    return text.contains('\r') ? text.before('\r') : text;
}

bool scriptPending() {
    return terminal.commandText.length() > 0 || terminal.scriptActive;
}

// The next line with its CR: from commandText while it holds any, else from the file. Empty
// when the file has no character left.
String takeLine() {
    String& commandText = terminal.commandText;
    if (commandText.length() > 0) {
        // Takes one line off the front: "A\rB\r" returns "A\r" and leaves "B\r". A blank line
        // still returns its CR, so an empty result can only mean the end of the file.
        String line = beforeCarriageReturn(commandText) + '\r';
        commandText = commandText.after('\r');
        return line;
    }
    String line;
    readLine(terminal.scriptInput, line);
    if (terminal.scriptInput.fail()) {
        return String();
    }
    return line + '\r';
}

void endScriptAtEndOfFile() {
    // Pacing and the semicolon mode belong to the script that set them and must not carry over to
    // the next one.
    terminal.pacingInterval = 0;
    terminal.scriptActive = 0;
    terminal.sendSemicolons = 0;
    terminal.scriptInput.close();
    redrawScriptField();
}

void sendLine(const String& text) {
    terminal.scriptMadeProgress = 1;
    terminal.port.writeText(text.text(), 0);
    // typedLine is filled, without the CR, just for rememberLine, and emptied again afterwards.
    terminal.typedLine = beforeCarriageReturn(text);
    rememberLine();
    terminal.typedLine = "";
}

void sendOrdinaryLine(const String& line) {
    if (!line.contains(';') || terminal.sendSemicolons) {
        sendLine(line);
        return;
    }
    // "ATZ ; reset" sends "ATZ" and a CR. A line holding only a comment sends nothing, whereas a
    // blank line without a semicolon goes out as a bare CR.
    String text = line.before(';');
    text.trimRight();
    if (text.length() == 0) {
        return;
    }
    sendLine(text + '\r');
}

// Also ended by a clock set back past the hold's length.
bool holdEnded(const TimeStamp& now) {
    // The end is never set more than 5 hundredths ahead, so a larger remainder shows that the
    // clock went back; without this test the script would stay held until the clock caught up.
    return now >= terminal.scriptHoldEnd ||
           TimeStamp(emptyLoopHoldHundredths, 0) < terminal.scriptHoldEnd - now;
}

} // namespace

void scriptStartsOver() {
    // Progress is a line sent, an annotation queued or an awaited character received. A round with
    // none of these is held for 50 ms, so that an endless loop does not keep the program busy.
    if (terminal.scriptMadeProgress == 0) {
        terminal.scriptHeld = 1;
        terminal.scriptHoldEnd = terminal.now() + TimeStamp(emptyLoopHoldHundredths, 0);
    }
    terminal.scriptMadeProgress = 0;
}

void scriptStep() {
    const TimeStamp now = terminal.now();
    if (terminal.pauseActive && now >= terminal.pauseDeadline) {
        terminal.pauseActive = 0;
    }
    if (terminal.waitCharacter != 0 && terminal.waitCharacter == terminal.lastReceivedChar) {
        terminal.waitCharacter = 0;
        terminal.lastReceivedChar = 0;
        terminal.scriptMadeProgress = 1;
    }
    if (terminal.scriptHeld && holdEnded(now)) {
        terminal.scriptHeld = 0;
    }
    // What the operator queued (a paced line, a paste, a text file) goes before the next line.
    if (!scriptPending() || terminal.pauseActive || terminal.waitCharacter != 0 ||
        terminal.scriptHeld || outgoingUnsent() > 0) {
        return;
    }
    if (terminal.pacingInterval != 0) {
        terminal.pauseActive = 1;
        terminal.pauseDeadline = now + TimeStamp(terminal.pacingInterval * 10, 0);
    }
    const String line = takeLine();
    if (line.length() == 0) {
        endScriptAtEndOfFile();
        return;
    }
    executeScriptLine(line);
}

void executeScriptLine(const String& line) {
    // Must be tested before the single dollar. One text line is sent without both dollars and with
    // its semicolons kept: "$$A;B" sends "A;B".
    if (line.charAt(0) == '$' && line.charAt(1) == '$') {
        sendLine(line.mid(2, line.length()));
        return;
    }
    if (line.charAt(0) != '$') {
        sendOrdinaryLine(line);
        return;
    }
    // Commands lose their comment even while semicolons are being sent in ordinary lines.
    String command = line.contains(';') ? line.before(';') : line;
    command.trimRight();
    runScriptCommand(command);
}

bool scriptCanProceed(const TimeStamp& now) {
    if (!scriptPending()) {
        return false;
    }
    if (terminal.pauseActive && now < terminal.pauseDeadline) {
        return false;
    }
    if ((terminal.scriptHeld && !holdEnded(now)) || outgoingUnsent() > 0) {
        return false;
    }
    return terminal.waitCharacter == 0 || terminal.waitCharacter == terminal.lastReceivedChar;
}

std::optional<TimeStamp> scriptPauseEnd() {
    if (!scriptPending() || (!terminal.pauseActive && !terminal.scriptHeld)) {
        return std::nullopt;
    }
    if (!terminal.pauseActive) {
        return terminal.scriptHoldEnd;
    }
    // With a pause and a hold both running, the later end is returned, since the step needs both
    // to be over.
    if (terminal.scriptHeld && terminal.pauseDeadline < terminal.scriptHoldEnd) {
        return terminal.scriptHoldEnd;
    }
    return terminal.pauseDeadline;
}
