#pragma once

#include <optional>
#include <string>

// A port on a device server or a serial-to-network bridge, named where a device path would
// stand: "tcp:HOST:PORT" (raw bytes both ways) or "rfc2217:HOST:PORT" (telnet with the
// COM-PORT-OPTION, through which the line is set up). HOST is a name, an IPv4 address or an
// IPv6 address in brackets; PORT is 1 to 65535.
struct NetworkAddress {
    enum class Protocol { rawTcp, rfc2217 };
    Protocol protocol = Protocol::rawTcp;
    std::string host; // without the brackets
    std::string port; // its decimal digits
};

// True when the name starts with "tcp:" or "rfc2217:" (in either case): it is then never taken
// for a device path, also when the rest is not a valid address.
bool isNetworkPortName(const std::string& name);

// The address of such a name; nothing when it is not one or the rest is malformed.
std::optional<NetworkAddress> parseNetworkAddress(const std::string& name);

// "raw TCP" or "telnet with RFC 2217", for the --ports list.
const char* protocolName(NetworkAddress::Protocol protocol);
