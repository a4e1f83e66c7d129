/*
 * Drives NetworkPortHandle against a real TCP peer on the loopback interface and checks the bytes
 * on the wire, the status codes and the time bounds. The kernel completes a connect through the
 * listen queue, so a test can open the handle first and call accept() afterwards on the same
 * thread. It then feeds input with send(), collects what the handle wrote with receive() and
 * compares that with sequences built by telnet(). Input reaches the handle asynchronously, so
 * readAll() and the polling loops retry until a deadline instead of expecting data at once.
 */
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/serial/network_port_handle.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The server side of a connection, on 127.0.0.1: listens on a port of its own choosing and
// takes one connection.
class FakeServer {
public:
    explicit FakeServer(int backlog = 4) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The zeroed sin_port makes the kernel pick a free port, and getsockname reads back which
        // one, so tests running side by side do not collide. If one of the three calls fails,
        // port_ stays 0.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(listener_, backlog) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~FakeServer() {
        // Closes the accepted connection too, so a test may end without hanging up itself.
        hangUp();
        ::close(listener_);
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    NetworkAddress address(NetworkAddress::Protocol protocol) const {
        return {protocol, "127.0.0.1", std::to_string(port_)};
    }
    // Waits at most 5 s, so a handle that does not connect fails the test instead of blocking it.
    // client_ is overwritten, so call hangUp() before taking another connection.
    bool accept() {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 5000) != 1) {
            return false;
        }
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }
    // ASSERT_EQ leaves just this helper on failure; the calling test goes on. MSG_NOSIGNAL turns a
    // write to a closed peer into an error return, where SIGPIPE would end the whole test process.
    void send(const std::string& bytes) {
        ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // What arrives until count bytes came or nothing more comes for quietMs.
    std::string receive(std::size_t count, int quietMs = 2000) {
        std::string bytes;
        char buffer[65536];
        // The quiet time starts anew after each chunk, so it does not bound the whole call. The
        // result can be longer than count, because recv takes whatever has arrived.
        while (bytes.size() < count) {
            pollfd readable{client_, POLLIN, 0};
            if (poll(&readable, 1, quietMs) != 1) {
                break;
            }
            ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
            // 0 means the peer closed and a negative value an error; either way the bytes
            // collected so far are returned.
            if (n <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    void hangUp() {
        if (client_ >= 0) {
            ::close(client_);
            // With -1 in place a second hangUp(), or the one in the destructor, does nothing.
            client_ = -1;
        }
    }
    uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    int client_ = -1;
    uint16_t port_ = 0;
};

// Builds a byte string from ints, so command values above 127 need no casts in the tests: 255
// becomes '\xFF'. Zero values are kept, since the string carries its length.
std::string telnet(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

// Telnet command bytes, and 44, the option number of RFC 2217 COM port control. A bare 0 after
// WILL or DO in the tests is the binary transmission option.
constexpr int IAC = 255, DO = 253, DONT = 254, WILL = 251, SB = 250, SE = 240, COMPORT = 44;

// Reads until count bytes came or the time is up.
std::string readAll(NetworkPortHandle& handle, std::size_t count) {
    std::string bytes;
    char buffer[32000];
    const auto end = Clock::now() + 10s;
    while (bytes.size() < count && Clock::now() < end) {
        // The return value is not looked at: handle.count says how much of buffer this read
        // filled, also when it is 0.
        handle.read(buffer, sizeof buffer);
        bytes.append(buffer, handle.count);
        // Waits just after an empty read, so queued data is drained without pauses; steps of 100
        // ms let the loop check its deadline again.
        if (handle.count == 0) {
            handle.waitForData(100);
        }
    }
    return bytes;
}

// 264 bytes: the 256 values, seven more 0xFF and a zero. Telnet escaping would change the length
// of the run of 0xFF, so a raw connection that escaped or unescaped would be noticed.
std::string everyByte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes + std::string(7, '\xFF') + std::string(1, '\0');
}

TEST(NetworkPort, RawCarriesEveryByteBothWaysUnchangedAndSendsNoLineOrBreak) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rawTcp), 19200, 'E', 7, 2);
    ASSERT_EQ(port.status, serialSuccess);
    ASSERT_TRUE(server.accept());

    const std::string bytes = everyByte();
    server.send(bytes);
    EXPECT_EQ(readAll(port, bytes.size()), bytes);
    EXPECT_EQ(port.write(bytes.data(), static_cast<uint16_t>(bytes.size())), serialSuccess);
    EXPECT_EQ(port.setLine(1200, 'O', 5, 1), serialSuccess);
    EXPECT_EQ(port.sendBreak(10), serialSuccess);
    EXPECT_EQ(port.discardInput(), serialSuccess);
    // Asks for 265 bytes where 264 are due, so receive() listens until 300 ms of silence and would
    // catch anything setLine, sendBreak or discardInput had put on the wire.
    EXPECT_EQ(server.receive(bytes.size() + 1, 300), bytes) << "nothing but the data";

    server.send("stale");
    const auto end = Clock::now() + 5s;
    // The discard must come after all five bytes are queued; bytes still under way would arrive
    // later and count as new input.
    while (port.receiveCount() < 5 && Clock::now() < end) {
        port.waitForData(50);
    }
    EXPECT_EQ(port.discardInput(), serialSuccess);
    EXPECT_EQ(port.receiveCount(), 0) << "what was queued is gone";
}

// Follows one session in order: offers, agreement, line setup, data, a status notification, a
// break. Each receive() consumes its part of one stream, so a step that reads too little shifts
// the comparisons after it.
TEST(NetworkPort, Rfc2217NegotiatesSetsTheLineAndEscapesFf) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rfc2217), 9600, 'N', 8, 1);
    ASSERT_EQ(port.status, serialSuccess);
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.receive(9), telnet({IAC, WILL, COMPORT, IAC, WILL, 0, IAC, DO, 0}));

    server.send(telnet({IAC, DO, COMPORT, IAC, DO, 0, IAC, WILL, 0}));
    // Five requests, 38 bytes: the line-state mask (10), the rate (1), 8 data bits (2), parity 1
    // for none (3) and stop size 1 (4). The rate takes four bytes, high byte first: 9600 is
    // 0x2580, hence 0, 0, 0x25, 0x80.
    const std::string line =
        telnet({IAC,     SB,   COMPORT, 10,  0x1E, IAC, SE,      IAC,     SB, COMPORT, 1,   0,   0,
                0x25,    0x80, IAC,     SE,  IAC,  SB,  COMPORT, 2,       8,  IAC,     SE,  IAC, SB,
                COMPORT, 3,    1,       IAC, SE,   IAC, SB,      COMPORT, 4,  1,       IAC, SE});
    EXPECT_EQ(server.receive(line.size()), line) << "the line once the server agreed";

    // The literal is split because the b would otherwise be read as a further digit of the hex
    // escape.
    const std::string data = "a\xFF"
                             "b";
    EXPECT_EQ(port.write(data.data(), 3), serialSuccess);
    // A data byte 0xFF goes out doubled, since a single one would begin a Telnet command: 3 bytes
    // written, 4 on the wire.
    EXPECT_EQ(server.receive(4), "a\xFF\xFF"
                                 "b");
    // The 7-byte line-state notification (106) sits between d and e. Of the 12 bytes sent, 4 are
    // data; the notification must leave no gap there, and its bit 0x04 turns up as the parity
    // error in lineStatus().
    server.send("c\xFF\xFF"
                "d" +
                telnet({IAC, SB, COMPORT, 106, 0x04, IAC, SE}) + "e");
    EXPECT_EQ(readAll(port, 4), "c\xFF"
                                "de");
    EXPECT_EQ(port.lineStatus(), serialLineParity);

    const auto start = Clock::now();
    EXPECT_EQ(port.sendBreak(100), serialSuccess);
    EXPECT_GE(Clock::now() - start, 100ms);
    EXPECT_EQ(port.discardInput(), serialSuccess);
    // sendBreak gives break on (5, 5) and break off (5, 6) at least 100 ms apart; discardInput
    // gives 12, 1, which asks the server to purge its receive buffer. That makes three requests of
    // 7 bytes.
    EXPECT_EQ(server.receive(21),
              telnet({IAC, SB,  COMPORT, 5,   5,  IAC,     SE, IAC, SB,  COMPORT, 5,
                      6,   IAC, SE,      IAC, SB, COMPORT, 12, 1,   IAC, SE}));
}

TEST(NetworkPort, HandshakingAndModemLinesGoThroughRfc2217Only) {
    FakeServer rawServer;
    NetworkPortHandle raw;
    raw.open(rawServer.address(NetworkAddress::Protocol::rawTcp), 9600, 'N', 8, 1);
    // Starts with all bits set, so the 0 expected below proves that modemLines() writes its
    // argument even when it refuses.
    uint16_t lines = 0xFFFF;
    EXPECT_EQ(raw.setFlow(SerialFlow::none), serialSuccess);
    EXPECT_EQ(raw.setFlow(SerialFlow::rtsCts), serialNotAvailable);
    EXPECT_EQ(raw.setModemLines(serialModemDtr, false), serialNotAvailable);
    EXPECT_EQ(raw.modemLines(lines), serialNotAvailable);
    EXPECT_EQ(lines, 0);

    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rfc2217), 9600, 'N', 8, 1);
    ASSERT_TRUE(server.accept());
    server.receive(9);
    // The modem-state notification (107) carries 0x30, CTS and DSR on. It precedes the m, so once
    // m has been read the state is known to the handle.
    server.send(telnet({IAC, DO, COMPORT, IAC, SB, COMPORT, 107, 0x30, IAC, SE}) + "m");
    EXPECT_EQ(readAll(port, 1), "m");
    server.receive(42); // the line-state mask and the line
    EXPECT_EQ(port.setFlow(SerialFlow::rtsCts), serialSuccess);
    EXPECT_EQ(port.setFlow(SerialFlow::xonXoff), serialSuccess);
    EXPECT_EQ(port.setModemLines(serialModemDtr, false), serialSuccess);
    EXPECT_EQ(port.setModemLines(serialModemDtr | serialModemRts, true), serialSuccess);
    // Five requests of 7 bytes: 3 for RTS/CTS, 2 for XON/XOFF, 9 for DTR off, 8 for DTR on and 11
    // for RTS on. The call that names both lines yields two of them, DTR first.
    EXPECT_EQ(server.receive(35),
              telnet({IAC, SB, COMPORT, 5,  3,       IAC, SE,      IAC, SB, COMPORT, 5,  2,
                      IAC, SE, IAC,     SB, COMPORT, 5,   9,       IAC, SE, IAC,     SB, COMPORT,
                      5,   8,  IAC,     SE, IAC,     SB,  COMPORT, 5,   11, IAC,     SE}));
    EXPECT_EQ(port.setModemLines(serialModemRts, false), serialSuccess);
    EXPECT_EQ(port.modemLines(lines), serialSuccess);
    // DTR is what this side set last, with RTS just switched off again; CTS and DSR come from the
    // server's 0x30.
    EXPECT_EQ(lines, serialModemDtr | serialModemCts | serialModemDsr);
}

TEST(NetworkPort, AServerThatRefusesComPortGetsOnlyData) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rfc2217), 9600, 'N', 8, 1);
    ASSERT_TRUE(server.accept());
    server.receive(9);
    server.send(telnet({IAC, DONT, COMPORT}));
    // The refusal is handled before these bytes are.
    server.send("x");
    EXPECT_EQ(readAll(port, 1), "x");
    // After a refusal both calls still report success and send nothing, as on a raw connection.
    EXPECT_EQ(port.setLine(19200, 'E', 7, 2), serialSuccess);
    EXPECT_EQ(port.sendBreak(10), serialSuccess);
    EXPECT_EQ(port.write("y", 1), serialSuccess);
    // Asks for one byte more than expected, so a request left over from setLine or sendBreak would
    // appear in front of the y.
    EXPECT_EQ(server.receive(2, 300), "y");
}

TEST(NetworkPort, AHostileServerNeverPutsNegotiationIntoTheData) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rfc2217), 9600, 'N', 8, 1);
    ASSERT_TRUE(server.accept());
    std::string expected;
    // Endless requests for options we refuse, commands, broken and over-long subnegotiations,
    // and between them the data, while the server reads nothing we answer.
    for (int round = 0; round < 3000; ++round) {
        // round % 200 runs through the option numbers 0 to 199, COM port control (44) included.
        // The first subnegotiation is broken off by IAC DO before its IAC SE; its 0x10 would be a
        // line bit if it were taken up.
        std::string noise = telnet({IAC, DO, round % 200, IAC, WILL, 24, IAC, 241, IAC, SB, COMPORT,
                                    106, 0x10, IAC, DO, 3}) +
                            telnet({IAC, SB, 24}) + std::string(100, 'n') + telnet({IAC, SE});
        // The number makes each piece distinct, so lost, repeated or reordered data fails the
        // comparison as well as leaked negotiation.
        const std::string data = "<" + std::to_string(round) + ">";
        server.send(noise + data);
        expected += data;
    }
    EXPECT_EQ(readAll(port, expected.size()), expected);
    EXPECT_EQ(port.lineStatus(), 0) << "a subnegotiation cut short sets no line bits";
    // The port still works both ways.
    EXPECT_EQ(port.write("ok", 2), serialSuccess);
    EXPECT_FALSE(port.lost());
}

TEST(NetworkPort, AServerThatStopsReadingFillsTheTransmitRoomOnly) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rawTcp), 9600, 'N', 8, 1);
    ASSERT_TRUE(server.accept());
    const std::string block(32000, 'w');
    const auto end = Clock::now() + 20s;
    int16_t code = serialSuccess;
    // The kernel's socket buffers take data before the handle's own room fills, and their size
    // depends on the system, so the number of writes is left open. The 20 s limit ends the loop if
    // no write is refused.
    while (code == serialSuccess && Clock::now() < end) {
        const auto start = Clock::now();
        code = port.write(block.data(), static_cast<uint16_t>(block.size()));
        EXPECT_LT(Clock::now() - start, 1s) << "a write never waits for the server";
    }
    EXPECT_EQ(code, serialTransmitFull);
    EXPECT_EQ(port.transmitFree(), 0);
    const auto start = Clock::now();
    port.waitForRoom(200);
    // With the server still not reading, no room appears and the wait must run its course; 150 ms
    // instead of 200 leaves slack for timing.
    EXPECT_GE(Clock::now() - start, 150ms);
    EXPECT_EQ(port.discardOutput(), serialSuccess);
    // Discarding gives back the full capacity at once, whatever still sits in the kernel's
    // buffers.
    EXPECT_EQ(port.transmitFree(), static_cast<int32_t>(NetworkPortHandle::transmitRoom));
}

TEST(NetworkPort, AClosedConnectionIsLostOnceWhatCameIsRead) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rfc2217), 9600, 'N', 8, 1);
    ASSERT_TRUE(server.accept());
    server.send("last words");
    server.hangUp();
    const auto end = Clock::now() + 5s;
    while (!port.lost() && Clock::now() < end) {
        port.waitForData(50);
    }
    ASSERT_TRUE(port.lost());
    char buffer[64];
    // One read delivers both the remaining data and the loss: count is 10 while the status already
    // says serialDeviceLost. A caller must therefore use count before acting on the status.
    EXPECT_EQ(port.read(buffer, sizeof buffer), serialDeviceLost);
    EXPECT_EQ(std::string(buffer, port.count), "last words");
    EXPECT_EQ(port.write("x", 1), serialDeviceLost);
}

TEST(NetworkPort, FailedConnectsAreFailedOpens) {
    uint16_t closedPort = 0;
    {
        // Borrows a port number from the kernel and closes the listener at the end of the scope,
        // so a connect to that number meets no listener.
        FakeServer gone;
        closedPort = gone.port();
    }
    // A listener whose queue is full answers no new connection: the bound runs out.
    FakeServer full(0);
    NetworkConnection first = connectWithin(full.address(NetworkAddress::Protocol::rawTcp), 1000);
    ASSERT_GE(first.fd, 0);
    // Neither connection is accepted, so both keep their places in the queue, the second even
    // after its close here.
    NetworkConnection second = connectWithin(full.address(NetworkAddress::Protocol::rawTcp), 1000);
    if (second.fd >= 0) {
        ::close(second.fd); // the kernel may take one more
    }
    struct Case {
        const char* name;
        NetworkAddress address;
        NetworkConnection::Failure failure;
        const char* reason;
    };
    const Case cases[] = {
        {"refused",
         {NetworkAddress::Protocol::rawTcp, "127.0.0.1", std::to_string(closedPort)},
         NetworkConnection::Failure::refused,
         "connection refused"},
        {"refused over IPv6",
         {NetworkAddress::Protocol::rfc2217, "::1", std::to_string(closedPort)},
         NetworkConnection::Failure::refused,
         "connection refused"},
        {"a name that does not resolve",
         {NetworkAddress::Protocol::rawTcp, "no-such-host.invalid", "2000"},
         NetworkConnection::Failure::unresolved,
         "name does not resolve"},
        {"no answer", full.address(NetworkAddress::Protocol::rawTcp),
         NetworkConnection::Failure::timedOut, "no answer within 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        NetworkConnection connection = connectWithin(c.address, 1000);
        // 3 s against a bound of 1000 ms leaves slack for a busy machine while still catching a
        // connect that ignores the bound.
        EXPECT_LT(Clock::now() - start, 3s) << "the bound holds";
        EXPECT_EQ(connection.fd, -1);
        EXPECT_EQ(connection.failure, c.failure);
        // rfind with position 0 is a starts-with test: the reason may go on after the expected
        // words.
        EXPECT_EQ(connection.reason.rfind(c.reason, 0), 0u) << connection.reason;

        NetworkPortHandle port;
        port.open(c.address, 9600, 'N', 8, 1, 1000);
        // The handle reports one status for the four causes; telling them apart takes the failure
        // and reason from connectWithin().
        EXPECT_EQ(port.status, serialNoDevice);
        EXPECT_FALSE(port.isOpen());
    }
    ::close(first.fd);
}

} // namespace
