/*
 * Checks how the options given to setLineControl reach a ComPort: handshaking and the DTR and RTS
 * lines take effect when a port is opened, and the rate list decides which rates are offered and
 * how high an open may go. The options are program-wide, so a test sets them before the open they
 * are meant for. A loopback service plays the devices, and its record of flow, lines and requests
 * is what the tests look at.
 */
#include <gtest/gtest.h>

#include "serial/line_control.h"
#include "serial/serial_port.h"
#include "tests/unit/serial/loopback_port_fixture.h"

namespace {

class ComPortLineControlTest : public LoopbackPortTest {
protected:
    // The options would otherwise carry over into the next test; {} means no handshaking, both
    // lines raised and the standard rates.
    void TearDown() override { setLineControl({}); }
};

TEST_F(ComPortLineControlTest, EveryOpenSetsTheLineAsTheOptionsSay) {
    struct Case {
        const char* name;
        LineControl control;
        SerialFlow flow;
        uint16_t outputs;
        bool changed; // the service was asked to change a modem line
    };
    const Case cases[] = {
        {"the original's line", {}, SerialFlow::none, serialModemDtr | serialModemRts, false},
        {"rtscts",
         {SerialFlow::rtsCts, true, true, {}},
         SerialFlow::rtsCts,
         serialModemDtr | serialModemRts,
         false},
        {"xonxoff, DTR off",
         {SerialFlow::xonXoff, false, true, {}},
         SerialFlow::xonXoff,
         serialModemRts,
         true},
        {"RTS off", {SerialFlow::none, true, false, {}}, SerialFlow::none, serialModemDtr, true},
        {"both off", {SerialFlow::none, false, false, {}}, SerialFlow::none, 0, true},
        // A device has them raised already; a network port's server is told.
        {"DTR named on",
         {SerialFlow::none, true, true, {}, serialModemDtr},
         SerialFlow::none,
         serialModemDtr | serialModemRts,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLineControl(c.control);
        // A new service for each row, so that outputChanges holds this row's requests alone. It is
        // declared before the port and so outlives it.
        LoopbackSerialService service;
        doubles_.install(service);
        ComPort port;
        // A reopen with other values, as $C and the setup dialog do, gets the same line.
        for (int32_t baud : {9600, 19200}) {
            SCOPED_TRACE(baud);
            ASSERT_EQ(port.open(3, baud, 'N', 8, 1), 1);
            EXPECT_EQ(service.flow(3), c.flow);
            EXPECT_EQ(service.outputLines(3), c.outputs);
            uint16_t lines = 0;
            EXPECT_EQ(port.modemLines(lines), serialSuccess);
            EXPECT_EQ(lines, c.outputs);
        }
        // The line state cannot tell the last row from the first, as both end with DTR and RTS
        // raised. Only the requests show that a line named in the options is asked for even when
        // it is already up.
        EXPECT_EQ(!service.outputChanges(3).empty(), c.changed);
        port.close();
    }
    // The last row's service went with the loop body, so the seam must point at the fixture's own
    // again.
    doubles_.install(service_);
}

TEST_F(ComPortLineControlTest, HandshakingThePortCannotDoFailsTheOpen) {
    // Without modem lines RTS/CTS cannot be had. The failed open must leave nothing half done: one
    // report, and both the object and its portTable entry marked closed.
    service_.removeModemLines(2);
    setLineControl({SerialFlow::rtsCts, true, true, {}});
    ComPort port;
    EXPECT_EQ(port.open(2, 9600, 'N', 8, 1), 0);
    EXPECT_EQ(reported_, std::vector<std::string>{"Cannot Open Port 0"});
    EXPECT_EQ(int16_t{port.settings().open}, 0);
    EXPECT_EQ(int16_t{portTable[2].open}, 0);
    char byte = 'x';
    EXPECT_EQ(port.write(&byte, 1, 0), 0) << "the line is not used without its handshaking";

    setLineControl({});
    EXPECT_EQ(port.open(2, 9600, 'N', 8, 1), 1) << "the service let the device go again";
}

TEST_F(ComPortLineControlTest, LinesThePortDoesNotHaveLeaveTheOpenStanding) {
    service_.removeModemLines(2);
    // Unlike handshaking, dropping lines the port lacks does not fail the open and is not
    // reported. The lack shows when the lines are asked for: serialNotAvailable while the port is
    // open, serialNotOpen once it is closed.
    setLineControl({SerialFlow::none, false, false, {}});
    ComPort port;
    EXPECT_EQ(port.open(2, 9600, 'N', 8, 1), 1);
    EXPECT_TRUE(reported_.empty());
    uint16_t lines = 0;
    EXPECT_EQ(port.modemLines(lines), serialNotAvailable);
    EXPECT_EQ(port.setModemLines(serialModemDtr, true), serialNotAvailable);
    port.close();
    EXPECT_EQ(port.modemLines(lines), serialNotOpen);
    EXPECT_EQ(port.setModemLines(serialModemDtr, true), serialNotOpen);
}

TEST_F(ComPortLineControlTest, TheRateListIsOfferedAndRaisesTheServiceLimit) {
    EXPECT_EQ(std::vector<int32_t>(offeredBaudRates().begin(), offeredBaudRates().end()),
              std::vector<int32_t>(std::begin(standardBaudRates), std::end(standardBaudRates)));
    ComPort port;
    EXPECT_EQ(port.open(0, 230400, 'N', 8, 1), 0) << "the standard service limit";

    // The list replaces the offered rates, and its highest entry becomes the limit: 3000000 opens,
    // 3000001 does not. 115200 is not listed and still opens, so being offered and being accepted
    // are separate matters.
    setLineControl({SerialFlow::none, true, true, {9600, 230400, 3000000}});
    EXPECT_EQ(std::vector<int32_t>(offeredBaudRates().begin(), offeredBaudRates().end()),
              (std::vector<int32_t>{9600, 230400, 3000000}));
    EXPECT_EQ(port.open(0, 3000000, 'N', 8, 1), 1);
    EXPECT_EQ(port.open(0, 3000001, 'N', 8, 1), 0);
    EXPECT_EQ(port.open(0, 115200, 'N', 8, 1), 1) << "a standard rate always opens";

    // The port is still open at 115200 here; the limit is applied at the next open, so dropping
    // the list counts for a reopen too.
    setLineControl({});
    EXPECT_EQ(port.open(0, 230400, 'N', 8, 1), 0) << "back to the standard limit";
}

} // namespace
