#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/highlight.h"
#include "app/log_pieces.h"
#include "app/outgoing.h"
#include "app/received_data.h"
#include "serial/line_control.h"

// Everything the command line and a profile ask of a run, read once (readProgramOptions) before
// anything else happens. Start-up puts it in force (applySettingsAndOptions) and keeps it;
// whatever needs an option later reads it through programOptions().

// What the run does: start the terminal, or answer an option and end.
enum class OptionAction { start, help, version, ports, profiles };

// --alt=auto|escape|8bit: how the terminal sends Alt with a key. auto (the default) leaves it to
// the terminal's answers at start; escape takes every 8-bit Alt form for a character; 8bit takes
// the 8-bit forms of the chords that do something for those chords.
enum class AltOption { automatic, escape, eightBit };

struct PortPath {
    int16_t port = 0; // index 0 to 11
    std::string path;
    bool operator==(const PortPath&) const = default;
};

// A profile of the profiles file, as --profiles and --ports list it.
struct ProfileSummary {
    std::string name;
    std::vector<PortPath> portPaths;
};

struct ProgramOptions {
    OptionAction action = OptionAction::start;
    // --flow, --dtr, --rts, --baud-rates.
    LineControl line;
    // --timestamps[=FORMAT], --timestamp-gap=MS, --log-timestamps.
    ReceivedDataOptions received;
    // --log=NAME, --log-append, --log-split=daily|SIZE.
    LogOptions log;
    // --highlight=PATTERN=COLOUR, in their order.
    std::vector<HighlightRule> highlights;
    // --line-mode, --line-end, --echo, --omap, --imap, --tx-char-delay, --tx-line-delay,
    // --tx-wait, --tx-wait-timeout.
    OutgoingSettings outgoing;
    AltOption alt = AltOption::automatic;
    // --port=COMn=PATH and /COMn=PATH: the profile's first, then the command line's, in order
    // (a later one for the same port wins).
    std::vector<PortPath> portPaths;
    // The arguments the slash-option rules take (/25, /43, /50, /M, /$..., SCRIPT), in their
    // order; a /COMn=PATH is not among them.
    std::vector<std::string> startArguments;
    // --profiles-file=PATH and --profile=NAME as given (empty when not).
    std::string profilesFile;
    std::string profileName;
    // The profile applied: the one named, or [default] when none is and the file has it.
    std::string appliedProfile;
    // Every profile of the file, read for --profiles and --ports.
    std::vector<ProfileSummary> profiles;
};

// The record, or why the run ends at once: the complaint for standard error (exit status 2).
struct OptionsReading {
    ProgramOptions options;
    std::string error;
};

// Reads the command line (arguments[0] is the program's own name) and the profile it chooses.
// The first argument that starts with "--" and names an answer (--help, --version, --ports,
// --profiles) or no option at all decides; the options before it are checked, those after it
// are left unread. A bare "--" and every other argument go to the slash-option rules.
OptionsReading readProgramOptions(int argumentCount, const char* const* arguments);

// The profiles file read when --profiles-file is not given: $XDG_CONFIG_HOME/quirno/profiles,
// else ~/.config/quirno/profiles; empty when neither is known.
std::string defaultProfilesFile();

// The record start-up put in force.
const ProgramOptions& programOptions();
void setProgramOptions(ProgramOptions options);
