/*
 * Runs ComPort against the loopback service and compares three records that have to agree: the
 * settings in the port object, its row in the shared portTable, and the calls the service has
 * noted. Tests feed input or faults into the service, call the port, then look at the result and
 * at what was recorded. Messages for the user end up in reported_ through the fixture's handler.
 * The ports are locals of each test, so they close while the fixture's service still exists. The
 * last test needs no service and checks the base class through a small subclass.
 */
#include <cstring>

#include "tests/unit/serial/loopback_port_fixture.h"

namespace {

// Settings of an object that has opened nothing yet; the fields are port, baud, parity, data bits,
// stop bits and open flag.
const PortSettings defaultsOf0{0, 9600, 'N', 8, 1, 0};

class ComPortTest : public LoopbackPortTest {
protected:
    // The port field of each row must equal the row's index, so a row written by an open that
    // failed shows up here, whichever index was asked for.
    static void expectTableAtDefaults() {
        for (int16_t i = 0; i < PortTable::size; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(portTable[i], (PortSettings{i, 9600, 'N', 8, 1, 0}));
        }
    }
};

TEST_F(ComPortTest, FirstConstructionFillsTheTableAndConfiguresCom3AndCom4) {
    // With the flag cleared, the next constructor acts as the first of the program, whatever ran
    // before. Row 5 is spoiled in every field, so the check passes only if the table is really
    // refilled.
    portTableReady = 0;
    portTable[5] = PortSettings{0, 1, 'X', 0, 0, 1};
    ComPort first;
    ComPort second;

    EXPECT_EQ(first.settings(), defaultsOf0);
    expectTableAtDefaults();
    const auto& calls = service_.hardwareConfigurations();
    ASSERT_EQ(calls.size(), 2u) << "only the first ComPort configures the hardware";
    // Ports count from 0, so 2 and 3 are COM3 and COM4.
    EXPECT_EQ(calls[0].port, 2);
    EXPECT_EQ(calls[0].hardware.baseAddress, 0x3E8);
    EXPECT_EQ(calls[0].hardware.interruptVector, 0x0D);
    EXPECT_EQ(calls[0].hardware.irqLine, 5);
    EXPECT_EQ(calls[1].port, 3);
    EXPECT_EQ(calls[1].hardware.baseAddress, 0x2E8);
    EXPECT_EQ(calls[1].hardware.interruptVector, 0x0F);
    EXPECT_EQ(calls[1].hardware.irqLine, 7);
    for (const auto& call : calls) {
        EXPECT_EQ(call.hardware.interruptControllerPort, 0x20);
        EXPECT_EQ(call.hardware.breakDelay, 2);
        EXPECT_EQ(call.hardware.waitForModemLines, 0);
        EXPECT_EQ(call.hardware.sharedStatusPort, 0);
    }
}

TEST_F(ComPortTest, OpenKeepsTheSettingsInTheObjectAndTheTable) {
    ComPort port;
    ASSERT_EQ(port.open(1, 19200, 'E', 7, 1), 1);

    const PortSettings expected{1, 19200, 'E', 7, 1, 1};
    EXPECT_EQ(port.settings(), expected);
    EXPECT_EQ(portTable[1].encode(), expected.encode());
    ASSERT_EQ(service_.opens().size(), 1u);
    EXPECT_EQ(service_.opens()[0].baud, 19200);
    EXPECT_EQ(service_.opens()[0].parity, 'E');
    EXPECT_TRUE(reported_.empty());
}

TEST_F(ComPortTest, CloseResetsObjectAndTableButKeepsThePort) {
    ComPort port;
    // Every value but the port differs from its default, so a field that close() leaves alone
    // would be noticed.
    port.open(3, 57600, 'O', 7, 2);
    EXPECT_EQ(port.close(), 1);

    EXPECT_EQ(port.settings(), (PortSettings{3, 9600, 'N', 8, 1, 0}));
    EXPECT_EQ(portTable[3], (PortSettings{3, 9600, 'N', 8, 1, 0}));
    EXPECT_EQ(service_.closes(), std::vector<int16_t>{3});
    EXPECT_EQ(port.close(), 1) << "a second close does nothing and still gives 1";
    EXPECT_EQ(service_.closes().size(), 1u);
}

TEST_F(ComPortTest, ReopeningClosesThePortHeldBefore) {
    ComPort port;
    port.open(0, 9600, 'N', 8, 1);
    // Row 0 is marked open by this same object. The old line is closed once, and its row must not
    // count as a conflict.
    ASSERT_EQ(port.open(0, 2400, 'S', 8, 1), 1) << "its own port is no conflict";
    EXPECT_EQ(service_.closes(), std::vector<int16_t>{0});
    EXPECT_EQ(+portTable[0].baud, 2400);
}

TEST_F(ComPortTest, FailedOpensReportAndKeepTheRequestedValues) {
    service_.removeDevice(4);
    struct Case {
        const char* name;
        int16_t port;
        int32_t baud;
        char parity;
        int16_t dataBits;
        int16_t stopBits;
        // Bad line settings and a missing device are refused by the service, which notes the
        // attempt; an index outside the table must be refused before the service is called.
        bool reachesService;
    };
    const Case cases[] = {
        {"COM5 without a device", 4, 9600, 'N', 8, 1, true},
        {"parity X", 0, 9600, 'X', 7, 1, true},
        {"baud 0", 0, 0, 'N', 8, 1, true},
        {"baud above 115200", 0, 115201, 'N', 8, 1, true},
        {"4 data bits", 0, 9600, 'N', 4, 1, true},
        {"9 data bits", 0, 9600, 'N', 9, 1, true},
        {"3 stop bits", 0, 9600, 'N', 8, 3, true},
        {"index 12", 12, 9600, 'N', 8, 1, false},
        {"index -1", -1, 9600, 'N', 8, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported_.clear();
        // The service's list grows through the whole loop, so each case looks only at the
        // difference.
        std::size_t opensBefore = service_.opens().size();
        ComPort port;

        EXPECT_EQ(port.open(c.port, c.baud, c.parity, c.dataBits, c.stopBits), 0);
        // The object keeps the refused request with its open flag at 0, while the table below
        // stays untouched.
        EXPECT_EQ(port.settings(),
                  (PortSettings{c.port, c.baud, c.parity, c.dataBits, c.stopBits, 0}));
        // The 0 at the end is the code given to the reporter, joined on by the fixture's handler.
        // It is no port number: index 4 gives the same text.
        EXPECT_EQ(reported_, std::vector<std::string>{"Cannot Open Port 0"});
        EXPECT_EQ(service_.opens().size() - opensBefore, c.reachesService ? 1u : 0u);
        expectTableAtDefaults();
        // The object may still hold index 12 or -1 here, and a read must come back with 0 all the
        // same.
        EXPECT_EQ(port.read(nullptr, 0, 0), 0);
    }
}

TEST_F(ComPortTest, ParityLettersAreTakenInEitherCase) {
    for (char parity : std::string("NOEMSnoems")) {
        SCOPED_TRACE(parity);
        // Destroyed at the end of each pass, which frees port 2; otherwise the next letter would
        // meet a conflict.
        ComPort port;
        EXPECT_EQ(port.open(2, 4800, parity, 7, 2), 1);
    }
}

TEST_F(ComPortTest, SecondObjectOnAnOpenPortGetsAConflict) {
    ComPort first;
    ComPort second;
    ASSERT_EQ(first.open(6, 38400, 'N', 8, 1), 1);

    // The baud differs from the first object's 38400, so a table row overwritten by the refused
    // open would be seen below.
    EXPECT_EQ(second.open(6, 9600, 'N', 8, 1), 0);
    EXPECT_EQ(reported_, std::vector<std::string>{"Port Conflict 0"});
    EXPECT_EQ(second.settings(), defaultsOf0) << "a conflict stores nothing";
    EXPECT_EQ(service_.opens().size(), 1u);
    EXPECT_EQ(+first.settings().open, 1);
    EXPECT_EQ(+portTable[6].baud, 38400);

    service_.receive(6, "ok");
    char buffer[8];
    EXPECT_EQ(first.read(buffer, sizeof buffer, 0), 2) << "the first keeps its port";
}

TEST_F(ComPortTest, DestructionClosesThePort) {
    {
        // The inner block ends the port's life before the checks, with no call of close().
        ComPort port;
        port.open(7, 9600, 'N', 8, 1);
    }
    EXPECT_EQ(service_.closes(), std::vector<int16_t>{7});
    EXPECT_EQ(+portTable[7].open, 0);
}

TEST_F(ComPortTest, EveryOperationOfAClosedPortFails) {
    ComPort port;
    char buffer[4] = {};
    EXPECT_EQ(port.read(buffer, 4, 0), 0);
    // Character calls fail with a negative value, because 0 is a valid byte for readChar and means
    // success for writeChar. Block calls report failure as a count of 0.
    EXPECT_LT(port.readChar(0), 0);
    EXPECT_EQ(port.write("abcd", 4, 0), 0);
    EXPECT_EQ(port.writeText("abcd", 0), 0);
    EXPECT_LT(port.writeChar('a', 0), 0);
    EXPECT_EQ(port.sendBreak(700), 0);
    EXPECT_EQ(port.lineStatus(), 0);
    EXPECT_EQ(port.clearLineStatus(), 0);
    EXPECT_EQ(port.flushInput(), 0);
    EXPECT_EQ(port.flushOutput(), 0);
    EXPECT_EQ(port.txFree(), 0);
    EXPECT_EQ(port.rxCount(), 0);
    EXPECT_EQ(port.reconfigure(9600, 'N', 8, 1), 0);
    EXPECT_EQ(port.receiveNotifyDescriptor(), -1);
    EXPECT_FALSE(port.deviceLost());
    EXPECT_EQ(port.close(), 1);
    EXPECT_TRUE(service_.opens().empty());
}

TEST_F(ComPortTest, ReadTakesWhatIsWaitingAtOnce) {
    ComPort port;
    port.open(0, 9600, 'N', 8, 1);
    std::vector<uint8_t> buffer(32000);
    EXPECT_EQ(port.read(buffer.data(), 32000, 0), 0);

    service_.receive(0, "0123456789");
    ASSERT_EQ(port.read(buffer.data(), 32000, 0), 10);
    EXPECT_EQ(std::memcmp(buffer.data(), "0123456789", 10), 0);
    service_.receive(0, "abc");
    // Two of the three bytes are taken; the rest stays queued, and readChar goes on from the same
    // place.
    EXPECT_EQ(port.read(buffer.data(), 2, 0), 2);
    EXPECT_EQ(port.readChar(0), 'c');
    EXPECT_EQ(port.readChar(0), serialNoData);
}

TEST_F(ComPortTest, LineStatusReportsTheFourErrorBitsUntilCleared) {
    ComPort port;
    port.open(0, 9600, 'N', 8, 1);
    // Only LineFraming belongs to the four reported bits; 0x01, 0x20 and 0x100 must be masked out.
    service_.injectLineStatus(0, 0x01 | LineFraming | 0x20 | 0x100);
    EXPECT_EQ(port.lineStatus(), LineFraming);
    service_.injectLineStatus(0, LineOverrun);
    EXPECT_EQ(port.lineStatus(), LineFraming | LineOverrun) << "bits accumulate";
    EXPECT_EQ(port.clearLineStatus(), 1);
    EXPECT_EQ(port.lineStatus(), 0);
}

TEST_F(ComPortTest, WriteCountsOnlyWhenEveryByteWasTaken) {
    ComPort port;
    port.open(0, 9600, 'N', 8, 1);
    EXPECT_EQ(port.writeText("ID\r", 0), 3);
    // 0x141 & 0xFF is 0x41, the 'A' in the text checked at the end. The result 0 means sent.
    EXPECT_EQ(port.writeChar(0x141, 0), 0) << "the low 8 bits go out";

    // Room for three more bytes: "HEL" goes out and "LO" does not. The result is 0 instead of 3,
    // yet the three bytes are not taken back.
    service_.limitWrites(0, 3);
    EXPECT_EQ(port.write("HELLO", 5, 0), 0);
    EXPECT_EQ(port.writeChar('x', 0), serialTransmitFull);
    EXPECT_EQ(service_.written(0), "ID\rAHEL");
}

TEST_F(ComPortTest, FlushInputDiscardsInBlocksOf64) {
    ComPort port;
    port.open(0, 9600, 'N', 8, 1);
    // 200 is three blocks of 64 and a rest of 8, so the flush has to repeat its read and also take
    // a block that is not full.
    service_.receive(0, std::string(200, 'x'));
    EXPECT_EQ(port.flushInput(), 1);
    char buffer[16];
    EXPECT_EQ(port.read(buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(port.flushInput(), 1) << "an empty queue is emptied too";

    service_.failReads(0, serialIoError);
    EXPECT_EQ(port.flushInput(), 0);
}

TEST_F(ComPortTest, SendBreakPassesTheLow16BitsOfTheDuration) {
    ComPort port;
    port.open(0, 9600, 'N', 8, 1);
    EXPECT_EQ(port.sendBreak(700), 1);
    EXPECT_EQ(port.sendBreak(70000), 1);
    // 70000 does not fit in 16 bits: 70000 - 65536 leaves 4464.
    EXPECT_EQ(service_.breaks(0), (std::vector<uint16_t>{700, 70000 & 0xFFFF}));
}

TEST_F(ComPortTest, ReconfigureChangesTheLineInPlace) {
    ComPort port;
    port.open(2, 9600, 'N', 8, 1);
    ASSERT_EQ(port.reconfigure(1200, 'o', 7, 2), 1);
    EXPECT_EQ(portTable[2], (PortSettings{2, 1200, 'o', 7, 2, 1}));
    ASSERT_EQ(port.setBaud(4800), 1);
    EXPECT_EQ(port.settings(), (PortSettings{2, 4800, 'o', 7, 2, 1}));

    // After a refused change the object and the table differ on purpose, and the line stays open.
    EXPECT_EQ(port.reconfigure(4800, 'Q', 7, 2), 0);
    EXPECT_EQ(port.settings().parity, 'Q') << "the object keeps what was asked for";
    EXPECT_EQ(portTable[2].parity, 'o') << "the table keeps what the line runs with";
    EXPECT_TRUE(service_.closes().empty());
}

TEST_F(ComPortTest, LostDeviceGivesNoDataAndIsReported) {
    ComPort port;
    port.open(4, 9600, 'N', 8, 1);
    service_.receive(4, "last");
    service_.loseDevice(4);
    EXPECT_TRUE(port.deviceLost());
    char buffer[16];
    EXPECT_EQ(port.read(buffer, sizeof buffer, 0), 4) << "what came before is still read";
    // A block read gives 0 here just as for an empty queue; only deviceLost() or the code from
    // readChar tells the two apart.
    EXPECT_EQ(port.read(buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(port.readChar(1000), serialDeviceLost) << "a timed read ends at once";
    EXPECT_EQ(port.close(), 1);
}

// writeText is the base class's own: it must reach an override of write.
TEST(SerialPortWriteText, SendsTheTextWithoutItsNulThroughWrite) {
    // Overrides write alone and keeps its arguments, so the checks show that writeText passes the
    // length without the NUL, hands on the time-out and returns the count from write.
    struct RecordingPort : SerialPort {
        std::string sent;
        int32_t timeoutSeen = 0;
        uint16_t write(const void* buffer, uint16_t count, int32_t timeout) override {
            sent.assign(static_cast<const char*>(buffer), count);
            timeoutSeen = timeout;
            return count;
        }
    } port;
    EXPECT_EQ(port.writeText("$B\r", 250), 3);
    EXPECT_EQ(port.sent, "$B\r");
    EXPECT_EQ(port.timeoutSeen, 250);
    EXPECT_EQ(port.writeText(nullptr, 0), 0);
}

} // namespace
