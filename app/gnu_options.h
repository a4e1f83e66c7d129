#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/program_options.h"
#include "platform/serial/device/device_status.h"
#include "platform/serial/device/serial_adapters.h"

// The answers of the options that end the run before anything else happens: no terminal set-up,
// no settings file, no port opened.

// Answers the reading of the options, with its text on out (a complaint on err), and gives the
// exit status: 2 for a bad command line or profile, 0 after --help, --version, --ports or
// --profiles; nothing when the terminal is to start. --ports honours the port paths read.
std::optional<int> answerGnuOption(const OptionsReading& reading, std::ostream& out,
                                   std::ostream& err);

// What --ports adds after the COM lines, each part only when it has something: the adapters of
// /dev/serial/by-id with their maker, model and serial number and the COM ports and profiles
// that use each, then every profile's ports.
void printAdaptersAndProfiles(const ProgramOptions& options,
                              const std::vector<SerialAdapter>& adapters, std::ostream& out);

// COM1 to COM12, one line each, as describePort writes them.
void printPorts(std::ostream& out);

// One line of the --ports list: the port's name, its device (and where a link leads) and what
// the system says of it.
std::string describePort(int16_t port, const std::string& path, const SerialDeviceStatus& status);

// The line of a port mapped to tcp:HOST:PORT or rfc2217:HOST:PORT: whether its server answers
// now (it is connected to and let go at once, sending nothing), and if not, why.
std::string describeNetworkPort(int16_t port, const std::string& name);
