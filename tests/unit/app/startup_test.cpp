/*
 * Checks how the program settles its state at start: where the settings file lies, and how stored
 * settings, command-line options and defaults combine into port, screen and colours.
 * initialiseState() resets the terminal and chooses the settings path; applySettingsAndOptions(),
 * called through start(), combines the record with the options and opens the port. Several table
 * tests call SetUp() and TearDown() themselves around a case, inside the calls the test framework
 * makes, so both must bear being run twice in a row. The temporary folder is a member and lasts
 * over all cases of a test.
 */
#include <cstdlib>
#include <initializer_list>

#include "app/settings_file.h"
#include "app/startup.h"
#include "platform/serial/serial_device_paths.h"
#include "serial/line_control.h"
#include "tests/unit/app/command_line.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"

namespace {

using namespace std::string_literals;

TEST(SettingsFileBeside, ReplacesAThreeCharacterExtensionOrAppendsOne) {
    struct Case {
        const char* executable;
        const char* settings;
    };
    // The last extension of the file name is the one replaced, so q.tar.bin becomes q.tar.PTR; a
    // name without one gets .PTR appended.
    const Case cases[] = {
        {"/opt/tools/QUIRNO.EXE", "/opt/tools/QUIRNO.PTR"},
        {"/usr/local/bin/quirno", "/usr/local/bin/quirno.PTR"},
        {"build/app/quirno", "build/app/quirno.PTR"},
        {"/opt/v1.2/quirno", "/opt/v1.2/quirno.PTR"}, // a dot in the folder is no extension
        {"quirno", "quirno.PTR"},
        {"/opt/q.tar.bin", "/opt/q.tar.PTR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(std::string(settingsFileBeside(c.executable).text()), c.settings);
    }
}

class StartupTest : public TerminalTest {
protected:
    // Closes the port so that the start under test opens it itself, and names a settings file that
    // does not exist until a test writes it.
    void SetUp() override {
        TerminalTest::SetUp();
        terminal.port.close();
        settingsPath = folder_.file("quirno.PTR").c_str();
    }
    // Port paths, line control and program options outlive a test, so they are put back here.
    // Otherwise the --baud-rates option of one case would decide which saved rates the next one
    // accepts.
    void TearDown() override {
        clearPortPathOptions();
        setLineControl({});
        setProgramOptions({});
        TerminalTest::TearDown();
    }

    void start(std::vector<std::string> words) { applySettingsAndOptions(optionsOf(words)); }
    // Stores an encoded record without going through saveSettings(), so a test can choose values
    // that the running terminal does not hold.
    void writeSettings(const SettingsRecord& record) {
        const auto bytes = record.encode();
        folder_.write("quirno.PTR", std::string(bytes.begin(), bytes.end()));
    }

    TemporaryFolder folder_;
};

TEST_F(StartupTest, InitialiseStateKeepsTheSettingsBesideAWritableExecutable) {
    // These values differ from those of a fresh start, so the checks below fail for a field that
    // initialiseState() leaves alone.
    terminal.exitRequested = 1;
    terminal.hexMode = 1;
    terminal.typedLine = "abc";
    terminal.commandHistory[3] = "old";
    terminal.historyHead = 4;
    terminal.settingsLoaded = 1;
    // Moves the time on, so that a lastReceiveMs left at an earlier value is told apart from the
    // current time.
    clock_.advance(500);
    initialiseState(folder_.file("quirno").c_str());
    EXPECT_EQ(std::string(settingsPath.text()), folder_.file("quirno.PTR"));
    EXPECT_EQ(std::string(terminal.programDirectory.text()), folder_.path() + "/");
    EXPECT_EQ(terminal.exitRequested, 0);
    EXPECT_EQ(terminal.hexMode, 0);
    EXPECT_TRUE(terminal.typedLine == "");
    EXPECT_TRUE(terminal.commandHistory[3] == "");
    EXPECT_EQ(terminal.historyHead, 0);
    EXPECT_EQ(terminal.settingsLoaded, 0);
    EXPECT_EQ(terminal.lastReceiveMs, serial_.clock().milliseconds());
    EXPECT_EQ(startCursorShape, console().cursorShape());
}

TEST_F(StartupTest, InitialiseStateFallsBackToTheUserConfigurationFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied, because setenv() may invalidate what getenv() returned. The pointer is used later
    // just to tell an unset variable from an empty one, since an unset one has to be removed again
    // and not set to an empty text.
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_HOME", folder_.file("config").c_str(), 1);
    // The folder of this executable does not exist, so the settings cannot lie beside it. The
    // folder config/quirno is not there either and must be created by the call.
    initialiseState("/nonexistent-quirno-folder/bin/quirno");
    if (saved != nullptr) {
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(std::string(settingsPath.text()), folder_.file("config/quirno/quirno.PTR"));
    EXPECT_EQ(std::string(terminal.programDirectory.text()), folder_.file("config/quirno/"));
    EXPECT_TRUE(std::filesystem::is_directory(folder_.file("config/quirno")));
}

TEST_F(StartupTest, WithoutASettingsFileTheDefaultsApply) {
    start({});
    EXPECT_EQ(terminal.settingsLoaded, 0);
    EXPECT_EQ(describe(terminal.port.settings()), "COM1 9600,N,8,1 open");
    EXPECT_EQ(describe(savedPortSettings), "COM1 9600,N,8,1 open");
    EXPECT_EQ(screenRows, 25);
    EXPECT_EQ(colourMode, 1);
    EXPECT_EQ(colourScheme.asciiText, 10);
    EXPECT_EQ(screenInfo.currentMode, 3);
    EXPECT_EQ(portCount, 12);
}

TEST_F(StartupTest, TheCom5ProbeRunsFirstAndSetsThePortCount) {
    serial_.removeDevice(4);
    // The list may already hold opens made by the fixture, so the two of this start are counted
    // from here.
    const size_t before = serial_.opens().size();
    start({});
    ASSERT_EQ(serial_.opens().size(), before + 2);
    // Index 4 is COM5 and index 0 is COM1. With the device of COM5 gone the port count is 4,
    // against 12 in the test of the defaults.
    EXPECT_EQ(serial_.opens()[before].port, 4);
    EXPECT_EQ(serial_.opens()[before + 1].port, 0);
    EXPECT_EQ(portCount, 4);
    EXPECT_EQ(describe(terminal.port.settings()), "COM1 9600,N,8,1 open")
        << "the next open closes the probe";
}

TEST_F(StartupTest, OptionsOverrideTheSettingsInCommandLineOrder) {
    struct Case {
        const char* name;
        int storedMode; // 0: no settings file
        std::vector<const char*> options;
        bool colourDisplay;
        int rows;
        int colour;
    };
    // Order matters between /M and a row option: /25 also selects colour, so /M then /25 ends in
    // colour, while /25 then /M does not. /M changes the colours and leaves the rows, as the
    // stored mode 64 with its 50 rows shows. A display without colours stays monochrome even with
    // /25.
    const Case cases[] = {
        {"nothing", 0, {}, true, 25, 1},
        {"/50", 0, {"/50"}, true, 50, 1},
        {"/43 is the same mode", 0, {"/43"}, true, 50, 1},
        {"/50 then /25", 0, {"/50", "/25"}, true, 25, 1},
        {"/25 then /M", 0, {"/25", "/M"}, true, 25, 0},
        {"/M then /25", 0, {"/M", "/25"}, true, 25, 1},
        {"lower case /m", 0, {"/m"}, true, 25, 0},
        {"/M keeps a stored 50-row mode", 64, {"/M"}, true, 50, 0},
        {"stored mode 7 with /25 on a colour screen", 7, {"/25"}, true, 25, 1},
        {"stored mode 64 without options", 64, {}, true, 50, 1},
        {"an unknown stored mode keeps 80x25", 19, {}, true, 25, 1},
        {"a screen without colours is monochrome", 0, {"/25"}, false, 25, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        MemoryDisplay screen(c.colourDisplay);
        // Installed after SetUp() and before the start, which has to find out whether the display
        // has colours. TearDown() is called while screen still exists.
        doubles_.install(screen);
        if (c.storedMode != 0) {
            SettingsRecord record;
            record.screen.currentMode = static_cast<uint8_t>(c.storedMode);
            writeSettings(record);
        }
        start({c.options.begin(), c.options.end()});
        EXPECT_EQ(screenRows, c.rows);
        EXPECT_EQ(colourMode, c.colour);
        EXPECT_EQ(colourScheme.asciiText, c.colour != 0 ? 10 : 15);
        EXPECT_EQ(colourScheme.statusBack, c.colour != 0 ? 3 : 15);
        EXPECT_EQ(terminal.exitRequested, 0);
        TearDown();
    }
}

TEST_F(StartupTest, CommandOptionsQueueTheirTextAfterTheFirstSlash) {
    // What follows the first slash is queued with a carriage return after it: x/$P a/b gives $P
    // a/b, without the x and with the second slash kept.
    start({"/$D5", "/$B", "x/$P a/b"});
    EXPECT_EQ(std::string(terminal.commandText.text()), "$D5\r$B\r$P a/b\r");
    EXPECT_EQ(terminal.scriptActive, 0);
    EXPECT_EQ(terminal.exitRequested, 0);
}

TEST_F(StartupTest, ScriptArgumentsTakeTheDefaultExtensionOnlyWithoutADot) {
    struct Case {
        std::string argument;
        std::string fileOnDisk;
        std::string opened;
    };
    std::filesystem::create_directory(folder_.file("v1.2"));
    // A dot anywhere in the argument stops the extension, even one in a folder name, so v1.2/TEST
    // is opened as it stands. The path of the temporary folder must therefore hold no dot, or the
    // first case would not get its .SCR. In the last case the file on disk is lower.scr, yet it is
    // opened, and scriptFileName keeps LOWER.SCR.
    const Case cases[] = {
        {folder_.file("TEST"), "TEST.SCR", folder_.file("TEST.SCR")},
        {folder_.file("TEST.TXT"), "TEST.TXT", folder_.file("TEST.TXT")},
        {folder_.file("v1.2/TEST"), "v1.2/TEST", folder_.file("v1.2/TEST")},
        {folder_.file("LOWER"), "lower.scr", folder_.file("LOWER.SCR")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        SetUp();
        folder_.write(c.fileOnDisk, "line\n");
        start({c.argument.c_str()});
        EXPECT_EQ(terminal.scriptActive, 1);
        EXPECT_EQ(std::string(terminal.scriptFileName.text()), c.opened);
        EXPECT_TRUE(terminal.scriptInput.isOpen());
        EXPECT_EQ(terminal.showUsageAtExit, 0);
        EXPECT_EQ(terminal.exitRequested, 0);
        TearDown();
    }
}

TEST_F(StartupTest, AnArgumentThatNamesNoOpenableScriptEndsInTheUsageText) {
    folder_.write("ONE.SCR", "a\n");
    folder_.write("TWO.SCR", "b\n");
    // Kept in named strings, because the cases below hold bare pointers into them.
    const std::string one = folder_.file("ONE");
    const std::string two = folder_.file("TWO");
    const std::string missing = folder_.file("MISSING");
    const std::vector<std::vector<const char*>> cases = {
        {missing.c_str()}, {"/?"}, {one.c_str(), two.c_str()}, {""}};
    for (const auto& options : cases) {
        SCOPED_TRACE(options.size() == 2 ? "two scripts" : options[0]);
        SetUp();
        start({options.begin(), options.end()});
        EXPECT_EQ(terminal.showUsageAtExit, 1);
        EXPECT_EQ(terminal.exitRequested, 1);
        EXPECT_EQ(screenRows, 25) << "start-up still settles the screen";
        TearDown();
    }
}

TEST_F(StartupTest, APortPathOptionMapsThePortBeforeItIsOpened) {
    // COM2 has index 1. With no settings file the start opens COM1, so the mapped path needs no
    // device behind it.
    start({"/com2=/tmp/quirno-sim-link", "/M"});
    EXPECT_EQ(serialDevicePath(1), "/tmp/quirno-sim-link");
    EXPECT_EQ(terminal.showUsageAtExit, 0) << "it is not a script name";
    EXPECT_EQ(colourMode, 0) << "the options after it still apply";
}

TEST_F(StartupTest, LineOptionsAreNoScriptNames) {
    start(
        {"--flow=rtscts", "--dtr=off", "--rts=on", "--baud-rates=9600,921600", "--alt=8bit", "/M"});
    EXPECT_EQ(terminal.showUsageAtExit, 0);
    EXPECT_EQ(terminal.scriptActive, 0);
    EXPECT_EQ(colourMode, 0) << "the options after them still apply";
    EXPECT_EQ(lineControl().flow, SerialFlow::rtsCts) << "and they are in force";
    EXPECT_EQ(programOptions().line.baudRates, (std::vector<int32_t>{9600, 921600}));
}

TEST_F(StartupTest, TheSavedPortIsReopenedAndItsPendingInputDiscarded) {
    SettingsRecord record;
    record.port.port = 1;
    record.port.baud = 19200;
    record.port.parity = 'E';
    record.port.dataBits = 7;
    record.port.stopBits = 1;
    // Stored as closed, yet the start opens the port: the flag in the record does not keep it
    // shut.
    record.port.open = 0;
    writeSettings(record);
    // Waits on COM2 before the start and must be gone once the port is open, so that old input is
    // not taken for new data.
    serial_.receive(1, "noise from before");
    start({});
    EXPECT_EQ(terminal.settingsLoaded, 1);
    EXPECT_EQ(describe(terminal.port.settings()), "COM2 19200,E,7,1 open");
    EXPECT_EQ(serial_.waiting(1), 0u);
    EXPECT_EQ(describe(savedPortSettings), "COM2 19200,E,7,1 open");
}

TEST_F(StartupTest, ShortOrOddSettingsFilesStartWithTheDefaultsForWhatIsMissing) {
    // Differs from the defaults in port, rate, rows and colours, so the results show how much of a
    // file was used.
    SettingsRecord com2;
    com2.port.port = 1;
    com2.port.baud = 2400;
    com2.screen.currentMode = 64;
    com2.colourMode = 0;
    const auto full = com2.encode();
    const std::string bytes(full.begin(), full.end());
    struct Case {
        const char* name;
        std::string file;
        bool used; // false: a damaged record, the start as without the file
        int16_t port;
        int32_t baud;
        int rows;
        int colour;
    };
    // A file that ends early counts as far as it goes: the first 13 bytes hold the port part, so
    // COM2 at 2400 applies with default rows and colours. A byte 26 ends the reading in the same
    // way. A port outside 0 to 11 or an unknown rate, such as 2581 in hexadecimal, which is 9601,
    // drops the whole record, even its valid 50 rows.
    const Case cases[] = {
        {"empty", "", true, 0, 9600, 25, 1},
        {"only the port record", bytes.substr(0, 13), true, 1, 2400, 25, 1},
        {"cut by a byte 26 after the baud rate", bytes.substr(0, 6) + "\x1A" + bytes.substr(7),
         true, 1, 2400, 25, 1},
        {"the whole record", bytes, true, 1, 2400, 50, 0},
        {"longer than the record", bytes + "trailing", true, 1, 2400, 50, 0},
        {"port index 12", "\x0C\0"s + bytes.substr(2), false, 0, 9600, 25, 1},
        {"port index -1", "\xFF\xFF"s + bytes.substr(2), false, 0, 9600, 25, 1},
        {"a rate of no table", bytes.substr(0, 2) + "\x81\x25\0\0"s + bytes.substr(6), false, 0,
         9600, 25, 1},
        {"garbage line settings",
         "\x01\0\xFF\xFF\xFF\x7F"
         "X\x63\0\x09\0"s,
         false, 0, 9600, 25, 1},
        {"26 random bytes",
         "\xEF\x85\x3A\xF7\xD4\x1C\x9B\x02\x66\xE1\x5D\x30\xA8"
         "\x47\xC9\x13\x7E\xB2\x08\xF5\x61\x2D\x94\xCB\x39\x70"s,
         false, 0, 9600, 25, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Written anew for a case, since the file of the case before is still in the folder.
        folder_.write("quirno.PTR", c.file);
        start({});
        // Even an empty file counts as loaded. A damaged record does not, and it leaves a message
        // in annotationText.
        EXPECT_EQ(terminal.settingsLoaded, c.used ? 1 : 0);
        const PortSettings port = terminal.port.settings();
        EXPECT_TRUE(port.port == c.port) << describe(port);
        EXPECT_TRUE(port.baud == c.baud) << describe(port);
        EXPECT_TRUE(port.open == 1) << describe(port);
        EXPECT_EQ(screenRows, c.rows);
        EXPECT_EQ(colourMode, c.colour);
        EXPECT_EQ(terminal.exitRequested, 0);
        EXPECT_EQ(std::string(terminal.annotationText.text()),
                  c.used ? "" : "quirno.PTR holds an unknown port or rate: defaults used\r");
        TearDown();
    }
}

TEST_F(StartupTest, ARecordsRateIsKnownWhenStandardOrOfferedByTheRun) {
    struct Case {
        const char* name;
        std::vector<std::string> options; // --baud-rates; none for the standard rates
        int32_t saved;
        bool used;
    };
    // The rates of the run add to the standard ones: 19200 passes although --baud-rates leaves it
    // out, while 921600 is in neither list.
    const Case cases[] = {
        {"a standard rate", {}, 115200, true},
        {"a rate above them", {}, 460800, false},
        {"a rate the run offers", {"--baud-rates=9600,460800"}, 460800, true},
        {"a standard rate the run does not offer", {"--baud-rates=230400,460800"}, 19200, true},
        {"a rate neither offers", {"--baud-rates=230400,460800"}, 921600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SettingsRecord record;
        // Index 2 differs from the default 0, so a dropped record shows in the port as well as in
        // the rate.
        record.port.port = 2;
        record.port.baud = c.saved;
        writeSettings(record);
        // The record has to be judged with the run's own rates already known, or 460800 would be
        // refused in the third case.
        start(c.options);
        const PortSettings port = terminal.port.settings();
        EXPECT_TRUE(port.port == (c.used ? 2 : 0)) << describe(port);
        EXPECT_TRUE(port.baud == (c.used ? c.saved : 9600)) << describe(port);
        EXPECT_EQ(terminal.annotationText.length() == 0, c.used);
        TearDown();
    }
}

} // namespace
