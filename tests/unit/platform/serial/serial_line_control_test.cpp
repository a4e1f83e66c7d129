/*
 * Changes handshaking, modem lines and the rate through the service, then checks the result from
 * the other end of the pseudo-terminal, by its settings or by the bytes that cross. The port
 * mapping and the rate limit live outside the fixture, so both are put back after each test.
 */
#include <gtest/gtest.h>
#include <termios.h>

#include "platform/serial/device/termios2.h"
#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "tests/unit/platform/serial/serial_pty_pair.h"

namespace {

// Handshaking, modem lines and the rate limit of the POSIX service, on COM1 mapped to the slave
// of a fresh pseudo-terminal; the master reports the slave's settings.
class SerialLineControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ready());
        ASSERT_TRUE(parsePortPathOption(("/COM1=" + pty_.slavePath).c_str()));
    }
    void TearDown() override {
        clearPortPathOptions();
        // The rate test ends with the limit at INT32_MAX; left so, later tests would see 230400
        // accepted.
        setSerialBaudLimit(serialStandardBaudLimit);
    }

    // Asks anew on each call, as the tests change the line in between. A failed query is only an
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the caller then
    // gets zeroed settings.
    termios slaveLine() {
        termios line{};
        EXPECT_EQ(tcgetattr(pty_.master, &line), 0);
        return line;
    }

    PtyPair pty_;
    SerialService& service_ = posixSerialService();
};

TEST_F(SerialLineControlTest, FlowControlReachesTheDeviceAndOutlivesLineChanges) {
    struct Case {
        const char* name;
        SerialFlow flow;
        tcflag_t control; // of CRTSCTS
        tcflag_t input;   // of IXON | IXOFF | IXANY
    };
    // IXANY is in the mask but in no row: with it set, any received byte would restart stopped
    // output, not just XON.
    const Case cases[] = {
        {"none", SerialFlow::none, 0, 0},
        {"rtscts", SerialFlow::rtsCts, CRTSCTS, 0},
        {"xonxoff", SerialFlow::xonXoff, 0, IXON | IXOFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto handle = service_.open(0, 9600, 'N', 8, 1);
        ASSERT_EQ(handle->status, serialSuccess);
        EXPECT_EQ(slaveLine().c_cflag & CRTSCTS, 0u) << "an open switches handshaking off";
        ASSERT_EQ(service_.setFlowControl(*handle, c.flow), serialSuccess);
        // The value only labels the trace. The first pass sees the line as opened at 9600, the
        // second as the call at the end of the first pass left it, at 57600 with two stop bits;
        // flow control must be the same in both.
        for (int32_t baud : {9600, 57600}) {
            SCOPED_TRACE(baud);
            const termios line = slaveLine();
            EXPECT_EQ(line.c_cflag & CRTSCTS, c.control);
            EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY), c.input);
            // The characters count only while IXON or IXOFF is on, so the other rows leave them
            // unchecked.
            if (c.flow == SerialFlow::xonXoff) {
                EXPECT_EQ(line.c_cc[VSTART], 0x11);
                EXPECT_EQ(line.c_cc[VSTOP], 0x13);
            }
            // The next round looks again after the line has been set anew.
            ASSERT_EQ(service_.setLineParameters(*handle, 57600, 'N', 8, 2), serialSuccess);
        }
        EXPECT_EQ(service_.close(*handle), serialSuccess);
    }
}

TEST_F(SerialLineControlTest, XonXoffTakesTheControlCharactersOutOfTheStream) {
    auto handle = service_.open(0, 9600, 'N', 8, 1);
    ASSERT_EQ(service_.setFlowControl(*handle, SerialFlow::xonXoff), serialSuccess);
    // Five bytes go out and three should arrive: 0x13 stops the slave's output, 0x11 lets it go
    // on, and the terminal swallows both. The literal is split because b and c are hex digits and
    // would join the escapes.
    ASSERT_TRUE(pty_.send("a\x13"
                          "b\x11"
                          "c"));
    std::string got;
    char buffer[16];
    // The round limit turns missing bytes into a failed comparison instead of an endless wait. A
    // control character let through also fails it, for example with got as a, 0x13, b.
    for (int i = 0; i < 100 && got.size() < 3; ++i) {
        service_.readBlock(*handle, buffer, sizeof buffer);
        got.append(buffer, handle->count);
        service_.idle(*handle, SerialWait::receivedData, 50);
    }
    EXPECT_EQ(got, "abc");
    service_.close(*handle);
}

TEST_F(SerialLineControlTest, APseudoTerminalHasNoModemLinesAndKeepsWorking) {
    auto handle = service_.open(0, 9600, 'N', 8, 1);
    ASSERT_EQ(handle->status, serialSuccess);
    // Starts with all bits set, so the check for 0 proves that modemLines() writes its result even
    // when it returns serialNotAvailable.
    uint16_t lines = 0xFFFF;
    EXPECT_EQ(service_.modemLines(*handle, lines), serialNotAvailable);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(service_.setModemLines(*handle, serialModemDtr, false), serialNotAvailable);
    EXPECT_EQ(service_.setModemLines(*handle, serialModemRts, true), serialNotAvailable);
    EXPECT_EQ(handle->status, serialSuccess) << "the port itself has not failed";
    ASSERT_EQ(service_.writeBlock(*handle, "ok", 2), serialSuccess);
    EXPECT_EQ(pty_.receive(2), "ok");

    service_.close(*handle);
    // The handle object outlives the close, and being closed now takes precedence over having no
    // modem lines: the same calls gave serialNotAvailable above.
    EXPECT_EQ(service_.modemLines(*handle, lines), serialNotOpen);
    EXPECT_EQ(service_.setModemLines(*handle, serialModemDtr, true), serialNotOpen);
    EXPECT_EQ(service_.setFlowControl(*handle, SerialFlow::rtsCts), serialNotOpen);
}

TEST_F(SerialLineControlTest, RatesAboveTheStandardLimitOnlyOnceRaised) {
    struct Case {
        const char* name;
        int32_t limit;
        int32_t baud;
        bool taken;
    };
    // A limit is inclusive and is itself kept in a range: 9600 still admits 115200, and INT32_MAX
    // still refuses one above serialFastestBaud.
    const Case cases[] = {
        {"standard limit", serialStandardBaudLimit, 115200, true},
        {"standard limit refuses more", serialStandardBaudLimit, 230400, false},
        {"raised", 921600, 921600, true},
        {"raised, beyond it", 921600, 921601, false},
        {"raised, still the slow ones", 921600, 1200, true},
        {"never below the standard", 9600, 115200, true},
        {"never above the fastest", INT32_MAX, serialFastestBaud + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSerialBaudLimit(c.limit);
        // The check and the open below must agree, as both go by the limit just set.
        EXPECT_EQ(serialParametersValid(c.baud, 'N', 8, 1), c.taken);
        auto handle = service_.open(0, c.baud, 'N', 8, 1);
        EXPECT_EQ(handle->status, c.taken ? serialSuccess : serialBadParameter);
        // Only a rate that needed the raised limit is read back from the device; a refused open
        // has set none.
        if (c.taken && c.baud > serialStandardBaudLimit) {
            EXPECT_EQ(readCustomBaud(pty_.master), c.baud);
        }
        service_.close(*handle);
    }
}

} // namespace
