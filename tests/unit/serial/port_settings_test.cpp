#include <array>
#include <gtest/gtest.h>

#include "serial/port_settings.h"

namespace {

TEST(PortSettings, EncodesItsFieldsLittleEndianAtTheirOffsets) {
    PortSettings settings;
    settings.port = 10;
    settings.baud = 115200; // 0x0001C200
    settings.parity = 'E';
    settings.dataBits = 7;
    settings.stopBits = 2;
    settings.open = 1;
    // Port takes bytes 0-1, baud 2-5, parity 6, data bits 7-8, stop bits 9-10 and open 11-12, with
    // no padding after the single parity byte.
    const std::array<uint8_t, 13> expected = {0x0A, 0x00, 0x00, 0xC2, 0x01, 0x00, 'E',
                                              0x07, 0x00, 0x02, 0x00, 0x01, 0x00};
    EXPECT_EQ(settings.encode(), expected);
    EXPECT_EQ(PortSettings::decode(expected.data()), settings);
}

TEST(PortSettings, DecodesNegativeAndOutOfRangeValuesUnchanged) {
    // The settings file is outside input: whatever it holds comes back as stored.
    const std::array<uint8_t, 13> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x',
                                           0x00, 0x80, 0x09, 0x00, 0x05, 0x00};
    PortSettings settings = PortSettings::decode(bytes.data());
    EXPECT_EQ(+settings.port, -1);
    // FF FF FF 7F reads as 0x7FFFFFFF; the data bits 00 80 below read as 0x8000, which is -32768
    // when signed.
    EXPECT_EQ(+settings.baud, INT32_MAX);
    EXPECT_EQ(settings.parity, 'x');
    EXPECT_EQ(+settings.dataBits, INT16_MIN);
    EXPECT_EQ(+settings.stopBits, 9);
    EXPECT_EQ(+settings.open, 5);
    EXPECT_EQ(settings.encode(), bytes);
}

TEST(PortSettings, ResetToDefaultsKeepsThePort) {
    PortSettings settings{3, 300, 'M', 5, 2, 1};
    settings.resetToDefaults();
    EXPECT_EQ(settings, (PortSettings{3, 9600, 'N', 8, 1, 0}));
}

// The setup dialog reopens the port and the lost-port watch gives up on it by this comparison:
// every value of the line counts, the open flag does not.
TEST(PortSettings, SameLineComparesPortAndLineButNotTheOpenFlag) {
    const PortSettings line{2, 19200, 'E', 7, 2, 1};
    const struct {
        const char* name;
        PortSettings other;
        bool same;
    } cases[] = {
        {"identical", {2, 19200, 'E', 7, 2, 1}, true},
        {"closed", {2, 19200, 'E', 7, 2, 0}, true},
        {"port", {3, 19200, 'E', 7, 2, 1}, false},
        {"baud", {2, 9600, 'E', 7, 2, 1}, false},
        {"parity", {2, 19200, 'O', 7, 2, 1}, false},
        {"data bits", {2, 19200, 'E', 8, 2, 1}, false},
        {"stop bits", {2, 19200, 'E', 7, 1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line.sameLine(c.other), c.same);
    }
}

} // namespace
