/*
 * Builds the port list, one text line for each port with its COM number, its device or network
 * name, and the state found. printPorts goes over the ports twice: the first pass starts
 * describeNetworkPort on a thread of its own for names that are network ports, the second prints
 * in port order and describes the other ports as it reaches them. Both kinds of line end in
 * portLine, which keeps the columns alike.
 */
#include <array>
#include <cstring>
#include <future>
#include <ostream>

#include "app/gnu_options.h"
#include "platform/serial/network/address.h"
#include "platform/serial/network/connect.h"
#include "platform/serial/serial_device_paths.h"

namespace {

constexpr int16_t listedPorts = 12;
// Wide enough for the default names, so that the usual list lines up.
constexpr std::size_t deviceColumnWidth = 14;

std::string padded(std::string text, std::size_t width) {
    // Text already at the width or beyond is left whole, so a long device name pushes its state to
    // the right and is never cut.
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string stateText(const SerialDeviceStatus& status) {
    using State = SerialDeviceStatus::State;
    switch (status.state) {
    case State::missing:
        return "not present";
    case State::unreadable:
        return std::string("cannot be checked: ") + std::strerror(status.error);
    case State::notCharacterDevice:
        return "present, not a character device";
    case State::usable:
        return "present, read and write allowed";
    case State::denied:
        return "present, no permission \u2014 add yourself to the dialout group";
    case State::refused:
        return std::string("present, not usable: ") + std::strerror(status.error);
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return {};
}

std::string portLine(int16_t port, const std::string& device, const std::string& state) {
    // Ports count from 0 and are shown from 1: port 11 becomes "COM12", padded to six characters.
    return padded("COM" + std::to_string(port + 1), 6) + " " + padded(device, deviceColumnWidth) +
           "  " + state;
}

std::string networkStateText(const std::string& name) {
    const std::optional<NetworkAddress> address = parseNetworkAddress(name);
    if (!address) {
        return "not a network address: write tcp:HOST:PORT or rfc2217:HOST:PORT";
    }
    const NetworkConnection answer = probeNetworkPort(*address, networkConnectMilliseconds);
    const std::string protocol = protocolName(address->protocol);
    if (answer.failure == NetworkConnection::Failure::none) {
        return "server answers, " + protocol;
    }
    return "cannot be opened: " + answer.reason;
}

} // namespace

std::string describePort(int16_t port, const std::string& path, const SerialDeviceStatus& status) {
    std::string device = path;
    if (!status.target.empty() && status.target != path) {
        device += " -> " + status.target;
    }
    return portLine(port, device, stateText(status));
}

std::string describeNetworkPort(int16_t port, const std::string& name) {
    return portLine(port, name, networkStateText(name));
}

void printPorts(std::ostream& out) {
    // The network ports' servers are all asked at once, so that the whole list takes one
    // connect bound at most, however many there are.
    std::array<std::future<std::string>, listedPorts> networkLines;
    for (int16_t port = 0; port < listedPorts; ++port) {
        const std::string path = serialDevicePath(port);
        if (isNetworkPortName(path)) {
            // The async policy starts the probe now; a deferred one would run only inside get(),
            // one server after another. std::async copies port and path, so the loop may move on.
            networkLines[port] = std::async(std::launch::async, describeNetworkPort, port, path);
        }
    }
    for (int16_t port = 0; port < listedPorts; ++port) {
        const std::string path = serialDevicePath(port);
        // A future is valid only where the first pass stored one. get() waits for that probe's
        // line.
        out << (networkLines[port].valid() ? networkLines[port].get()
                                           : describePort(port, path, serialDeviceStatus(path)))
            << '\n';
    }
}
