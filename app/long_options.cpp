/*
 * Keeps the long options in one constant table from which both the lookup by name and the help
 * text are made, so an entry added there reaches both. An entry that starts the program carries a
 * parser, which stores the value in ProgramOptions or returns false with a complaint. The entries
 * that only print an answer have a null parser, so a caller has to look at the action before
 * calling it. optionTextToCp437 stands apart from the table and converts an option's text from the
 * locale's characters to code page 437.
 */
#include "app/long_options.h"

#include <optional>
#include <ostream>

#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal_capabilities.h"

namespace {

// A value that must not be empty, kept as it is.
bool takeText(const char* value, const char* complaintWhenEmpty, std::string& field,
              std::string& complaint) {
    // Reads the first character at once, so value must not be null. An empty value leaves field as
    // it was and sets only the complaint.
    if (*value == '\0') {
        complaint = complaintWhenEmpty;
        return false;
    }
    field = value;
    return true;
}

// Checks only that a name was given; whether such a profile exists is not looked at here.
bool parseProfile(const char* value, ProgramOptions& options, std::string& complaint) {
    return takeText(value, "'--profile' needs a profile's name", options.profileName, complaint);
}

// Stores the path without opening it, so a wrong path is not noticed at this point.
bool parseProfilesFile(const char* value, ProgramOptions& options, std::string& complaint) {
    return takeText(value, "'--profiles-file' needs a file's name", options.profilesFile,
                    complaint);
}

// A new option: its entry here (the parser beside the code it serves), its field in
// ProgramOptions, and README, docs/quirno.1. Answers stand first, settings after them.
constexpr LongOption table[] = {
    {"help", OptionValue::none, OptionPlace::commandLine, OptionAction::help, nullptr, "--help",
     "display this help and exit\n"},
    {"version", OptionValue::none, OptionPlace::commandLine, OptionAction::version, nullptr,
     "--version", "output version information and exit\n"},
    {"ports", OptionValue::none, OptionPlace::commandLine, OptionAction::ports, nullptr, "--ports",
     "list COM1-COM12, their devices and whether they can be used now\n"
     "(a network port's server is connected to and let go at once),\n"
     "and exit\n"},
    {"profiles", OptionValue::none, OptionPlace::commandLine, OptionAction::profiles, nullptr,
     "--profiles", "list the profiles and their ports, and exit\n"},
    {"flow", OptionValue::required, OptionPlace::anywhere, OptionAction::start, parseFlowOption,
     "--flow=none|rtscts|xonxoff", "handshaking on every port opened (default none)\n"},
    {"dtr", OptionValue::required, OptionPlace::anywhere, OptionAction::start, parseDtrOption,
     "--dtr=on|off, --rts=on|off", "DTR and RTS at every open (default on)\n"},
    {"rts", OptionValue::required, OptionPlace::anywhere, OptionAction::start, parseRtsOption,
     nullptr, nullptr},
    {"baud-rates", OptionValue::required, OptionPlace::anywhere, OptionAction::start,
     parseBaudRatesOption, "--baud-rates=LIST",
     "the rates F5 steps through and $C takes, in rising order, e.g.\n"
     "1200,2400,4800,9600,19200,38400,57600,115200,230400,921600\n"},
    {"timestamps", OptionValue::optional, OptionPlace::anywhere, OptionAction::start,
     parseTimestampsOption, "--timestamps[=time|iso|elapsed|delta]",
     "a time stamp before every received line on the screen (Alt-T\n"
     "turns them on and off); default time, 12:34:56.789\n"},
    {"timestamp-gap", OptionValue::required, OptionPlace::anywhere, OptionAction::start,
     parseTimestampGapOption, "--timestamp-gap=MS",
     "in HEX mode a stamped row starts after MS ms of quiet (100)\n"},
    {"log-timestamps", OptionValue::none, OptionPlace::anywhere, OptionAction::start,
     parseLogTimestampsOption, "--log-timestamps",
     "the same stamps in the log file, which is then not byte-exact\n"},
    {"highlight", OptionValue::required, OptionPlace::anywhere, OptionAction::start,
     parseHighlightOption, "--highlight=PATTERN=COLOUR",
     "received text matching PATTERN (POSIX extended regular\n"
     "expression) in COLOUR: black blue green cyan red magenta brown\n"
     "lightgray darkgray lightblue lightgreen lightcyan lightred\n"
     "lightmagenta yellow white; split at the last '='; repeatable\n"},
    {"line-mode", OptionValue::none, OptionPlace::anywhere, OptionAction::start,
     parseLineModeOption, "--line-mode",
     "start in line mode (Alt-L): lines are edited on the row above\n"
     "the status bar and sent whole on Enter; \\xNN, \\r, \\n, \\t, \\\\\n"
     "and <NUL>..<US>, <DEL> in a line are those bytes\n"},
    {"line-end", OptionValue::required, OptionPlace::anywhere, OptionAction::start,
     parseLineEndOption, "--line-end=cr|lf|crlf",
     "what Enter in line mode ends a line with (default cr)\n"},
    {"echo", OptionValue::none, OptionPlace::anywhere, OptionAction::start, parseEchoOption,
     "--echo", "start with the local echo on (Alt-E): what is sent is shown too\n"},
    {"omap", OptionValue::required, OptionPlace::anywhere, OptionAction::start, parseOmapOption,
     "--omap=LIST, --imap=LIST",
     "line-end maps of what is sent and of what is shown (the log\n"
     "keeps what came): crlf, lfcrlf, lfcr, igncr, ignlf, bsdel, delbs\n"},
    {"imap", OptionValue::required, OptionPlace::anywhere, OptionAction::start, parseImapOption,
     nullptr, nullptr},
    {"tx-char-delay", OptionValue::required, OptionPlace::anywhere, OptionAction::start,
     parseTxCharDelayOption, "--tx-char-delay=MS, --tx-line-delay=MS",
     "pace line mode, pastes and text files (Alt-F): after each\n"
     "byte, after each line\n"},
    {"tx-line-delay", OptionValue::required, OptionPlace::anywhere, OptionAction::start,
     parseTxLineDelayOption, nullptr, nullptr},
    {"tx-wait", OptionValue::required, OptionPlace::anywhere, OptionAction::start,
     parseTxWaitOption, "--tx-wait=CHAR, --tx-wait-timeout=MS",
     "after each line wait for CHAR from the instrument, at most MS\n"
     "(default 2000)\n"},
    {"tx-wait-timeout", OptionValue::required, OptionPlace::anywhere, OptionAction::start,
     parseTxWaitTimeoutOption, nullptr, nullptr},
    {"alt", OptionValue::required, OptionPlace::anywhere, OptionAction::start, parseAltOption,
     "--alt=auto|escape|8bit",
     "how the terminal sends Alt with a key: as it says at start\n"
     "(default), always as Esc and the key (every accented letter is\n"
     "typed), or as 8-bit characters (tmux inside a default xterm)\n"},
    {"log", OptionValue::required, OptionPlace::anywhere, OptionAction::start, parseLogOption,
     "--log=NAME",
     "log from the start to NAME (as /$L NAME), its fields %Y %m %d\n"
     "%H %M %S filled from the time (%% for a %)\n"},
    {"log-append", OptionValue::none, OptionPlace::anywhere, OptionAction::start,
     parseLogAppendOption, "--log-append", "with --log: append to the file, as $l does\n"},
    {"log-split", OptionValue::required, OptionPlace::anywhere, OptionAction::start,
     parseLogSplitOption, "--log-split=daily|SIZE",
     "every log goes on in a new file at local midnight or at SIZE\n"
     "bytes (500k, 10M, 1G); the pieces joined are the whole log\n"},
    {"port", OptionValue::required, OptionPlace::anywhere, OptionAction::start, parsePortOption,
     "--port=COMn=PATH", "the same as /COMn=PATH (the form a profile takes)\n"},
    {"profile", OptionValue::required, OptionPlace::commandLine, OptionAction::start, parseProfile,
     "--profile=NAME",
     "apply the profile NAME of the profiles file (without it, its\n"
     "[default] profile if it has one); the command line overrides it\n"},
    {"profiles-file", OptionValue::required, OptionPlace::commandLine, OptionAction::start,
     parseProfilesFile, "--profiles-file=PATH",
     "read the profiles from PATH instead of ~/.config/quirno/profiles\n"},
};

constexpr std::size_t synopsisIndent = 6;
// The column where every description line starts. It also decides whether a synopsis leaves room
// for the description on its own line.
constexpr std::size_t descriptionIndent = 16;

} // namespace

// The span refers to the constant table itself, so it stays valid for the whole run and nothing
// has to be freed.
std::span<const LongOption> longOptions() {
    return table;
}

// The name comes without its leading dashes and without a value, and must match in full: "log"
// finds its own entry and not "log-append", and "time" finds none. The result points into the
// table, or is null for an unknown name.
const LongOption* findLongOption(std::string_view name) {
    for (const LongOption& option : table) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// Converts value run by run. On failure bytes holds the runs before the refused one, so it is to
// be used only when the result is true. The option's name serves only for the complaint.
bool optionTextToCp437(const char* option, const char* value, std::string& bytes,
                       std::string& complaint) {
    const LocaleCharacters characters =
        localeUsesUtf8() ? LocaleCharacters::utf8 : LocaleCharacters::latin1;
    // ASCII as it is (tabs and other control codes too); each run of other characters converted.
    const std::string_view text = value;
    // text still views value here, so value must not point into bytes.
    bytes.clear();
    for (size_t start = 0; start < text.size();) {
        // The cast matters where char is signed: byte 0xE9 would be -23 there, less than 0x80, and
        // pass for ASCII.
        const bool ascii = static_cast<uint8_t>(text[start]) < 0x80;
        // Starting one past start makes every run at least one byte long, so the outer loop always
        // advances. In UTF-8 every byte of a character beyond ASCII is 0x80 or more, so a run
        // never cuts one apart: the bytes 61 C3 A9 62 make runs of one, two and one.
        size_t end = start + 1;
        while (end < text.size() && (static_cast<uint8_t>(text[end]) < 0x80) == ascii) {
            ++end;
        }
        const std::string_view run = text.substr(start, end - start);
        const std::optional<std::string> converted =
            ascii ? std::string(run) : cp437FromLocale(run, characters);
        // Only a converted run can end here, as an ASCII run always has a value. The complaint
        // quotes the whole run, which may hold more than the one character that failed.
        if (!converted) {
            complaint = "invalid text '" + std::string(run) + "' in '" + option + "=" + value +
                        "': a character that code page 437 lacks";
            return false;
        }
        bytes += *converted;
        start = end;
    }
    return true;
}

// Prints the entries in table order, so their order there is the order of the help.
void printLongOptionHelp(std::ostream& out) {
    for (const LongOption& option : table) {
        // An option without a synopsis is described in the entry of another: --rts is shown with
        // --dtr, and --imap with --omap.
        if (option.synopsis == nullptr) {
            continue;
        }
        const std::string synopsis = std::string(synopsisIndent, ' ') + option.synopsis;
        const std::string_view description = option.description;
        std::size_t start = 0;
        // "--version" takes 6 + 9 = 15 columns, which leaves one blank before the description.
        // "--profiles" takes exactly 16, which would leave none, so its description goes to the
        // next line.
        if (synopsis.size() < descriptionIndent) {
            out << synopsis << std::string(descriptionIndent - synopsis.size(), ' ');
        } else {
            out << synopsis << '\n' << std::string(descriptionIndent, ' ');
        }
        // Descriptions are broken by hand at their newlines and not wrapped here. Each must end
        // with a newline: without one, find gives npos, end + 1 wraps to 0 and the description
        // would be printed again without end.
        for (;;) {
            const std::size_t end = description.find('\n', start);
            out << description.substr(start, end - start) << '\n';
            start = end + 1;
            // After the final newline start equals the size: the help entry's text has its newline
            // at 26 and a size of 27. Leaving here keeps an indented empty line from following the
            // description.
            if (start >= description.size()) {
                break;
            }
            // Indents the second and later lines only; the first got its indent with the synopsis.
            out << std::string(descriptionIndent, ' ');
        }
    }
}
