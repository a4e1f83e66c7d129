#include "platform/terminal/terminal_session.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string_view>
#include <system_error>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/terminal_output.h"

namespace {

volatile std::sig_atomic_t terminationFlag = 0;
volatile std::sig_atomic_t redrawFlag = 0;
// A byte lands in this pipe with every flag set, so that a wait that began just after the flags
// were looked at still ends at once.
int wakePipe[2] = {-1, -1};

void wakeWaiters() {
    const int saved = errno;
    const char byte = 1;
    if (::write(wakePipe[1], &byte, 1) < 0) {
        // Full: a wake-up is pending already.
    }
    errno = saved;
}

// What restoreTerminal needs, kept where a signal handler can reach it without allocating.
struct SavedTerminal {
    std::atomic<bool> active{false};
    int input = -1;
    int output = -1;
    termios original{};
    termios raw{};
    char leave[80] = {};
    size_t leaveLength = 0;
    // Sent before the leave sequence while the display shows a cursor style of its own.
    std::atomic<bool> cursorStyled{false};
    char normalCursor[16] = {};
    size_t normalCursorLength = 0;
};
SavedTerminal saved;

void onTermination(int) {
    terminationFlag = 1;
    wakeWaiters();
}
void onResize(int) {
    redrawFlag = 1;
    wakeWaiters();
}

// A shell puts its own modes back while the program is stopped: take raw mode again.
void onContinue(int) {
    if (saved.active.load()) {
        ::tcsetattr(saved.input, TCSAFLUSH, &saved.raw);
    }
    redrawFlag = 1;
    wakeWaiters();
}

void onFatal(int signalNumber) {
    restoreTerminal();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void handle(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

// Asks the questions and waits a moment for the answers, which reader keeps, with whatever
// else comes meanwhile; the answers as they stand when the wait ends (complete when this round
// and any before it were answered).
TerminalAnswers askTerminal(int input, int output, std::string_view questions,
                            TerminalAnswerReader& reader) {
    constexpr auto patience = std::chrono::milliseconds(300);
    if (!writeToTerminal(output, questions.data(), questions.size())) {
        return {};
    }
    reader.askedRound();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!reader.answers().complete) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{input, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        uint8_t bytes[4096];
        const ssize_t count = ::read(input, bytes, sizeof bytes);
        if (count <= 0) {
            break;
        }
        reader.feed(bytes, static_cast<size_t>(count));
    }
    return reader.answers();
}

// The Esc-prefixed Alt modes the session turned on, to be turned off again at the end.
struct AltModes {
    bool meta = false;
    bool alt = false;
};

bool escapePrefixed(int mode) {
    return mode == 1 || mode == 3;
}

// What the answers tell of the Alt form: Esc-prefixed when a mode is set; 8-bit when one is reset
// (and may be set on request) and none is set; otherwise nothing sure.
TerminalSession::AltForm altFormOf(const TerminalAnswers& answers) {
    if (!answers.complete) {
        return TerminalSession::AltForm::unknown;
    }
    if (escapePrefixed(answers.metaSendsEscape) || escapePrefixed(answers.altSendsEscape)) {
        return TerminalSession::AltForm::escape;
    }
    if (answers.metaSendsEscape == 2 || answers.altSendsEscape == 2) {
        return TerminalSession::AltForm::eightBit;
    }
    return TerminalSession::AltForm::unknown;
}

AltModes takeEscapePrefixedAlt(int output, const TerminalAnswers& answers) {
    AltModes turnedOn;
    std::string request;
    if (answers.metaSendsEscape == 2) {
        request += "\x1b[?1036h";
        turnedOn.meta = true;
    }
    if (answers.altSendsEscape == 2) {
        request += "\x1b[?1039h";
        turnedOn.alt = true;
    }
    writeToTerminal(output, request.data(), request.size());
    return turnedOn;
}

// What gives the terminal its own cursor style back: the style it reported, or the request for
// its default (DECSCUSR 0 is the user's configured style in VTE, kitty and tmux).
std::string normalCursorFor(const TerminalCapabilities& capabilities,
                            const TerminalAnswers& answers) {
    switch (capabilities.cursorStyle) {
    case TerminalCapabilities::CursorStyle::decscusr:
        return "\x1b[" + std::to_string(std::max(answers.cursorStyle, 0)) + " q";
    case TerminalCapabilities::CursorStyle::linuxConsole:
        return "\x1b[?0c";
    case TerminalCapabilities::CursorStyle::none:
        break;
    }
    return "";
}

void keep(char* buffer, size_t size, size_t& length, const std::string& text) {
    length = std::min(size, text.size());
    std::memcpy(buffer, text.data(), length);
}

void setLeaveSequence(const TerminalCapabilities& capabilities, AltModes altModes,
                      bool bracketedPaste, const std::string& normalCursor) {
    std::string leave = "\x1b[0m";
    if (bracketedPaste) {
        leave += "\x1b[?2004l";
    }
    if (altModes.meta) {
        leave += "\x1b[?1036l";
    }
    if (altModes.alt) {
        leave += "\x1b[?1039l";
    }
    if (!capabilities.utf8) {
        leave += "\x1b(B";
    }
    // Cleared in the default colours before the alternate screen is left: a terminal without
    // one (GNU screen's default, the Linux console) keeps no black screen of the program's.
    leave += "\x1b[H\x1b[2J";
    if (capabilities.alternateScreen) {
        leave += "\x1b[?1049l";
    }
    leave += "\x1b[?25h";
    keep(saved.leave, sizeof saved.leave, saved.leaveLength, leave);
    keep(saved.normalCursor, sizeof saved.normalCursor, saved.normalCursorLength, normalCursor);
}

void restoreAtExit() {
    restoreTerminal();
}

} // namespace

void installSignalHandlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    // No SA_RESTART: a wait for a key or for data must wake up and look at the flags.
    handle(SIGTERM, onTermination, 0);
    handle(SIGHUP, onTermination, 0);
    handle(SIGINT, onTermination, 0);
    handle(SIGWINCH, onResize, 0);
    handle(SIGCONT, onContinue, 0);
    handle(SIGPIPE, SIG_IGN, 0);
    for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
        handle(fatal, onFatal, SA_RESETHAND | SA_NODEFER);
    }
    std::atexit(restoreAtExit);
}

int signalWakeDescriptor() {
    return wakePipe[0];
}

void clearSignalWakes() {
    char bytes[64];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

std::thread startThreadWithTerminalSignalsBlocked(std::function<void()> run) {
    // A thread takes the mask of the thread that starts it.
    sigset_t signals;
    sigemptyset(&signals);
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGCONT}) {
        sigaddset(&signals, signalNumber);
    }
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    std::thread thread;
    try {
        thread = std::thread(std::move(run));
    } catch (const std::system_error&) {
        // Left empty: the caller tells its failure.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

TerminalSession::TerminalSession(int inputDescriptor, int outputDescriptor,
                                 const TerminalCapabilities& capabilities) {
    installSignalHandlers();
    if (saved.active.load()) {
        error_ = "the terminal is already in use by another session";
        return;
    }
    if (!::isatty(inputDescriptor)) {
        error_ = "standard input is not a terminal";
        return;
    }
    // Redirected, the screen would go into a file unseen while the program waits for keys.
    if (!::isatty(outputDescriptor)) {
        error_ = "standard output is not a terminal";
        return;
    }
    if (!capabilities.fullScreen) {
        error_ = "the terminal (TERM=dumb) cannot place the cursor; a full-screen terminal is "
                 "needed";
        return;
    }
    if (::tcgetattr(inputDescriptor, &saved.original) != 0) {
        error_ = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return;
    }
    saved.raw = saved.original;
    ::cfmakeraw(&saved.raw);
    saved.raw.c_cc[VMIN] = 1;
    saved.raw.c_cc[VTIME] = 0;
    if (::tcsetattr(inputDescriptor, TCSAFLUSH, &saved.raw) != 0) {
        error_ = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
        return;
    }
    saved.input = inputDescriptor;
    saved.output = outputDescriptor;
    AltModes altModes;
    if (capabilities.answersQueries) {
        answers_ = askTerminal(inputDescriptor, outputDescriptor, terminalQuestions, reader_);
        altModes = takeEscapePrefixedAlt(outputDescriptor, answers_);
        altForm_ = altFormOf(answers_);
        if (altForm_ == AltForm::eightBit) {
            // Asked again: a terminal that still has the modes reset did not take the request.
            altForm_ = altFormOf(
                askTerminal(inputDescriptor, outputDescriptor, altModeQuestions, reader_));
        }
        // Pasted text comes marked, so that nothing in it is taken for a key.
        writeToTerminal(outputDescriptor, "\x1b[?2004h", 8);
    }
    normalCursor_ = normalCursorFor(capabilities, answers_);
    setLeaveSequence(capabilities, altModes, capabilities.answersQueries, normalCursor_);
    saved.active.store(true);
    active_ = true;
    if (capabilities.alternateScreen) {
        writeToTerminal(outputDescriptor, "\x1b[?1049h", 8);
    }
}

TerminalSession::~TerminalSession() {
    if (active_) {
        restoreTerminal();
    }
}

void restoreTerminal() {
    bool expected = true;
    if (!saved.active.compare_exchange_strong(expected, false)) {
        return;
    }
    if (saved.cursorStyled.exchange(false)) {
        writeToTerminal(saved.output, saved.normalCursor, saved.normalCursorLength);
    }
    writeToTerminal(saved.output, saved.leave, saved.leaveLength);
    ::tcsetattr(saved.input, TCSAFLUSH, &saved.original);
}

void noteCursorStyled(bool styled) {
    saved.cursorStyled.store(styled);
}

bool terminationRequested() {
    return terminationFlag != 0;
}

void requestTermination() {
    terminationFlag = 1;
}

bool takeRedrawRequest() {
    if (redrawFlag == 0) {
        return false;
    }
    redrawFlag = 0;
    return true;
}
