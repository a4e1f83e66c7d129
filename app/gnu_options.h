#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/log_pieces.h"
#include "app/received_data.h"
#include "platform/serial/device/device_status.h"
#include "serial/line_control.h"

// The options a Linux user tries first, beside the program's own slash options. They are
// answered before anything else happens: no terminal set-up, no settings file, no port opened.

enum class GnuAction { none, help, version, ports, unrecognised };

struct GnuOptionRequest {
    GnuAction action = GnuAction::none;
    // Where the deciding argument stands; 0 with GnuAction::none.
    int argumentIndex = 0;
};

// The first argument that starts with "--" and has more after it decides, wherever it stands:
// no script or slash option is ever spelt so. A bare "--" is left to the slash-option rules.
// arguments[0] is the program's own name and is skipped.
GnuOptionRequest findGnuOption(int argumentCount, const char* const* arguments);

// Answers the GNU option of the command line, with its text on out (a complaint on err), and
// gives the exit status; nothing when there is none and the terminal is to start. --ports
// honours the /COMn=PATH options that stand before it.
std::optional<int> answerGnuOption(int argumentCount, const char* const* arguments,
                                   std::ostream& out, std::ostream& err);

// The line options --flow=, --dtr=, --rts= and --baud-rates= set up the run's ports instead
// of answering: answerGnuOption checks those that stand before the deciding option (all, when
// there is none), answers a bad one with exit status 2, and otherwise puts them in force
// (setLineControl); start-up passes over them.
bool isLineOption(const char* argument);
// Takes one line option into control; false, with the reason in complaint, for a bad value.
bool parseLineOption(const char* argument, LineControl& control, std::string& complaint);

// The received data's options --timestamps[=FORMAT], --timestamp-gap=MS and --log-timestamps,
// and the log's --log=NAME, --log-append and --log-split=daily|SIZE, are checked and put in
// force as the line options are (into receivedDataOptions and logOptions).
bool isReceiveOption(const char* argument);
// Takes one of them into options or log; false, with the reason in complaint, for a bad value.
bool parseReceiveOption(const char* argument, ReceivedDataOptions& options, LogOptions& log,
                        std::string& complaint);

// --alt=auto|escape|8bit: how the terminal sends Alt with a key. auto (the default) leaves it to
// the terminal's answers at start; escape takes every 8-bit Alt form for a character; 8bit takes
// the 8-bit forms of the chords that do something for those chords. answerGnuOption checks and
// takes it as it does the line options, and start-up passes over it.
enum class AltOption { automatic, escape, eightBit };
bool isAltOption(const char* argument);
bool parseAltOption(const char* argument, AltOption& alt, std::string& complaint);
// What the command line chose (automatic until answerGnuOption has taken an --alt=).
AltOption altOption();

// COM1 to COM12, one line each, as describePort writes them.
void printPorts(std::ostream& out);

// One line of the --ports list: the port's name, its device (and where a link leads) and what
// the system says of it.
std::string describePort(int16_t port, const std::string& path, const SerialDeviceStatus& status);

// The line of a port mapped to tcp:HOST:PORT or rfc2217:HOST:PORT: whether its server answers
// now (it is connected to and let go at once, sending nothing), and if not, why.
std::string describeNetworkPort(int16_t port, const std::string& name);
