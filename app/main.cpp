// The program entry: chooses the real terminal, keyboard, serial ports and clocks, then runs the
// terminal.
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

#include "app/gnu_options.h"
#include "app/key_commands.h"
#include "app/program.h"
#include "platform/files/program_location.h"
#include "platform/serial/posix_serial.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/standard_descriptors.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_session.h"
#include "platform/time/monotonic_time.h"
#include "platform/time/system_time.h"
#include "serial/error_reporter.h"

namespace {

// Chords are read out of 8-bit Alt forms only where the terminal is known to send them or the
// user said so.
KeyDecoder::EightBitForms eightBitFormsFor(AltOption alt, const TerminalSession& session) {
    using Forms = KeyDecoder::EightBitForms;
    // The user's choice wins outright; only the automatic setting falls through to what the
    // session found out about the terminal.
    switch (alt) {
    case AltOption::escape:
        return Forms::characters;
    case AltOption::eightBit:
        return Forms::chords;
    case AltOption::automatic:
        break;
    }
    switch (session.altForm()) {
    case TerminalSession::AltForm::escape:
        return Forms::characters;
    case TerminalSession::AltForm::eightBit:
        return Forms::chords;
    case TerminalSession::AltForm::unknown:
        break;
    }
    // Reached only with the automatic setting and a terminal whose Alt form is unknown.
    return Forms::chordsWithoutCharacter;
}

// Installed by main as outOfMemoryScreenReset. The text mode is set through the console first, and
// the terminal is handed back after that.
void resetScreenForOutOfMemory() {
    console().setTextMode(text_modes::colour80x25);
    restoreTerminal();
}

} // namespace

int main(int argc, char** argv) {
    reserveStandardDescriptors();
    const OptionsReading options = readProgramOptions(argc, argv);
    // An answered option ends the run here with its own status, before the signal handlers are
    // installed or a terminal session is begun.
    if (const std::optional<int> status = answerGnuOption(options, std::cout, std::cerr)) {
        return *status;
    }
    installSignalHandlers();
    // Either variable may be unset, and getenv then passes a null pointer on.
    TerminalCapabilities capabilities =
        capabilitiesFor(std::getenv("TERM"), std::getenv("COLORTERM"));
    // Whether text is UTF-8 is taken from the locale, not from TERM. It is set before the session,
    // the display and the key decoding are given the capabilities.
    capabilities.utf8 = localeUsesUtf8();
    TerminalSession session(STDIN_FILENO, STDOUT_FILENO, capabilities);
    if (!session.active()) {
        std::cerr << "quirno: " << session.error() << "\n";
        return 1;
    }
    TerminalDisplay display(STDOUT_FILENO, capabilities, systemMonotonicClock());
    display.setNormalCursor(session.normalCursor());
    KeyDecoder::Options decoding;
    decoding.shiftF1F2AsF11F12 = capabilities.shiftF1F2AsF11F12;
    decoding.utf8Input = capabilities.utf8;
    // Needs the session already active, since the automatic setting asks it for the terminal's Alt
    // form.
    decoding.eightBitForms = eightBitFormsFor(options.options.alt, session);
    decoding.chordActs = extendedKeyHasCommand;
    TerminalKeyboard keys(STDIN_FILENO, systemMonotonicClock(), decoding,
                          session.takeAnswerReader());
    // The display and the keys are locals of main that the rest of the program reaches through
    // these registrations, so they must stay in this scope until runProgram has returned.
    console().attach(display);
    installKeyboard(keys);
    installSerialService(posixSerialService());
    outOfMemoryScreenReset = resetScreenForOutOfMemory;

    std::string executable = runningExecutablePath();
    // Only a fallback: argv[0] is whatever the caller passed, and with argc 0 the path stays
    // empty.
    if (executable.empty() && argc > 0) {
        executable = argv[0];
    }
    Clock wallClock(localSystemTime());
    ProgramEnvironment environment;
    // Points into the string above, which must not be changed or destroyed while the program runs.
    // The same holds for the address of wallClock.
    environment.executablePath = executable.c_str();
    environment.releaseTerminal = restoreTerminal;
    environment.out = &std::cout;
    environment.utf8Locale = capabilities.utf8;
    environment.clock = &wallClock;
    environment.wallClock = &localWallClock();
    return runProgram(options.options, environment);
}
