/*
 * Turns a port name such as "tcp:HOST:PORT" into a protocol, a host and a port, or into nothing
 * when the text is malformed. One prefix table serves both the quick test and the full parse, so
 * the two agree on which names belong to the network. The parse checks form alone: no name is
 * looked up here, and the port stays text.
 */
#include "platform/serial/network/address.h"

#include <cctype>
#include <strings.h>

namespace {

constexpr struct {
    const char* prefix;
    NetworkAddress::Protocol protocol;
} protocols[] = {
    {"tcp:", NetworkAddress::Protocol::rawTcp},
    {"rfc2217:", NetworkAddress::Protocol::rfc2217},
};

// The limit of five digits comes before the arithmetic, so the value stays below 100000 and cannot
// overflow. "65536" passes the length test and fails the range; "00080" is accepted as 80.
bool validPort(const std::string& digits) {
    if (digits.empty() || digits.size() > 5) {
        return false;
    }
    long value = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

} // namespace

bool isNetworkPortName(const std::string& name) {
    for (const auto& entry : protocols) {
        if (strncasecmp(name.c_str(), entry.prefix, std::char_traits<char>::length(entry.prefix)) ==
            0) {
            return true;
        }
    }
    return false;
}

std::optional<NetworkAddress> parseNetworkAddress(const std::string& name) {
    for (const auto& entry : protocols) {
        const std::size_t prefixLength = std::char_traits<char>::length(entry.prefix);
        if (strncasecmp(name.c_str(), entry.prefix, prefixLength) != 0) {
            continue;
        }
        const std::string rest = name.substr(prefixLength);
        NetworkAddress address;
        address.protocol = entry.protocol;
        std::size_t portStart = 0;
        if (!rest.empty() && rest[0] == '[') {
            // For "[::1]:4000" close is 4, so the host is the three characters "::1" and the port
            // starts at index 6.
            const std::size_t close = rest.find(']');
            if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
                return std::nullopt;
            }
            address.host = rest.substr(1, close - 1);
            portStart = close + 2;
        } else {
            const std::size_t colon = rest.find(':');
            // A second colon is an IPv6 address without its brackets: its port is unclear.
            if (colon == std::string::npos || rest.find(':', colon + 1) != std::string::npos) {
                return std::nullopt;
            }
            address.host = rest.substr(0, colon);
            portStart = colon + 1;
        }
        address.port = rest.substr(portStart);
        // Both forms can yield an empty host, as in ":4000" or "[]:4000", so the test stands after
        // the branches.
        if (address.host.empty() || !validPort(address.port)) {
            return std::nullopt;
        }
        return address;
    }
    return std::nullopt;
}

const char* protocolName(NetworkAddress::Protocol protocol) {
    return protocol == NetworkAddress::Protocol::rfc2217 ? "telnet with RFC 2217" : "raw TCP";
}
