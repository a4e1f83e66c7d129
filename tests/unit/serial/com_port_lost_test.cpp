#include <gtest/gtest.h>

#include "serial/serial_port.h"
#include "tests/unit/serial/loopback_port_fixture.h"

namespace {

using ComPortLostTest = LoopbackPortTest;

// A lost device is given back while the object keeps what it was opened with, so that the
// status bar, the setup dialog and a saving of the settings still see them, and so that it can
// be opened again with them; nothing is reported.
TEST_F(ComPortLostTest, ReleasingALostDeviceKeepsItsSettingsForTheReopen) {
    ComPort port;
    ASSERT_EQ(port.open(5, 19200, 'E', 7, 2), 1);
    service_.loseDevice(5);
    port.releaseLostDevice();
    ASSERT_EQ(service_.closes().size(), 1u);
    EXPECT_EQ(service_.closes()[0], 5);
    const PortSettings kept = port.settings();
    PortSettings expected;
    expected.port = 5;
    expected.baud = 19200;
    expected.parity = 'E';
    expected.dataBits = 7;
    expected.stopBits = 2;
    EXPECT_TRUE(kept == expected) << "open 0, the rest as opened";
    EXPECT_EQ(portTable[5].open, 0);
    EXPECT_FALSE(port.deviceLost());
    char buffer[4];
    EXPECT_EQ(port.read(buffer, sizeof buffer, 0), 0);

    port.releaseLostDevice();
    EXPECT_EQ(service_.closes().size(), 1u) << "a closed port is left alone";
    ComPort other;
    EXPECT_EQ(other.open(5, 9600, 'N', 8, 1), 1) << "the port is free for any object";
    other.close();
    EXPECT_EQ(port.open(kept.port, kept.baud, kept.parity, kept.dataBits, kept.stopBits), 1);
    EXPECT_TRUE(reported_.empty());
}

} // namespace
