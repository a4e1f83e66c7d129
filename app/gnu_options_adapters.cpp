/*
 * Prints the part of the port list that follows the COM lines: first the adapters with what uses
 * them, then the ports each profile maps. adapterDetails and adapterUsers build the two halves of
 * an adapter's second line, and the printing joins them. Users are found by comparing device
 * paths, not link names.
 */
#include <ostream>

#include "app/gnu_options.h"
#include "platform/serial/device/serial_adapters.h"
#include "platform/serial/network/address.h"
#include "platform/serial/serial_device_paths.h"

namespace {

constexpr int16_t listedPorts = 12;

// Maker, model and serial number, those the system knows.
std::string adapterDetails(const SerialAdapter& adapter) {
    std::string details;
    for (const std::string& part : {adapter.maker, adapter.model}) {
        if (!part.empty()) {
            details += (details.empty() ? "" : ", ") + part;
        }
    }
    if (!adapter.serialNumber.empty()) {
        // The separator depends on whether something stands before it, so an unknown part leaves
        // no stray comma: a serial number 42 alone gives "serial number 42", after a model ",
        // serial number 42".
        details += (details.empty() ? "serial number " : ", serial number ") + adapter.serialNumber;
    }
    return details.empty() ? "no maker, model or serial number known" : details;
}

// Who would open the adapter: the COM ports whose device it is now and the profiles' ports.
std::string adapterUsers(const SerialAdapter& adapter, const ProgramOptions& options) {
    std::string users;
    if (adapter.device.empty()) {
        return users; // a link left dangling leads to no port
    }
    const auto add = [&users](const std::string& user) {
        users += (users.empty() ? "used by " : ", ") + user;
    };
    for (int16_t port = 0; port < listedPorts; ++port) {
        // serialDevicePath is asked at this moment, so paths that answerGnuOption mapped for this
        // run count. Several ports may lead to one adapter, and each is added.
        if (devicePathBehind(serialDevicePath(port)) == adapter.device) {
            add("COM" + std::to_string(port + 1));
        }
    }
    for (const ProfileSummary& profile : options.profiles) {
        for (const PortPath& mapping : profile.portPaths) {
            // Network names are sorted out first, because they are not file paths that could lead
            // to a device.
            if (!isNetworkPortName(mapping.path) &&
                devicePathBehind(mapping.path) == adapter.device) {
                add("profile " + profile.name + " as COM" + std::to_string(mapping.port + 1));
            }
        }
    }
    return users;
}

} // namespace

void printAdaptersAndProfiles(const ProgramOptions& options,
                              const std::vector<SerialAdapter>& adapters, std::ostream& out) {
    if (!adapters.empty()) {
        out << "\nAdapters in /dev/serial/by-id:\n";
    }
    for (const SerialAdapter& adapter : adapters) {
        out << adapter.link << " -> "
            << (adapter.device.empty() ? std::string("(gone)") : adapter.device) << "\n"
            << "       " << adapterDetails(adapter);
        const std::string users = adapterUsers(adapter, options);
        out << (users.empty() ? "" : "; " + users) << "\n";
    }
    if (!options.profiles.empty()) {
        out << "\nPorts of the profiles in " << options.profilesFile << ":\n";
    }
    for (const ProfileSummary& profile : options.profiles) {
        for (const PortPath& mapping : profile.portPaths) {
            out << profile.name << ": ";
            if (isNetworkPortName(mapping.path)) {
                // No connection is tried here; the line names the command that does it. Padding to
                // six characters keeps the paths in one column: COM1 gets two spaces, COM12 one,
                // before the separating space.
                std::string com = "COM" + std::to_string(mapping.port + 1);
                com.resize(6, ' ');
                out << com << " " << mapping.path
                    << "  network port; quirno --profile=" << profile.name << " --ports tries it\n";
            } else {
                out << describePort(mapping.port, mapping.path, serialDeviceStatus(mapping.path))
                    << "\n";
            }
        }
    }
}
