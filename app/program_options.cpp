/*
 * Turns the command line and the profiles file into one ProgramOptions record, or into a complaint
 * that ends the run. splitCommandLine sorts the arguments, and both applySettings and
 * applyProfileLine check whether a value is due before handing it to the option's own parse
 * function. readProgramOptions applies the command line to a scratch record first, which also
 * tells it which file and profile to read; then the chosen profile goes into the real record and
 * the command line's settings after it. setProgramOptions keeps the finished record for
 * programOptions.
 */
#include "app/program_options.h"

#include <cstring>

#include "app/long_options.h"
#include "app/profiles_file.h"
#include "platform/files/config_file.h"
#include "platform/files/program_location.h"
#include "platform/serial/serial_device_paths.h"

namespace {

// Far more than any hand-written file; a bigger one is a mistake, not profiles.
constexpr std::size_t profilesFileLimit = 1 << 20;

// Built at the first call, so a caller that comes before setProgramOptions reads the defaults.
ProgramOptions& activeOptions() {
    static ProgramOptions options;
    return options;
}

// A setting of the command line: the option and its value (null when none was given).
struct GivenOption {
    // Both pointers are borrowed, the value from the argument strings themselves, so those must
    // outlive this record.
    const LongOption* option;
    const char* value;
};

// The command line as the options' table sees it, up to the argument that decides.
struct CommandLine {
    // At most one of answer and unrecognised is set, because splitCommandLine returns as soon as
    // it has set either.
    std::vector<GivenOption> settings;
    const LongOption* answer = nullptr;
    const char* unrecognised = nullptr;
    std::vector<std::string> startArguments;
};

// Sorts the arguments without judging the values of the options. What it has collected when it
// returns early is what stood before the deciding argument.
CommandLine splitCommandLine(int argumentCount, const char* const* arguments) {
    static const LongOption* const portOption = findLongOption("port");
    CommandLine line;
    for (int i = 1; i < argumentCount; ++i) {
        const char* argument = arguments[i];
        if (argument == nullptr) {
            continue;
        }
        int16_t port = 0;
        std::string path;
        if (std::strncmp(argument, "--", 2) == 0 && argument[2] != '\0') {
            // The first '=' ends the name: in "--port=COM1=/dev/ttyS0" it is at index 6, so the
            // name is the 4 characters "port" and the value is "COM1=/dev/ttyS0".
            const char* equals = std::strchr(argument, '=');
            const std::string_view name(
                argument + 2, equals != nullptr ? static_cast<size_t>(equals - argument - 2)
                                                : std::strlen(argument + 2));
            const LongOption* option = findLongOption(name);
            // An option that answers and ends the run takes no value, so "--help=x" counts as
            // unrecognised.
            if (option == nullptr || (option->action != OptionAction::start && equals != nullptr)) {
                line.unrecognised = argument;
                return line;
            }
            if (option->action != OptionAction::start) {
                line.answer = option;
                return line;
            }
            // "--log=" gives a pointer to an empty string and "--log" gives null; applySettings
            // relies on that difference to tell whether an argument was given.
            line.settings.push_back({option, equals != nullptr ? equals + 1 : nullptr});
        } else if (argument[0] == '/' && parsePortPath(argument + 1, port, path)) {
            // Kept as a --port setting without its slash, so "/COM1=/dev/pts/7" becomes
            // "COM1=/dev/pts/7". The port and path parsed here serve only as the test; the value
            // is parsed again when the settings are applied.
            line.settings.push_back({portOption, argument + 1});
        } else {
            line.startArguments.emplace_back(argument);
        }
    }
    return line;
}

// Stops at the first bad setting with the reason in complaint; options then still holds what the
// settings before it changed.
bool applySettings(const std::vector<GivenOption>& settings, ProgramOptions& options,
                   std::string& complaint) {
    for (const GivenOption& given : settings) {
        const std::string name = std::string("'--") + given.option->name + "'";
        if (given.option->value == OptionValue::required && given.value == nullptr) {
            complaint = "option " + name + " requires an argument";
            return false;
        }
        if (given.option->value == OptionValue::none && given.value != nullptr) {
            complaint = "option " + name + " doesn't allow an argument";
            return false;
        }
        if (!given.option->parse(given.value, options, complaint)) {
            return false;
        }
    }
    return true;
}

std::string commandLineError(const std::string& complaint) {
    return "quirno: " + complaint + "\nTry 'quirno --help' for more information.\n";
}

// One line of a profile taken into options; false, with the reason in complaint, for a bad one.
bool applyProfileLine(const ProfileLine& line, ProgramOptions& options, std::string& complaint) {
    const std::string& name = line.name;
    // front() needs a name that isn't empty, which readLine ensures by refusing a line without
    // one.
    if (name.front() == '-') {
        complaint = "'" + name + "': write the option without its hyphens";
        return false;
    }
    const LongOption* option = findLongOption(name);
    if (option == nullptr) {
        complaint = "unknown option '" + name + "'";
        return false;
    }
    if (option->place != OptionPlace::anywhere) {
        complaint = "'" + name + "' belongs to the command line, not to a profile";
        return false;
    }
    if (option->value == OptionValue::none && line.hasValue) {
        complaint = "'" + name + "' takes no value";
        return false;
    }
    if (option->value == OptionValue::required && !line.hasValue) {
        complaint = "'" + name + "' needs a value: " + name + " = VALUE";
        return false;
    }
    // The value can't contain a NUL, since readLine refuses control characters, so c_str() passes
    // all of it. The pointer is good only while the parsed file text lives, which ends with
    // readProfiles.
    return option->parse(line.hasValue ? line.value.c_str() : nullptr, options, complaint);
}

// Puts the file and the line's own number before the complaint, as in "profiles:7: ...", and
// leaves the profile's later lines unapplied.
bool applyProfile(const Profile& profile, const std::string& file, ProgramOptions& options,
                  std::string& error) {
    for (const ProfileLine& line : profile.settings) {
        std::string complaint;
        if (!applyProfileLine(line, options, complaint)) {
            error = file + ":" + std::to_string(line.line) + ": " + complaint + "\n";
            return false;
        }
    }
    return true;
}

std::string profileNames(const std::vector<Profile>& profiles) {
    if (profiles.empty()) {
        return "it has none";
    }
    std::string names = "its profiles:";
    for (const Profile& profile : profiles) {
        names += " " + profile.name;
    }
    return names;
}

// Reads the profiles file into options (the list of every profile, and the one chosen applied);
// false with the complaint in error when the run cannot go on.
bool readProfiles(const std::string& givenFile, const std::string& profileName,
                  ProgramOptions& options, std::string& error) {
    const std::string file = givenFile.empty() ? defaultProfilesFile() : givenFile;
    options.profilesFile = file;
    // Without a file or profile named on the command line, a missing file is no fault and the run
    // goes on without profiles. A file that exists but can't be read, or has a bad line, ends the
    // run either way.
    const bool asked = !givenFile.empty() || !profileName.empty();
    if (file.empty()) {
        if (asked) {
            error = "quirno: no profiles file: neither XDG_CONFIG_HOME nor HOME is set\n";
        }
        return !asked;
    }
    const ConfigFileText read = readConfigFile(file, profilesFileLimit);
    if (read.outcome == ConfigFileText::Outcome::missing) {
        if (asked) {
            error = "quirno: " + file + ": no such file\n";
        }
        return !asked;
    }
    if (read.outcome == ConfigFileText::Outcome::failed) {
        error = "quirno: " + file + ": " + read.reason + "\n";
        return false;
    }
    const ProfilesText text = parseProfiles(read.text);
    if (text.errorLine != 0) {
        error = file + ":" + std::to_string(text.errorLine) + ": " + text.error + "\n";
        return false;
    }
    // Every profile is checked, so that a mistake shows the first time the file is read.
    const Profile* chosen = nullptr;
    for (const Profile& profile : text.profiles) {
        // A fresh record for each profile keeps the ports of one out of the summary of the next.
        ProgramOptions alone;
        if (!applyProfile(profile, file, alone, error)) {
            return false;
        }
        options.profiles.push_back({profile.name, alone.portPaths});
        // Points into text.profiles, which stays unchanged until the chosen profile has been
        // applied below.
        if (profile.name == (profileName.empty() ? "default" : profileName)) {
            chosen = &profile;
        }
    }
    // A named profile must exist, but a file without [default] is fine when none was named.
    if (chosen == nullptr) {
        if (!profileName.empty()) {
            error = "quirno: no profile '" + profileName + "' in " + file + "; " +
                    profileNames(text.profiles) + "\n";
            return false;
        }
        return true;
    }
    options.appliedProfile = chosen->name;
    return applyProfile(*chosen, file, options, error);
}

} // namespace

// Adds to the list instead of replacing it, so that the option can be repeated and the profile's
// ports stand before the command line's. The value must not be null, as the complaint is built
// from it.
bool parsePortOption(const char* value, ProgramOptions& options, std::string& complaint) {
    PortPath mapping;
    if (!parsePortPath(value, mapping.port, mapping.path)) {
        complaint = std::string("invalid argument '") + value +
                    "' for '--port': write COMn=PATH, n from 1 to 12";
        return false;
    }
    options.portPaths.push_back(std::move(mapping));
    return true;
}

OptionsReading readProgramOptions(int argumentCount, const char* const* arguments) {
    OptionsReading reading;
    const CommandLine line = splitCommandLine(argumentCount, arguments);
    // The command line alone first: its mistakes are told as mistakes of the command line.
    ProgramOptions given;
    std::string complaint;
    if (!applySettings(line.settings, given, complaint)) {
        reading.error = commandLineError(complaint);
        return reading;
    }
    // Looked at after the settings, which all stood before this argument, so the leftmost mistake
    // is the one told.
    if (line.unrecognised != nullptr) {
        reading.error =
            commandLineError(std::string("unrecognized option '") + line.unrecognised + "'");
        return reading;
    }
    const OptionAction action = line.answer != nullptr ? line.answer->action : OptionAction::start;
    ProgramOptions& options = reading.options;
    // Help and version leave the profiles file unread, so a mistake in it can't keep them from
    // answering; the other actions need its profiles.
    if (action != OptionAction::help && action != OptionAction::version) {
        if (!readProfiles(given.profilesFile, given.profileName, options, reading.error)) {
            return reading;
        }
        // Over the profile; the same settings read well above, so they do here.
        applySettings(line.settings, options, complaint);
    } else {
        options = std::move(given);
    }
    // What holds only of the options together, wherever each came from.
    if (options.log.append && options.log.name.empty()) {
        reading.error = commandLineError("'--log-append' goes with '--log=NAME'");
        return reading;
    }
    options.action = action;
    options.startArguments = line.startArguments;
    return reading;
}

std::string defaultProfilesFile() {
    const std::string directory = userConfigPath("quirno");
    return directory.empty() ? std::string() : directory + "/profiles";
}

// The reference stays valid for the whole run: setProgramOptions assigns to the same object, so a
// holder sees the new values.
const ProgramOptions& programOptions() {
    return activeOptions();
}

void setProgramOptions(ProgramOptions options) {
    activeOptions() = std::move(options);
}
