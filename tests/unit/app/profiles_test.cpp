/*
 * Checks profiles from the text of the file to the options they lead to. The first tests give text
 * straight to parseProfiles() and compare the profiles, settings and line numbers, or the first
 * error. The others write a profiles file into a temporary folder, read a command line against it,
 * and look at the merged options or at the answer printed for a mistake. Together they fix the
 * precedence: a named profile replaces the default one, and the command line overrides both.
 */
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/gnu_options.h"
#include "app/profiles_file.h"
#include "tests/unit/app/command_line.h"
#include "tests/unit/app/temporary_folder.h"

namespace {

// The parser only splits lines into names and values. It does not judge them, so made-up values
// pass here; the options are checked when a command line is read.
TEST(ProfilesFile, GoodTextsGiveTheirProfilesAndSettings) {
    struct Case {
        const char* name;
        const char* text;
        // Each profile as "name: setting, setting" with a setting as "line key[=value]".
        std::vector<std::string> profiles;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"comments and blank lines only", "# nothing yet\n\n   \t\n  # indented\n", {}},
        {"one profile",
         "[meter]\nflow = rtscts\nline-mode\nbaud-rates=9600,115200\n",
         {"meter: 2 flow=rtscts, 3 line-mode, 4 baud-rates=9600,115200"}},
        {"blanks around names and values, CR LF, no last newline",
         "  [ psu ]  \r\n\t port =  COM2=tcp:lab:4001 \r\nlog = run %Y.log",
         {"psu: 2 port=COM2=tcp:lab:4001, 3 log=run %Y.log"}},
        {"an empty value is a value", "[a]\nflow =\n", {"a: 2 flow="}},
        {"only the first '=' divides", "[a]\nport = COM5=/dev/x=y\n", {"a: 2 port=COM5=/dev/x=y"}},
        {"a '#' inside a value is kept", "[a]\nlog = a#b.log\n", {"a: 2 log=a#b.log"}},
        {"several profiles, one empty",
         "[default]\ndtr = off\n[empty]\n# later\n[x.y_z-1]\nrts=on\n",
         {"default: 2 dtr=off", "empty:", "x.y_z-1: 6 rts=on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProfilesText text = parseProfiles(c.text);
        EXPECT_EQ(text.errorLine, 0);
        EXPECT_EQ(text.error, "");
        std::vector<std::string> profiles;
        for (const Profile& profile : text.profiles) {
            std::string described = profile.name + ":";
            for (const ProfileLine& line : profile.settings) {
                // The first setting is recognised by its address, so the loop must run over
                // references; a copy would never match and each setting would get a comma.
                described += (&line == &profile.settings.front() ? " " : ", ") +
                             std::to_string(line.line) + " " + line.name +
                             (line.hasValue ? "=" + line.value : "");
            }
            profiles.push_back(described);
        }
        EXPECT_EQ(profiles, c.profiles);
    }
}

TEST(ProfilesFile, TheFirstBadLineIsToldWithItsNumber) {
    struct Case {
        // A std::string, since one of the texts holds a NUL byte that a C string would end at.
        std::string text;
        int line;
        const char* error;
    };
    const Case cases[] = {
        {"flow = rtscts\n[a]\n", 1, "'flow' stands before the first [profile] line"},
        {"[a]\n[a b]\n", 2, "'a b' is no profile name: use letters, digits, '.', '_' and '-'"},
        {"[a]\n[]\n", 2, "'' is no profile name: use letters, digits, '.', '_' and '-'"},
        {"[a/b]\n", 1, "'a/b' is no profile name: use letters, digits, '.', '_' and '-'"},
        {"[a\n", 1, "a profile's line is \"[name]\" and nothing more"},
        {"[a] # meter\n", 1, "a profile's line is \"[name]\" and nothing more"},
        {"[a]\n= rtscts\n", 2, "an option's name is missing before '='"},
        {"[a]\nflow\x01=none\n", 2, "a control character in the line"},
        {std::string("[a]\nflow=no\0ne\n", 15), 2, "a control character in the line"},
        {"[a]\n\n[b]\n[a]\n", 4, "profile 'a' was begun already at line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProfilesText text = parseProfiles(c.text);
        EXPECT_EQ(text.errorLine, c.line);
        EXPECT_EQ(text.error, c.error);
    }
}

// A profiles file where the program looks for it, $XDG_CONFIG_HOME/quirno/profiles.
class ProfilesTest : public ::testing::Test {
protected:
    // The folder must be there before a test writes the file into it.
    void SetUp() override { std::filesystem::create_directories(folder_.file("quirno")); }

    void writeProfiles(const std::string& text) { folder_.write("quirno/profiles", text); }
    std::string profilesPath() const { return folder_.file("quirno/profiles"); }

    // Hands the temporary folder over with the words, so that the reader looks for the profiles
    // there and not in the home of whoever runs the tests.
    OptionsReading read(std::vector<std::string> words) {
        return readCommandLine(std::move(words), folder_.path().c_str());
    }
    // For command lines that must succeed: an error fails the test with its text, though the
    // options are still returned. A test that expects an error calls read() instead.
    ProgramOptions options(std::vector<std::string> words) {
        OptionsReading reading = read(std::move(words));
        EXPECT_EQ(reading.error, "");
        // Moved explicitly, because a member of a local object would otherwise be copied on
        // return.
        return std::move(reading.options);
    }

    TemporaryFolder folder_;
};

// Shared by the precedence and listing tests. The default profile sets rates that meter and psu
// lack, so any mixing of profiles would show; psu names two ports to show that a repeated option
// adds up.
constexpr char labProfiles[] = "# the lab bench\n"
                               "[default]\n"
                               "baud-rates = 9600,19200\n"
                               "\n"
                               "[meter]\n"
                               "port = COM5=/dev/serial/by-id/usb-Maker_Meter_42-if00-port0\n"
                               "flow = rtscts\n"
                               "dtr = off\n"
                               "timestamps = iso\n"
                               "[psu]\n"
                               "port = COM2=tcp:lab-server:4001\n"
                               "port = COM3=rfc2217:lab-server:7001\n";

TEST_F(ProfilesTest, TheNamedProfileOrElseTheDefaultOneApplies) {
    writeProfiles(labProfiles);
    struct Case {
        const char* name;
        std::vector<std::string> words;
        const char* applied;
        SerialFlow flow;
        std::vector<int32_t> rates;
        // Ports count from zero here, so COM5 in the file becomes 4.
        std::vector<PortPath> portPaths;
        StampFormat stamps = StampFormat::time;
    };
    // A single value such as the flow is replaced by the command line, while port paths pile up:
    // the profile's COM5 comes first and the command line's COM5 after it. Flow and rates are
    // given before --profile in that case, so a reader that applied the profile on reaching its
    // option would let rtscts win over xonxoff.
    const Case cases[] = {
        {"no profile named", {"/M"}, "default", SerialFlow::none, {9600, 19200}, {}},
        {"a profile named: the default one does not add to it",
         {"--profile=meter"},
         "meter",
         SerialFlow::rtsCts,
         {},
         {{4, "/dev/serial/by-id/usb-Maker_Meter_42-if00-port0"}},
         StampFormat::iso},
        {"the command line overrides it, wherever it stands",
         {"--flow=xonxoff", "--profile=meter", "/COM5=/dev/ttyUSB3", "--baud-rates=300"},
         "meter",
         SerialFlow::xonXoff,
         {300},
         {{4, "/dev/serial/by-id/usb-Maker_Meter_42-if00-port0"}, {4, "/dev/ttyUSB3"}},
         StampFormat::iso},
        {"an option's value left out is its default, not the profile's",
         {"--profile=meter", "--timestamps"},
         "meter",
         SerialFlow::rtsCts,
         {},
         {{4, "/dev/serial/by-id/usb-Maker_Meter_42-if00-port0"}}},
        {"the last --profile wins",
         {"--profile=meter", "--profile=psu"},
         "psu",
         SerialFlow::none,
         {},
         {{1, "tcp:lab-server:4001"}, {2, "rfc2217:lab-server:7001"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramOptions o = options(c.words);
        EXPECT_EQ(o.appliedProfile, c.applied);
        EXPECT_EQ(o.line.flow, c.flow);
        EXPECT_EQ(o.line.baudRates, c.rates);
        EXPECT_EQ(o.portPaths, c.portPaths);
        EXPECT_EQ(o.received.stampFormat, c.stamps);
        EXPECT_EQ(o.profilesFile, profilesPath());
    }
    // The profile says dtr = off, so true can only come from the command line.
    const ProgramOptions meter = options({"--profile=meter", "--dtr=on"});
    EXPECT_TRUE(meter.line.dtr) << "the command line's --dtr overrides the profile's";
    // A profile's settings must not turn up among the start arguments, which hold words such as /M
    // from the command line itself.
    EXPECT_EQ(options({"--profile=meter"}).startArguments, std::vector<std::string>{});
}

TEST_F(ProfilesTest, OptionsWithoutAValueOrWithAnOptionalOneStandAlone) {
    writeProfiles("[logger]\ntimestamps\nlog-timestamps\n[iso]\ntimestamps = iso\n"
                  "[bad]\nlog-timestamps = yes\n");
    // The logger profile itself is sound, yet the run fails: the whole file is checked, not just
    // the profile that was named.
    std::string error = read({"--profile=logger"}).error;
    EXPECT_EQ(error, profilesPath() + ":7: 'log-timestamps' takes no value\n");
    writeProfiles("[logger]\ntimestamps\nlog-timestamps\n[iso]\ntimestamps = iso\n");
    // A bare timestamps turns the stamps on and leaves the format at time; only a value, as in the
    // iso profile, changes it.
    const ReceivedDataOptions logger = options({"--profile=logger"}).received;
    EXPECT_EQ(logger.screenStamps, 1);
    EXPECT_EQ(logger.logStamps, 1);
    EXPECT_EQ(logger.stampFormat, StampFormat::time);
    EXPECT_EQ(options({"--profile=iso"}).received.stampFormat, StampFormat::iso);
}

TEST_F(ProfilesTest, WithoutAFileOrADefaultProfileNothingChanges) {
    // No file has been written yet. That is no error as long as nobody asks for a profile.
    const ProgramOptions none = options({"/M", "--flow=rtscts"});
    EXPECT_EQ(none.appliedProfile, "");
    EXPECT_TRUE(none.profiles.empty());
    EXPECT_EQ(none.line.flow, SerialFlow::rtsCts);
    writeProfiles("[meter]\nflow = xonxoff\n");
    // The file now exists but has no default profile, so meter's xonxoff must not leak into a run
    // that did not name it.
    const ProgramOptions noDefault = options({"/M"});
    EXPECT_EQ(noDefault.appliedProfile, "");
    EXPECT_EQ(noDefault.line.flow, SerialFlow::none);
    EXPECT_EQ(noDefault.startArguments, std::vector<std::string>{"/M"});
}

TEST_F(ProfilesTest, AnotherFileIsReadInstead) {
    // The usual file holds a different flow, so rtscts below proves that the other file took its
    // place and was not merged with it.
    writeProfiles("[default]\nflow = xonxoff\n");
    folder_.write("bench.ini", "[default]\nflow = rtscts\n[scope]\nrts = off\n");
    const ProgramOptions other = options({"--profiles-file=" + folder_.file("bench.ini")});
    EXPECT_EQ(other.line.flow, SerialFlow::rtsCts);
    EXPECT_EQ(other.profilesFile, folder_.file("bench.ini"));
    EXPECT_FALSE(
        options({"--profiles-file=" + folder_.file("bench.ini"), "--profile=scope"}).line.rts);
}

// Each mistake must give status 2, the exact message on the error stream and nothing on the output
// stream.
TEST_F(ProfilesTest, MistakesStopTheRunWithTheFileAndLine) {
    const std::string file = profilesPath();
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> words;
        std::string error;
    };
    // A fault in the file starts with its path and line. An unknown profile belongs to no line, so
    // it starts with the program's name and lists the profiles that exist. Many cases name no
    // profile at all: the file's faults stop the run even when none of its settings would be used.
    const Case cases[] = {
        {"a bad value",
         "[meter]\n\nflow = hardware\n",
         {"--profile=meter"},
         file + ":3: invalid argument 'hardware' for '--flow'\n"
                "Valid arguments are: 'none' 'rtscts' 'xonxoff'\n"},
        {"a bad line of a profile not used",
         "[default]\n[other]\nbaud-rates = 9600,4800\n",
         {},
         file + ":3: the rates of '--baud-rates' must rise: 4800 follows 9600\n"},
        {"an unknown option", "[a]\nspeed = 9600\n", {}, file + ":2: unknown option 'speed'\n"},
        {"with its hyphens",
         "[a]\n--flow = none\n",
         {},
         file + ":2: '--flow': write the option without its hyphens\n"},
        {"an answer",
         "[a]\nhelp\n",
         {},
         file + ":2: 'help' belongs to the command line, not to a profile\n"},
        {"a profile in a profile",
         "[a]\nprofile = b\n[b]\n",
         {},
         file + ":2: 'profile' belongs to the command line, not to a profile\n"},
        {"a value missing", "[a]\nflow\n", {}, file + ":2: 'flow' needs a value: flow = VALUE\n"},
        {"a port that does not parse",
         "[a]\nport = /dev/ttyUSB0\n",
         {},
         file + ":2: invalid argument '/dev/ttyUSB0' for '--port': write COMn=PATH, n from 1 to "
                "12\n"},
        {"a layout fault",
         "[a]\n[a]\n",
         {},
         file + ":2: profile 'a' was begun already at line 1\n"},
        {"an unknown profile",
         "[meter]\n[psu]\n",
         {"--profile=scope"},
         "quirno: no profile 'scope' in " + file + "; its profiles: meter psu\n"},
        {"a profile of an empty file",
         "# nothing\n",
         {"--profile=scope"},
         "quirno: no profile 'scope' in " + file + "; it has none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the file, so line numbers count within that case's text alone.
        writeProfiles(c.text);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(answerGnuOption(read(c.words), out, err), 2);
        EXPECT_EQ(err.str(), c.error);
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(ProfilesTest, AFileAskedForMustBeThere) {
    // A file counts as asked for when either --profiles-file or --profile is given; the second
    // needs the usual file to exist.
    const std::string missing = folder_.file("missing.ini");
    EXPECT_EQ(read({"--profiles-file=" + missing}).error,
              "quirno: " + missing + ": no such file\n");
    EXPECT_EQ(read({"--profile=meter"}).error, "quirno: " + profilesPath() + ": no such file\n");
    EXPECT_EQ(read({"--profiles-file=/dev/null"}).error, "quirno: /dev/null: not a regular file\n")
        << "a device is never read from";
    EXPECT_EQ(read({"--profiles-file="}).error, "quirno: '--profiles-file' needs a file's name\n"
                                                "Try 'quirno --help' for more information.\n");
    {
        // With both variables gone there is no place to look. This block calls
        // readProgramOptions() directly, since read() would supply the temporary folder. The
        // variables come back when the block ends.
        const ScopedVariable home("HOME", nullptr);
        const ScopedVariable configHome("XDG_CONFIG_HOME", nullptr);
        const CommandLine line({"--profile=meter"});
        EXPECT_EQ(readProgramOptions(line.count(), line.arguments()).error,
                  "quirno: no profiles file: neither XDG_CONFIG_HOME nor HOME is set\n");
        // The same surroundings without --profile give no error, so the program still starts where
        // no home is set.
        const CommandLine plain({"/M"});
        EXPECT_EQ(readProgramOptions(plain.count(), plain.arguments()).error, "");
    }
    // The file is now there but has a bad value, which would stop a usual run. The profile "none"
    // does not exist in it either, so both calls below pass only if the file is left alone.
    writeProfiles("[a]\nflow = bad\n");
    EXPECT_EQ(read({"--help"}).error, "") << "--help and --version read no profiles";
    EXPECT_EQ(read({"--version", "--profile=none"}).error, "");
}

TEST_F(ProfilesTest, ProfilesListsTheNamesWithTheirPorts) {
    writeProfiles(labProfiles);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(answerGnuOption(read({"--profiles"}), out, err), 0);
    // Profiles come in the order of the file. One without a port is listed by its name alone, and
    // ports are written as COMn again, counted from 1, with a comma between several.
    EXPECT_EQ(out.str(), "default\n"
                         "meter  COM5=/dev/serial/by-id/usb-Maker_Meter_42-if00-port0\n"
                         "psu  COM2=tcp:lab-server:4001, COM3=rfc2217:lab-server:7001\n");
    EXPECT_EQ(err.str(), "");

    // Emptied so that the second listing is compared on its own.
    out.str("");
    writeProfiles("# none yet\n");
    // A file without profiles is still a good answer with status 0, unlike asking for a profile in
    // such a file, which gives 2.
    ASSERT_EQ(answerGnuOption(read({"--profiles"}), out, err), 0);
    EXPECT_EQ(out.str(), "No profiles in " + profilesPath() + "\n");
}

} // namespace
