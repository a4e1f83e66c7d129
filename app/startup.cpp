/*
 * Brings the terminal state, port, screen and colours to their starting values. initialiseState
 * must run first: it chooses the settingsPath that applySettingsAndOptions opens, and its clearing
 * would undo a script or exit request set by an argument. The second step then layers its sources,
 * settings record or defaults first and start arguments over them, and derives the row count and
 * colour scheme from the result.
 */
#include "app/startup.h"

#include <optional>
#include <string>
#include <strings.h>

#include "app/settings_file.h"
#include "platform/files/program_location.h"
#include "platform/files/text_file.h"
#include "platform/serial/serial_device_paths.h"
#include "platform/serial/serial_service.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"

namespace {

constexpr int16_t probePort = 4; // COM5: there only with a multiport adapter
constexpr int16_t defaultPort = 0;

// Keeps the final slash, so cutting the result's length off the path leaves the bare file name. A
// path without a slash gives an empty string.
std::string directoryOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An existing file beside the executable wins even where the directory is read-only. The path
// beside is also the fallback when there is no configuration directory.
std::string chooseSettingsPath(const char* executablePath) {
    const std::string beside = settingsFileBeside(executablePath).text();
    const std::string directory = directoryOf(beside);
    if (fileExists(beside) || directoryWritable(directory)) {
        return beside;
    }
    const std::string configDirectory = userConfigDirectory("quirno");
    if (configDirectory.empty()) {
        return beside;
    }
    return configDirectory + "/" + beside.substr(directory.size());
}

void clearStateForStart() {
    TerminalState& state = terminal;
    state.exitRequested = 0;
    state.hexMode = 0;
    state.loggingActive = 0;
    state.scriptActive = 0;
    state.pauseActive = 0;
    state.sendSemicolons = 0;
    state.pacingInterval = 0;
    state.waitCharacter = 0;
    state.lastReceivedChar = 0;
    state.logFill = 0;
    for (String& entry : state.commandHistory) {
        entry = "";
    }
    state.historyHead = 0;
    state.typedLine = "";
    state.showUsageAtExit = 0;
    state.settingsLoaded = 0;
    state.lastReceiveMs = serialService().clock().milliseconds();
}

// The annotation of a settings file whose record is not used, with the file's name.
std::string unusableSettingsNote() {
    const std::string path = settingsPath.text();
    return path.substr(directoryOf(path).size()) +
           " holds an unknown port or rate: defaults used\r";
}

bool isOption(const char* argument, const char* option) {
    return ::strcasecmp(argument, option) == 0;
}

// A name without a dot gets the extension: "LOGIN" opens "LOGIN.SCR". Failure to open ends the
// program with the usage text.
void openScriptArgument(const char* argument) {
    String name(argument);
    if (!name.contains('.')) {
        name += ".SCR";
    }
    // The script input is one stream: a second script argument cannot be opened.
    const bool opened =
        !terminal.scriptInput.isOpen() && terminal.scriptInput.open(name.text(), true);
    if (opened) {
        terminal.scriptActive = 1;
        terminal.scriptFileName = name;
    } else {
        terminal.showUsageAtExit = 1;
        terminal.exitRequested = 1;
    }
}

// Whatever matches no option is taken as a script name, so a mistyped switch ends in the usage
// text unless a file of that name opens.
void applyOption(const char* argument) {
    if (isOption(argument, "/50") || isOption(argument, "/43")) {
        console().setTextMode(text_modes::colour80x50);
    } else if (isOption(argument, "/25")) {
        console().setTextMode(text_modes::colour80x25);
        colourMode = 1;
    } else if (isOption(argument, "/M")) {
        colourMode = 0;
    } else if (String(argument).contains("/$")) {
        terminal.commandText += String(argument).after('/');
        terminal.commandText += '\r';
    } else {
        openScriptArgument(argument);
    }
}

} // namespace

// The dot is looked for in the name alone, so one in a directory does not count: "/x.y/c" gives
// "/x.y/c.PTR". "x.EXE" gives "x.PTR", but ".EXE", with nothing before its dot, gives ".EXE.PTR".
// A null path gives ".PTR".
String settingsFileBeside(const char* executablePath) {
    const std::string path = executablePath != nullptr ? executablePath : "";
    const std::string name = path.substr(directoryOf(path).size());
    if (name.size() > 4 && name[name.size() - 4] == '.') {
        return String((path.substr(0, path.size() - 3) + "PTR").c_str());
    }
    return String((path + ".PTR").c_str());
}

void initialiseState(const char* executablePath) {
    startCursorShape = getCursorShape(0);
    settingsPath = chooseSettingsPath(executablePath).c_str();
    terminal.programDirectory = directoryOf(settingsPath.text()).c_str();
    clearStateForStart();
}

void applySettingsAndOptions(const ProgramOptions& options) {
    // The ports' paths and line control must be in force before the first port is opened.
    setProgramOptions(options);
    for (const PortPath& mapping : options.portPaths) {
        mapPortPath(mapping.port, mapping.path);
    }
    setLineControl(options.line);
    receivedDataOptions = options.received;
    logOptions = options.log;
    highlightRules = options.highlights;
    setOutgoingSettings(options.outgoing);

    TextInputFile settingsFile;
    const bool settingsOpened = settingsFile.open(settingsPath.text());
    // Read before a text mode is set below, so that it holds the screen as it was found.
    originalScreen = console().readScreenInfo();
    colourMode = 1;

    TerminalPort& port = terminal.port;
    // A result of 0 means the port did not open. The same port object is opened again below on the
    // port to be used.
    if (port.open(probePort, 9600, 'N', 8, 1) == 0) {
        portCount = 4;
    }

    std::optional<SettingsRecord> record;
    if (settingsOpened) {
        record = readSettingsRecord(settingsFile);
        if (!record->holdsKnownPortAndRate()) {
            // Not used: the start goes on as without the file, and says so once.
            record.reset();
            terminal.annotationText += unusableSettingsNote().c_str();
        }
    }
    // A file that did not open and a rejected record both come here; only the second has left an
    // annotation.
    if (!record) {
        port.open(defaultPort, 9600, 'N', 8, 1);
        console().setTextMode(text_modes::colour80x25);
        colourMode = 1;
    } else {
        terminal.settingsLoaded = 1;
        port.open(record->port.port, record->port.baud, record->port.parity, record->port.dataBits,
                  record->port.stopBits);
        port.flushInput();
        screenInfo = record->screen;
        console().setTextMode(screenInfo.currentMode);
        colourMode = record->colourMode;
    }
    savedPortSettings = port.settings();

    // Later arguments override earlier ones and the record: "/M /25" leaves colourMode at 1, "/25
    // /M" at 0.
    for (const std::string& argument : options.startArguments) {
        applyOption(argument.c_str());
    }

    // Read again because an argument may have changed the text mode since the record was applied.
    // The colour scheme is filled last, once colourMode is final.
    screenInfo = console().readScreenInfo();
    if (screenInfo.currentMode == text_modes::monochrome80x25) {
        colourMode = 0;
    }
    screenRows = screenInfo.screenHeight;
    fillColourScheme(colourMode);
    settingsFile.close();
}
