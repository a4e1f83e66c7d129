/*
 * Takes a run from start-up through the main loop and shutdown to the text left on the real
 * terminal. The steps share the global terminal state: an exit requested during start-up skips the
 * status bar, line mode and log, and showUsageAtExit chooses between the usage text with status 1
 * and the closing message with status 0. The clock and the locale's character set are put in place
 * before start, so that start-up already works with them.
 */
#include "app/program.h"

#include <iostream>

#include "app/data_log.h"
#include "app/line_mode.h"
#include "app/main_loop.h"
#include "app/outgoing.h"
#include "app/received_data.h"
#include "app/startup.h"
#include "platform/terminal/console.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "ui/info_screens.h"
#include "ui/scrollback_view.h"
#include "ui/status_bar.h"
#include "ui/usage_text.h"

namespace {

// CP437 0x10, the right-pointing triangle, as the terminal shows it.
constexpr char closingMessage[] = "\u25BAQUIRNO terminated normally.\n";
constexpr char closingMessageIn7Bits[] = ">QUIRNO terminated normally.\n";
constexpr char logIncompleteMessage[] =
    "ERROR:  Log file write failed at exit, the log misses its last bytes.\n";

// The order counts: the state is initialised before settings and options are laid over it, and
// localEcho is taken from the outgoing settings only after that.
void start(const char* executablePath, const ProgramOptions& options, WallClock* wallClock) {
    initialiseState(executablePath);
    applySettingsAndOptions(options);
    startReceivedData(wallClock);
    terminal.localEcho = outgoingSettings().echo ? 1 : 0;
    startScrollback();
    if (terminal.exitRequested == 0) {
        drawStatusBar();
        startLineMode();
        startLogAtStartUp();
    }
    // Also when the program is about to end: a first start shows it before the usage text.
    if (terminal.settingsLoaded == 0) {
        showAboutScreen();
    }
}

// False when the log's last write failed.
bool shutDown() {
    TerminalState& state = terminal;
    // The result is held until the terminal has been released, since a message can be written to
    // out only then.
    const bool logWritten = closeLogAtExit();
    if (state.scriptInput.isOpen()) {
        state.scriptInput.close();
        state.scriptActive = 0;
    }
    state.port.close();
    Console& screen = console();
    // The mode goes back first, then the colours and the cursor shape found at the start.
    screen.setTextMode(originalScreen.currentMode);
    screen.textAttr(originalScreen.attribute);
    setCursorShape(startCursorShape);
    return logWritten;
}

} // namespace

int runProgram(const ProgramOptions& options, const ProgramEnvironment& environment) {
    std::ostream& out = environment.out != nullptr ? *environment.out : std::cout;
    if (environment.clock != nullptr) {
        terminal.clock = environment.clock;
    }
    screenModel.localeCharacters =
        environment.utf8Locale ? LocaleCharacters::utf8 : LocaleCharacters::latin1;
    start(environment.executablePath, options, environment.wallClock);
    runMainLoop();
    const bool logWritten = shutDown();

    if (terminal.showUsageAtExit != 0) {
        console().present(true);
        if (environment.releaseTerminal != nullptr) {
            environment.releaseTerminal();
        }
        printUsage(out);
        return 1;
    }
    // The window is set to the whole screen first, so that the clearing covers every row and not
    // just a smaller window left set by the run.
    console().window(1, 1, Console::columns, console().screenRows());
    console().clearWindow();
    console().present(true);
    if (environment.releaseTerminal != nullptr) {
        environment.releaseTerminal();
    }
    out << (environment.utf8Locale ? closingMessage : closingMessageIn7Bits);
    if (!logWritten) {
        out << logIncompleteMessage;
    }
    out << std::flush;
    return 0;
}
