/*
 * Exercises NetworkPortHandle over loopback TCP, then the serial service's openWithoutWaiting(),
 * which a caller repeats until a connect started in the background has ended. In the first group a
 * test opens a handle, accepts on the FakeServer and compares the bytes passing either way. The
 * second group goes through posixSerialService() with COM2 mapped to the server's address. That
 * mapping and the pending connect are shared beyond a single handle, so those tests clear the port
 * options afterwards and use an open of COM3 to drop a connect.
 */
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/serial/network/network_port_handle.h"
#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "tests/unit/platform/serial/fake_network_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Narrows each int to one byte, so command values such as 255 can be listed without casts; zeros
// stay in the string.
std::string telnet(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

// Telnet commands and, as 44, the COM port control option of RFC 2217; a plain 0 used as an option
// is binary transmission.
constexpr int IAC = 255, DO = 253, DONT = 254, WILL = 251, SB = 250, SE = 240, COMPORT = 44;

// Reads until count bytes came or the time is up.
std::string readAll(NetworkPortHandle& handle, std::size_t count) {
    std::string bytes;
    char buffer[32000];
    const auto end = Clock::now() + 10s;
    while (bytes.size() < count && Clock::now() < end) {
        handle.read(buffer, sizeof buffer);
        bytes.append(buffer, handle.count);
        // An empty read is the sign to wait; as long as bytes come, the loop reads on without a
        // pause.
        if (handle.count == 0) {
            handle.waitForData(100);
        }
    }
    return bytes;
}

// The 256 byte values plus a run of 0xFF and a closing zero, 264 bytes in all. 0xFF is the byte
// Telnet escapes, so the run shows whether a raw connection leaves it alone.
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
    // One byte more than expected is asked for, which makes receive() wait for 300 ms of silence:
    // a line or break request sent by mistake would be appended and fail the comparison.
    EXPECT_EQ(server.receive(bytes.size() + 1, 300), bytes) << "nothing but the data";

    server.send("stale");
    const auto end = Clock::now() + 5s;
    // Discarding before the five bytes are in would let the rest arrive afterwards and spoil the
    // count of 0.
    while (port.receiveCount() < 5 && Clock::now() < end) {
        port.waitForData(50);
    }
    EXPECT_EQ(port.discardInput(), serialSuccess);
    EXPECT_EQ(port.receiveCount(), 0) << "what was queued is gone";
}

// The connection's thread marks what it queues with the service's clock: two pieces that came
// 50 ms apart and are read together keep their own times.
TEST(NetworkPort, AReadReportsWhenItsPiecesCame) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rawTcp), 9600, 'N', 8, 1);
    ASSERT_EQ(port.status, serialSuccess);
    ASSERT_TRUE(server.accept());
    MonotonicClock& clock = posixSerialService().clock();
    // Waits up to 5 s and then demands the exact count, so a surplus byte fails the test as well
    // as a missing one.
    auto waitQueued = [&port](int32_t count) {
        const auto end = Clock::now() + 5s;
        while (port.receiveCount() < count && Clock::now() < end) {
            port.waitForData(10);
        }
        return port.receiveCount() == count;
    };
    server.send("a");
    ASSERT_TRUE(waitQueued(1));
    // Read after a was seen in the queue, so it is an upper limit for a's mark; sentB, read before
    // b is sent, is a lower limit for b's. If a is queued at 100 and seen at 104, b's mark must be
    // about 154 or more. Both limits use the service's clock, because the marks do.
    const int64_t queuedA = clock.milliseconds();
    std::this_thread::sleep_for(50ms);
    const int64_t sentB = clock.milliseconds();
    server.send("b");
    ASSERT_TRUE(waitQueued(2));
    char buffer[8];
    port.read(buffer, sizeof buffer);
    ASSERT_EQ(std::string(buffer, port.count), "ab");
    const std::vector<ReceiveMark>& marks = port.readMarks();
    // One mark for each piece, its offset counted within this read: a at 0, b at 1. A single mark
    // for "ab" would have lost b's time.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].offset, 0u);
    EXPECT_EQ(marks[1].offset, 1u);
    EXPECT_LE(marks[0].milliseconds, queuedA);
    EXPECT_GE(marks[1].milliseconds, sentB);
}

TEST(NetworkPort, Rfc2217NegotiatesSetsTheLineAndEscapesFf) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rfc2217), 9600, 'N', 8, 1);
    ASSERT_EQ(port.status, serialSuccess);
    ASSERT_TRUE(server.accept());
    // Three offers of 3 bytes: WILL COM port control, WILL binary, DO binary. No line setting may
    // go out before the server has agreed.
    EXPECT_EQ(server.receive(9), telnet({IAC, WILL, COMPORT, IAC, WILL, 0, IAC, DO, 0}));

    server.send(telnet({IAC, DO, COMPORT, IAC, DO, 0, IAC, WILL, 0}));
    // Mask, rate, data bits, parity and stop bits, 7 + 10 + 7 + 7 + 7 = 38 bytes. 9600 is 0x2580,
    // sent as 0, 0, 0x25, 0x80 with the high byte first.
    const std::string line =
        telnet({IAC,     SB,   COMPORT, 10,  0x1E, IAC, SE,      IAC,     SB, COMPORT, 1,   0,   0,
                0x25,    0x80, IAC,     SE,  IAC,  SB,  COMPORT, 2,       8,  IAC,     SE,  IAC, SB,
                COMPORT, 3,    1,       IAC, SE,   IAC, SB,      COMPORT, 4,  1,       IAC, SE});
    EXPECT_EQ(server.receive(line.size()), line) << "the line once the server agreed";

    // Written as two literals so that the hex escape ends before the b.
    const std::string data = "a\xFF"
                             "b";
    EXPECT_EQ(port.write(data.data(), 3), serialSuccess);
    EXPECT_EQ(server.receive(4), "a\xFF\xFF"
                                 "b");
    // On the way in the doubled 0xFF becomes one data byte, and the notification between d and e
    // goes to the line status instead of the data: 12 bytes sent, 4 read.
    server.send("c\xFF\xFF"
                "d" +
                telnet({IAC, SB, COMPORT, 106, 0x04, IAC, SE}) + "e");
    EXPECT_EQ(readAll(port, 4), "c\xFF"
                                "de");
    EXPECT_EQ(port.lineStatus(), serialLineParity);

    const auto start = Clock::now();
    EXPECT_EQ(port.sendBreak(100), serialSuccess);
    // sendBreak returns after the break is over, so the time it takes is at least the 100 ms asked
    // for.
    EXPECT_GE(Clock::now() - start, 100ms);
    EXPECT_EQ(port.discardInput(), serialSuccess);
    EXPECT_EQ(server.receive(21),
              telnet({IAC, SB,  COMPORT, 5,   5,  IAC,     SE, IAC, SB,  COMPORT, 5,
                      6,   IAC, SE,      IAC, SB, COMPORT, 12, 1,   IAC, SE}));
}

TEST(NetworkPort, HandshakingAndModemLinesGoThroughRfc2217Only) {
    FakeServer rawServer;
    NetworkPortHandle raw;
    raw.open(rawServer.address(NetworkAddress::Protocol::rawTcp), 9600, 'N', 8, 1);
    // Preset to all ones to show that a refused modemLines() still sets the result to 0.
    uint16_t lines = 0xFFFF;
    // Turning handshaking off asks nothing of the server and succeeds on a raw connection; what
    // needs the server's help gives serialNotAvailable.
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
    server.send(telnet({IAC, DO, COMPORT, IAC, SB, COMPORT, 107, 0x30, IAC, SE}) + "m");
    EXPECT_EQ(readAll(port, 1), "m");
    // Takes the setup out of the stream, so the comparison below starts at the first handshaking
    // request. It ends by count or after 2 s of silence.
    server.receive(42); // the line-state mask and the line
    EXPECT_EQ(port.setFlow(SerialFlow::rtsCts), serialSuccess);
    EXPECT_EQ(port.setFlow(SerialFlow::xonXoff), serialSuccess);
    EXPECT_EQ(port.setModemLines(serialModemDtr, false), serialSuccess);
    EXPECT_EQ(port.setModemLines(serialModemDtr | serialModemRts, true), serialSuccess);
    // Requests in the order of the calls: 3 (RTS/CTS), 2 (XON/XOFF), 9 (DTR off), 8 (DTR on), 11
    // (RTS on), 7 bytes each.
    EXPECT_EQ(server.receive(35),
              telnet({IAC, SB, COMPORT, 5,  3,       IAC, SE,      IAC, SB, COMPORT, 5,  2,
                      IAC, SE, IAC,     SB, COMPORT, 5,   9,       IAC, SE, IAC,     SB, COMPORT,
                      5,   8,  IAC,     SE, IAC,     SB,  COMPORT, 5,   11, IAC,     SE}));
    EXPECT_EQ(port.setModemLines(serialModemRts, false), serialSuccess);
    EXPECT_EQ(port.modemLines(lines), serialSuccess);
    // Combines both sides: DTR as set here, RTS gone with the last call, CTS and DSR from the 0x30
    // the server reported.
    EXPECT_EQ(lines, serialModemDtr | serialModemCts | serialModemDsr);
}

TEST(NetworkPort, HandshakingAndLinesSetAtOpenReachTheServerOnceItAgrees) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rfc2217), 9600, 'N', 8, 1);
    // As the port is opened, before the server has answered a word.
    EXPECT_EQ(port.setFlow(SerialFlow::rtsCts), serialSuccess);
    // Success here means the wish is kept, not that it was sent: the server sees it after its DO.
    EXPECT_EQ(port.setModemLines(serialModemDtr, false), serialSuccess);
    EXPECT_EQ(port.setModemLines(serialModemRts, true), serialSuccess);
    ASSERT_TRUE(server.accept());
    // receive() takes whatever has arrived, so a control sent too early could show up as extra
    // bytes after the nine.
    EXPECT_EQ(server.receive(9, 300), telnet({IAC, WILL, COMPORT, IAC, WILL, 0, IAC, DO, 0}));
    server.send(telnet({IAC, DO, COMPORT}));
    // The kept settings as 5 with 3 (RTS/CTS), 9 (DTR off) and 11 (RTS on), 21 bytes.
    const std::string controls =
        telnet({IAC, SB,  COMPORT, 5,   3,  IAC,     SE, IAC, SB,  COMPORT, 5,
                9,   IAC, SE,      IAC, SB, COMPORT, 5,  11,  IAC, SE});
    const std::string sent = server.receive(42 + controls.size());
    // Compares the tail, so the test depends on the controls coming last and not on the length of
    // the line setup before them.
    EXPECT_EQ(sent.substr(sent.size() - controls.size()), controls) << "after the line";
    uint16_t lines = 0;
    EXPECT_EQ(port.modemLines(lines), serialSuccess);
    // DTR was switched off and the server has reported no lines of its own, which leaves RTS.
    EXPECT_EQ(lines, serialModemRts);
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
    // Success without effect: after the DONT neither the new line nor the break may reach the
    // server.
    EXPECT_EQ(port.setLine(19200, 'E', 7, 2), serialSuccess);
    EXPECT_EQ(port.sendBreak(10), serialSuccess);
    EXPECT_EQ(port.write("y", 1), serialSuccess);
    // Two bytes are asked for and one is due, so the call ends on 300 ms of silence and shows that
    // nothing came with the y.
    EXPECT_EQ(server.receive(2, 300), "y");
}

TEST(NetworkPort, AHostileServerNeverPutsNegotiationIntoTheData) {
    FakeServer server;
    NetworkPortHandle port;
    port.open(server.address(NetworkAddress::Protocol::rfc2217), 9600, 'N', 8, 1);
    ASSERT_TRUE(server.accept());
    std::string expected;
    // Endless requests for options we refuse, commands, broken and over-long subnegotiations,
    // one without an option byte, and between them the data, while the server reads nothing
    // we answer.
    for (int round = 0; round < 3000; ++round) {
        // Mixes requests for the options 0 to 199 with a lone command (241), a COM port
        // subnegotiation cut off by IAC DO, one of 100 filler bytes, and an empty one where IAC SE
        // follows SB directly. The parser must find its way back to data after each.
        std::string noise = telnet({IAC, DO, round % 200, IAC, WILL, 24, IAC, 241, IAC, SB, COMPORT,
                                    106, 0x10, IAC, DO, 3}) +
                            telnet({IAC, SB, 24}) + std::string(100, 'n') + telnet({IAC, SE}) +
                            telnet({IAC, SB, IAC, SE});
        // Numbered markers show a lost or swapped piece, for instance <7> missing between <6> and
        // <8>.
        const std::string data = "<" + std::to_string(round) + ">";
        server.send(noise + data);
        expected += data;
    }
    // A parser stuck inside a subnegotiation would swallow the markers; readAll() then gives up
    // after 10 s and the comparison fails instead of hanging.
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
    // Writes until the handle refuses. How many blocks fit depends on the kernel's socket buffers
    // as well as on the handle's room, hence a time limit instead of a count.
    while (code == serialSuccess && Clock::now() < end) {
        const auto start = Clock::now();
        code = port.write(block.data(), static_cast<uint16_t>(block.size()));
        EXPECT_LT(Clock::now() - start, 1s) << "a write never waits for the server";
    }
    EXPECT_EQ(code, serialTransmitFull);
    EXPECT_EQ(port.transmitFree(), 0);
    const auto start = Clock::now();
    port.waitForRoom(200);
    // Nothing drains the room while the server does not read, so the wait has to last about its
    // full 200 ms; 150 allows for timing.
    EXPECT_GE(Clock::now() - start, 150ms);
    EXPECT_EQ(port.discardOutput(), serialSuccess);
    // The discard frees the handle's whole room, although the server has still read nothing.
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
    // The loss is reported by the same read that hands over the last 10 bytes, so a reader has to
    // take count bytes before it reacts to the status.
    EXPECT_EQ(port.read(buffer, sizeof buffer), serialDeviceLost);
    EXPECT_EQ(std::string(buffer, port.count), "last words");
    EXPECT_EQ(port.write("x", 1), serialDeviceLost);
}

TEST(NetworkPort, FailedConnectsAreFailedOpens) {
    uint16_t closedPort = 0;
    {
        // Lives just long enough to learn a port number; once its listener is closed, a connect to
        // that number is refused.
        FakeServer gone;
        closedPort = gone.port();
    }
    // A listener whose queue is full answers no new connection: the bound runs out.
    FakeServer full(0);
    NetworkConnection first = connectWithin(full.address(NetworkAddress::Protocol::rawTcp), 1000);
    ASSERT_GE(first.fd, 0);
    // A connection that is closed but not accepted still occupies the queue, so closing this one
    // does not make room for the timeout case below.
    NetworkConnection second = connectWithin(full.address(NetworkAddress::Protocol::rawTcp), 1000);
    if (second.fd >= 0) {
        ::close(second.fd); // the kernel may take one more
    }
    // Each address is tried twice, by connectWithin() for the exact cause and by open() for the
    // status a caller of the handle sees.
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
        EXPECT_LT(Clock::now() - start, 3s) << "the bound holds";
        EXPECT_EQ(connection.fd, -1);
        EXPECT_EQ(connection.failure, c.failure);
        // Tests that the reason starts with the expected words and lets details follow.
        EXPECT_EQ(connection.reason.rfind(c.reason, 0), 0u) << connection.reason;

        NetworkPortHandle port;
        port.open(c.address, 9600, 'N', 8, 1, 1000);
        EXPECT_EQ(port.status, serialNoDevice);
        EXPECT_FALSE(port.isOpen());
    }
    ::close(first.fd);
}

// COM2 mapped to a network port of the service of this machine, for the test only.
class OpenWithoutWaitingTest : public ::testing::Test {
protected:
    // Port numbers start at 0: COM2 is 1, and com2 + 1 is COM3.
    static constexpr int16_t com2 = 1;

    // COM3 gets a path that does not exist, so opening it fails without touching a real device.
    void SetUp() override { ASSERT_TRUE(parsePortPathOption("/COM3=/nonexistent/quirno-test")); }
    // The mappings outlive the fixture object, so they are removed before the next test.
    void TearDown() override { clearPortPathOptions(); }

    // An open of another port, as the operator's $C: fails at once.
    static void openAnotherPort() {
        // The service drops a connect pending for COM2 when another port is opened; the tests use
        // this call for that effect, and the failure itself is expected.
        EXPECT_EQ(posixSerialService().open(com2 + 1, 9600, 'N', 8, 1)->status, serialNoDevice);
    }

    void mapCom2(const std::string& name) {
        ASSERT_TRUE(parsePortPathOption(("/COM2=" + name).c_str()));
    }
    // The attempt belongs to the service, not to the returned handle: throwing away a pending
    // handle leaves the connect running, and the next call for the same port asks about it.
    static std::unique_ptr<SerialHandle> tryOpen() {
        return posixSerialService().openWithoutWaiting(com2, 9600, 'N', 8, 1);
    }
    // Asks again until the attempt is over; the handle then holds its outcome.
    static std::unique_ptr<SerialHandle> outcome() {
        std::unique_ptr<SerialHandle> handle = tryOpen();
        const auto end = Clock::now() + 10s;
        // If the attempt is still running after 10 s, the pending handle is returned and the
        // caller's status check fails.
        while (handle->status == serialOpenPending && Clock::now() < end) {
            std::this_thread::sleep_for(10ms);
            handle = tryOpen();
        }
        return handle;
    }
};

TEST_F(OpenWithoutWaitingTest, TheFirstCallStartsTheConnectAndALaterOneTakesItsOutcome) {
    uint16_t closedPort = 0;
    {
        FakeServer gone;
        closedPort = gone.port();
    }
    FakeServer server;
    struct Case {
        const char* name;
        std::string path;
        int16_t status;
    };
    const Case cases[] = {
        {"a server that answers", "tcp:127.0.0.1:" + std::to_string(server.port()), serialSuccess},
        {"nobody listening", "rfc2217:127.0.0.1:" + std::to_string(closedPort), serialNoDevice},
        {"a name that does not resolve", "tcp:no-such-host.invalid:2000", serialNoDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapCom2(c.path);
        // Pending is expected from the first call in each case, even where the connect is refused
        // or accepted almost at once.
        EXPECT_EQ(tryOpen()->status, serialOpenPending);
        std::unique_ptr<SerialHandle> handle = outcome();
        ASSERT_EQ(handle->status, c.status);
        if (c.status != serialSuccess) {
            EXPECT_EQ(tryOpen()->status, serialOpenPending) << "a failure starts the next try";
            // Otherwise that try would still be under way when the next case maps COM2 to another
            // address.
            openAnotherPort(); // drops that try
            continue;
        }
        ASSERT_TRUE(server.accept());
        server.send("hello");
        char buffer[8] = {};
        const auto end = Clock::now() + 5s;
        // Waits for the five bytes to be queued before the block is read, since they may still be
        // on their way.
        while (posixSerialService().receiveCount(*handle) < 5 && Clock::now() < end) {
            posixSerialService().idle(*handle, SerialWait::receivedData, 50);
        }
        EXPECT_EQ(posixSerialService().readBlock(*handle, buffer, 5), serialSuccess);
        EXPECT_EQ(std::string(buffer, 5), "hello");
        posixSerialService().close(*handle);
        // Frees the server's client slot once the handle is closed.
        server.hangUp();
    }
}

TEST_F(OpenWithoutWaitingTest, AServerThatNeverAnswersHoldsNoCallerAndAnsweringLateOpens) {
    FakeServer server(0);
    FullQueue queue(server);
    // If the kernel still took connections, the connect below would succeed at once and the test
    // would show nothing about waiting.
    ASSERT_TRUE(queue.full());
    mapCom2("tcp:127.0.0.1:" + std::to_string(server.port()));

    // An open that waited would only return at its bound, with a failure.
    EXPECT_EQ(tryOpen()->status, serialOpenPending);
    std::this_thread::sleep_for(300ms); // the connect's first try is lost in the full queue
    // Asking again must report the same attempt as pending, neither failing it nor blocking the
    // caller.
    EXPECT_EQ(tryOpen()->status, serialOpenPending);

    // The connect goes on between the calls and gets through once the queue has room.
    queue.empty();
    // empty() has accepted and hung up the fillers, so the next connection in line is the pending
    // one. TCP repeats its unanswered request by itself, which accept()'s 5 s allow for.
    ASSERT_TRUE(server.accept());
    std::unique_ptr<SerialHandle> handle = outcome();
    ASSERT_EQ(handle->status, serialSuccess);
    EXPECT_EQ(posixSerialService().writeBlock(*handle, "x", 1), serialSuccess);
    EXPECT_EQ(server.receive(1), "x") << "the connection taken up is the one made meanwhile";
    posixSerialService().close(*handle);
}

TEST_F(OpenWithoutWaitingTest, AnOpenMeanwhileAbandonsTheConnectAndItsConnection) {
    FakeServer server(0);
    FullQueue queue(server);
    ASSERT_TRUE(queue.full());
    mapCom2("tcp:127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(tryOpen()->status, serialOpenPending);
    std::this_thread::sleep_for(300ms);

    // The operator chooses another port: the server is not left holding a connection nobody
    // reads (a device server takes one client at a time).
    openAnotherPort();
    // Room is made after the connect has been abandoned, so a connection that still comes about is
    // one no caller wants.
    queue.empty();
    ASSERT_TRUE(server.accept());
    // Expects the end of the stream within 6 s and no data before it: a connection kept open, or a
    // byte sent on it, fails here.
    EXPECT_TRUE(server.closedByClient(6000));
}

} // namespace
