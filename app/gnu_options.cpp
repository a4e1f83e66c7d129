#include "app/gnu_options.h"

#include <cstring>
#include <ostream>
#include <string>

#include "app/outgoing_options.h"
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
    "  /?            start, then print the usage text and exit with status 1\n"
    "      --help    display this help and exit\n"
    "      --version output version information and exit\n"
    "      --ports   list COM1-COM12, their devices and whether they can be used now\n"
    "                (a network port's server is connected to and let go at once),\n"
    "                and exit\n"
    "      --flow=none|rtscts|xonxoff\n"
    "                handshaking on every port opened (default none)\n"
    "      --dtr=on|off, --rts=on|off\n"
    "                DTR and RTS at every open (default on)\n"
    "      --baud-rates=LIST\n"
    "                the rates F5 steps through and $C takes, in rising order, e.g.\n"
    "                1200,2400,4800,9600,19200,38400,57600,115200,230400,921600\n"
    "      --timestamps[=time|iso|elapsed|delta]\n"
    "                a time stamp before every received line on the screen (Alt-T\n"
    "                turns them on and off); default time, 12:34:56.789\n"
    "      --timestamp-gap=MS\n"
    "                in HEX mode a stamped row starts after MS ms of quiet (100)\n"
    "      --log-timestamps\n"
    "                the same stamps in the log file, which is then not byte-exact\n"
    "      --line-mode  start in line mode (Alt-L): lines are edited on the row above\n"
    "                the status bar and sent whole on Enter; \\xNN, \\r, \\n, \\t, \\\\\n"
    "                and <NUL>..<US>, <DEL> in a line are those bytes\n"
    "      --line-end=cr|lf|crlf\n"
    "                what Enter in line mode ends a line with (default cr)\n"
    "      --echo    start with the local echo on (Alt-E): what is sent is shown too\n"
    "      --omap=LIST, --imap=LIST\n"
    "                line-end maps of what is sent and of what is shown (the log\n"
    "                keeps what came): crlf, lfcrlf, lfcr, igncr, ignlf, bsdel, delbs\n"
    "      --tx-char-delay=MS, --tx-line-delay=MS\n"
    "                pace what line mode sends: after each byte, after each line\n"
    "      --tx-wait=CHAR, --tx-wait-timeout=MS\n"
    "                after each line wait for CHAR from the instrument, at most MS\n"
    "                (default 2000)\n"
    "      --alt=auto|escape|8bit\n"
    "                how the terminal sends Alt with a key: as it says at start\n"
    "                (default), always as Esc and the key (every accented letter is\n"
    "                typed), or as 8-bit characters (tmux inside a default xterm)\n"
    "      --log=NAME\n"
    "                log from the start to NAME (as /$L NAME), its fields %Y %m %d\n"
    "                %H %M %S filled from the time (%% for a %)\n"
    "      --log-append\n"
    "                with --log: append to the file, as $l does\n"
    "      --log-split=daily|SIZE\n"
    "                every log goes on in a new file at local midnight or at SIZE\n"
    "                bytes (500k, 10M, 1G); the pieces joined are the whole log\n"
    "\n"
    "Slash options take effect in their order, a later one overriding an earlier one;\n"
    "their letters may be of either case. The options with two hyphens are answered\n"
    "wherever they stand, before the terminal starts.\n"
    "\n"
    "COM1-COM4 are /dev/ttyS0-3, COM5-COM8 /dev/ttyUSB0-3, COM9-COM12 /dev/ttyACM0-3.\n"
    "Using a port needs membership of its group (dialout).\n"
    "\n"
    "Keys: F1 help, F2 script, F3 log, F4 hex/ASCII, F5 port setup, Alt-X exit;\n"
    "Alt-D, Alt-R toggle DTR, RTS; Alt-P pulses DTR; Alt-M modem lines; Alt-T time\n"
    "stamps; Alt-L line mode; Alt-E echo; Alt-H more.\n"
    "Full documentation: man quirno\n";

AltOption chosenAlt = AltOption::automatic;

void printHelp(std::ostream& out) {
    out << helpText;
}

void printVersion(std::ostream& out) {
    out << "quirno (QUIRNO) " << versionText << "\n"
        << "Free software under the MIT licence.\n"
        << "There is NO WARRANTY, to the extent permitted by law.\n";
}

int complain(std::ostream& err, const std::string& complaint) {
    err << "quirno: " << complaint << "\n"
        << "Try 'quirno --help' for more information.\n";
    return badOptionStatus;
}

// The /COMn=PATH options before the deciding argument, as start-up would take them.
void applyPortPathsBefore(int argumentIndex, const char* const* arguments) {
    for (int i = 1; i < argumentIndex; ++i) {
        parsePortPathOption(arguments[i]);
    }
}

} // namespace

GnuOptionRequest findGnuOption(int argumentCount, const char* const* arguments) {
    static constexpr struct {
        const char* name;
        GnuAction action;
    } options[] = {
        {"--help", GnuAction::help},
        {"--version", GnuAction::version},
        {"--ports", GnuAction::ports},
    };
    for (int i = 1; i < argumentCount; ++i) {
        const char* argument = arguments[i];
        if (argument == nullptr || std::strncmp(argument, "--", 2) != 0 || argument[2] == '\0' ||
            isLineOption(argument) || isReceiveOption(argument) || isOutgoingOption(argument) ||
            isAltOption(argument)) {
            continue;
        }
        for (const auto& option : options) {
            if (std::strcmp(argument, option.name) == 0) {
                return {option.action, i};
            }
        }
        return {GnuAction::unrecognised, i};
    }
    return {};
}

std::optional<int> answerGnuOption(int argumentCount, const char* const* arguments,
                                   std::ostream& out, std::ostream& err) {
    const GnuOptionRequest request = findGnuOption(argumentCount, arguments);
    const int checkedEnd =
        request.action == GnuAction::none ? argumentCount : request.argumentIndex;
    LineControl control;
    ReceivedDataOptions received;
    OutgoingSettings outgoing;
    AltOption alt = AltOption::automatic;
    LogOptions log;
    for (int i = 1; i < checkedEnd; ++i) {
        std::string complaint;
        const char* argument = arguments[i];
        if ((isLineOption(argument) && !parseLineOption(argument, control, complaint)) ||
            (isReceiveOption(argument) &&
             !parseReceiveOption(argument, received, log, complaint)) ||
            (isOutgoingOption(argument) && !parseOutgoingOption(argument, outgoing, complaint)) ||
            (isAltOption(argument) && !parseAltOption(argument, alt, complaint))) {
            return complain(err, complaint);
        }
    }
    if (log.append && log.name.empty()) {
        return complain(err, "'--log-append' goes with '--log=NAME'");
    }
    switch (request.action) {
    case GnuAction::none:
        setLineControl(std::move(control));
        receivedDataOptions = received;
        setOutgoingSettings(std::move(outgoing));
        chosenAlt = alt;
        logOptions = std::move(log);
        return std::nullopt;
    case GnuAction::unrecognised:
        return complain(err, std::string("unrecognized option '") +
                                 arguments[request.argumentIndex] + "'");
    case GnuAction::help:
        printHelp(out);
        break;
    case GnuAction::version:
        printVersion(out);
        break;
    case GnuAction::ports:
        applyPortPathsBefore(request.argumentIndex, arguments);
        printPorts(out);
        break;
    }
    // A help text lost to a full disk or a closed pipe must not pass for success.
    out.flush();
    if (!out) {
        err << "quirno: write error\n";
        return 1;
    }
    return 0;
}

AltOption altOption() {
    return chosenAlt;
}
