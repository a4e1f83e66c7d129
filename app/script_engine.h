#pragma once

#include <cstdint>
#include <optional>

#include "util/string.h"
#include "util/time_stamp.h"

// The script engine: runs the /$ command text and script files, one line per idle pass of the
// main loop. Its state (scriptActive, the script input, commandText, the pause, the pacing, the
// awaited character, sendSemicolons) lives in the terminal state.

// Every idle pass, after the log's idle flush: ends an expired pause and a satisfied wait, then
// may take and execute one line, once nothing the operator sent waits in the outgoing queue.
void scriptStep();

// Runs one line as a script line: a `$` command, a `$$` line or an ordinary line. line ends in
// CR as the engine takes it from commandText or the file.
void executeScriptLine(const String& line);

// The F2 key: asks whether to abort a running script, or for the name of one to start.
void promptScript();

// Alt-F1 ... Alt-F10 and `$G`: abandons a running script and starts the named one (".SCR"
// added when the name has no dot). Pacing and the semicolon setting carry over.
void startScript(const String& name);

// `$C`, given the whole command line (e.g. "$C COM2:19200,E,7,1"): reopens the port with the
// settings and shows them in the status bar. 0 when the baud rate is not one the program
// offers (the port is then left alone), 1 otherwise, also when the port refused to open.
int16_t applyCommParameters(const String& line);

// For the main loop's idle wait. scriptCanProceed: whether scriptStep at now would take a line.
// scriptPauseEnd: when the pause or hold keeping back a pending script ends (none when no
// script is pending or nothing holds it); a pass must come at that moment for it to go on.
bool scriptCanProceed(const TimeStamp& now);
std::optional<TimeStamp> scriptPauseEnd();

// `$R` and `$G`: the script starts over. When it did nothing since it last started over (sent
// no line, queued no annotation, saw no awaited character), its next line waits a moment: a loop
// of such lines runs on, in the same order, without holding a core.
void scriptStartsOver();
