/*
 * Runs a table of names through isNetworkPortName() and parseNetworkAddress(), showing that the
 * prefix decides whether a name counts as a network one, while the rest decides whether it parses.
 */
#include <gtest/gtest.h>

#include "platform/serial/network/address.h"

namespace {

TEST(NetworkAddress, NamesAreParsedOrRefused) {
    using Protocol = NetworkAddress::Protocol;
    struct Case {
        const char* name;
        bool network; // taken as a network name, never as a device path
        bool valid;
        Protocol protocol;
        const char* host;
        const char* port;
    };
    // Prefixes match in upper or lower case. An IPv6 host needs brackets, which the result drops;
    // without them the colon before the port cannot be told from those of the address. Ports run
    // from 1 to 65535, so 0 and 65536 are refused. A bare "tcp" without its colon is no network
    // name.
    const Case cases[] = {
        {"tcp:127.0.0.1:2000", true, true, Protocol::rawTcp, "127.0.0.1", "2000"},
        {"rfc2217:lab-server.example:7001", true, true, Protocol::rfc2217, "lab-server.example",
         "7001"},
        {"RFC2217:[::1]:65535", true, true, Protocol::rfc2217, "::1", "65535"},
        {"TCP:[fe80::1%eth0]:1", true, true, Protocol::rawTcp, "fe80::1%eth0", "1"},
        {"tcp:::1:2000", true, false, {}, "", ""},
        {"tcp:[::1]2000", true, false, {}, "", ""},
        {"tcp:[::1", true, false, {}, "", ""},
        {"tcp:host", true, false, {}, "", ""},
        {"tcp::2000", true, false, {}, "", ""},
        {"tcp:[]:2000", true, false, {}, "", ""},
        {"tcp:host:0", true, false, {}, "", ""},
        {"tcp:host:65536", true, false, {}, "", ""},
        {"tcp:host:123456", true, false, {}, "", ""},
        {"tcp:host:20x0", true, false, {}, "", ""},
        {"tcp:host:", true, false, {}, "", ""},
        {"/dev/ttyUSB0", false, false, {}, "", ""},
        {"tcp", false, false, {}, "", ""},
        {"telnet:host:23", false, false, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isNetworkPortName(c.name), c.network);
        const std::optional<NetworkAddress> address = parseNetworkAddress(c.name);
        // Must be an ASSERT: going on after a mismatch could dereference an empty optional below.
        ASSERT_EQ(address.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(address->protocol, c.protocol);
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
        }
    }
}

} // namespace
