/*
 * Turns a finished reading of the options into text on a stream and an exit status, or into
 * nothing when the terminal should start. A complaint in the reading wins over whatever action it
 * also holds. The actions that print then share one check at the end, which makes failed output an
 * error. The port list is the one answer that changes state first, since it maps the given paths
 * before printing.
 */
#include "app/gnu_options.h"

#include <cstring>
#include <ostream>
#include <string>

#include "app/long_options.h"
#include "platform/serial/serial_device_paths.h"
#include "ui/version.h"

namespace {

// getopt's status for a command line it cannot read; 1 stays the usage text's.
constexpr int badOptionStatus = 2;

constexpr char helpText[] =
    "Usage: quirno [OPTION]... [SCRIPT]\n"
    "A full-screen serial terminal for measuring instruments. Typed keys go to the\n"
    "instrument at once; what it sends is shown as text or hex, can be logged to a\n"
    "file, and scripts send lines, pause and wait for its answers.\n"
    "\n"
    "  SCRIPT        script file to run at start (\".SCR\" is added to a name without\n"
    "                a dot)\n"
    "  /25           80x25 screen in colour\n"
    "  /43, /50      80x50 screen\n"
    "  /M            monochrome colours\n"
    "  /$COMMAND     a script line or command to run at start; '/$B' sends a BREAK\n"
    "                (quote it, or the shell takes $B for a variable)\n"
    "  /COMn=PATH    COMn (n from 1 to 12) is the device PATH for this run, e.g.\n"
    "                /COM1=/dev/ttyUSB0 or /COM1=/dev/serial/by-id/...\n"
    "                PATH tcp:HOST:PORT or rfc2217:HOST:PORT is a port on a device\n"
    "                server (raw TCP, or telnet with RFC 2217); an IPv6 HOST in [ ]\n"
    "  /?            start, then print the usage text and exit with status 1\n";

constexpr char helpTextEnd[] =
    "\n"
    "Slash options take effect in their order, a later one overriding an earlier one;\n"
    "their letters may be of either case. The options with two hyphens are read\n"
    "wherever they stand, before the terminal starts; a profile's come first.\n"
    "\n"
    "COM1-COM4 are /dev/ttyS0-3, COM5-COM8 /dev/ttyUSB0-3, COM9-COM12 /dev/ttyACM0-3.\n"
    "Using a port needs membership of its group (dialout).\n"
    "\n"
    "Keys: F1 help, F2 script, F3 log, F4 hex/ASCII, F5 port setup, Alt-X exit;\n"
    "Alt-D, Alt-R toggle DTR, RTS; Alt-P pulses DTR; Alt-M modem lines; Alt-T time\n"
    "stamps; Alt-L line mode; Alt-E echo; Alt-F send a text file; Alt-H more.\n"
    "Full documentation: man quirno\n";

// The long options' help comes from printLongOptionHelp and goes between the two fixed halves, so
// helpTextEnd opens with its own blank line.
void printHelp(std::ostream& out) {
    out << helpText;
    printLongOptionHelp(out);
    out << helpTextEnd;
}

void printVersion(std::ostream& out) {
    out << "quirno (QUIRNO) " << versionText << "\n"
        << "Free software under the MIT licence.\n"
        << "There is NO WARRANTY, to the extent permitted by law.\n";
}

void printProfiles(const ProgramOptions& options, std::ostream& out) {
    if (options.profiles.empty()) {
        out << "No profiles in " << options.profilesFile << "\n";
        return;
    }
    for (const ProfileSummary& profile : options.profiles) {
        out << profile.name;
        // A profile gives one line, such as "bench  COM1=/dev/ttyS0, COM3=/dev/ttyS1", and just
        // its name when it maps no port. Ports count from 0 inside and from 1 in print.
        for (std::size_t i = 0; i < profile.portPaths.size(); ++i) {
            const PortPath& mapping = profile.portPaths[i];
            out << (i == 0 ? "  " : ", ") << "COM" << mapping.port + 1 << "=" << mapping.path;
        }
        out << "\n";
    }
}

} // namespace

std::optional<int> answerGnuOption(const OptionsReading& reading, std::ostream& out,
                                   std::ostream& err) {
    if (!reading.error.empty()) {
        err << reading.error;
        return badOptionStatus;
    }
    const ProgramOptions& options = reading.options;
    switch (options.action) {
    case OptionAction::start:
        // Leaves before the flush and check below, as nothing has been written.
        return std::nullopt;
    case OptionAction::help:
        printHelp(out);
        break;
    case OptionAction::version:
        printVersion(out);
        break;
    case OptionAction::ports:
        // The mapping has to come before printPorts, which is given no options, and before the
        // adapter list, which asks serialDevicePath for each COM port.
        for (const PortPath& mapping : options.portPaths) {
            mapPortPath(mapping.port, mapping.path);
        }
        printPorts(out);
        printAdaptersAndProfiles(options, listSerialAdapters(), out);
        break;
    case OptionAction::profiles:
        printProfiles(options, out);
        break;
    }
    // A help text lost to a full disk or a closed pipe must not pass for success.
    out.flush();
    // The flush forces buffered text out, so a write that fails only then still shows in the
    // stream's state, which also keeps an earlier failure. Status 1 sets this apart from the 2 of
    // an unreadable command line.
    if (!out) {
        err << "quirno: write error\n";
        return 1;
    }
    return 0;
}
