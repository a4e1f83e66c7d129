#pragma once

#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "platform/terminal/terminal_answers.h"
#include "platform/terminal/terminal_capabilities.h"

// Takes the terminal for the program and gives it back exactly as found. While a session is
// active, the input is in raw mode (every key a byte, Ctrl-C and Ctrl-Z included) and the output
// on the alternate screen where the terminal has one. The destructor restores the terminal; so
// does restoreTerminal() from anywhere, and, as a last resort, the exit of the program and any
// fatal signal.
//
// Where the terminal answers questions, the session asks it at the start which Alt form it sends
// and its cursor style, and asks for Esc-prefixed Alt (xterm's 1036 and 1039 modes) where those
// are off, then whether it took the request; it turns them off again at the end. There it also
// has pasted text marked (bracketed paste) while it runs.
//
// Signals become flags: SIGTERM, SIGHUP and SIGINT ask for the program's end
// (terminationRequested), SIGWINCH and SIGCONT for a full redraw. SIGPIPE is ignored.
class TerminalSession {
public:
    TerminalSession(int inputDescriptor, int outputDescriptor,
                    const TerminalCapabilities& capabilities);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // False when the input or the output is no terminal, the terminal cannot show a full screen
    // (TERM=dumb), or its modes could not be set; error() tells why.
    bool active() const { return active_; }
    const std::string& error() const { return error_; }

    // What the terminal answered at the start (where the capabilities say it is asked).
    const TerminalAnswers& answers() const { return answers_; }
    // The reader of the answers, with what came besides them, for the keyboard: the answers
    // may still be coming, and what was typed meanwhile is the user's.
    TerminalAnswerReader takeAnswerReader() { return std::move(reader_); }
    // How the terminal sends Alt with a key: as Esc and the key (it said so, or took the
    // request), as the key's 8-bit form (it reported the modes reset and still had them reset
    // after the request), or unknown (it did not answer, or was not asked).
    enum class AltForm { unknown, escape, eightBit };
    AltForm altForm() const { return altForm_; }
    // What gives the terminal its own cursor style back (empty where it has no styles).
    const std::string& normalCursor() const { return normalCursor_; }

private:
    std::string normalCursor_;
    TerminalAnswers answers_;
    TerminalAnswerReader reader_;
    AltForm altForm_ = AltForm::unknown;
    bool active_ = false;
    std::string error_;
};

// Puts the terminal back as the session found it; does nothing when no session is active.
// Safe to call more than once and from a signal handler.
void restoreTerminal();

// The display tells whether the terminal shows a cursor style of the program's (the block);
// restoreTerminal then gives the terminal its own style back first.
void noteCursorStyled(bool styled);

// Set by SIGTERM, SIGHUP or SIGINT, and by the keyboard when its input ends or hangs up. The
// main loop ends the program as Alt-X does when it sees it.
bool terminationRequested();
void requestTermination();

// True once after each change of the terminal's size (or return from a stop): the display
// must draw everything again.
bool takeRedrawRequest();

// Readable once a signal has set one of the flags above (-1 before the handlers are installed),
// for a wait with no time-out. clearSignalWakes() empties it; call it before looking at the
// flags, so that a signal after the look still ends the wait.
int signalWakeDescriptor();
void clearSignalWakes();

// The handlers that turn signals into the flags above; a session installs them, a program may
// do so earlier.
void installSignalHandlers();

// Starts a thread of the program with the signals above blocked in it, so that they go to the
// main thread, cut its waits (poll) short and the flags are seen at once; the calling thread's
// mask stays as it was. An empty thread (not joinable) when the system cannot start one.
std::thread startThreadWithTerminalSignalsBlocked(std::function<void()> run);
