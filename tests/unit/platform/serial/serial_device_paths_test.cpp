/*
 * Checks how port numbers become device paths, first by the built-in table and then with
 * /COMn=path options laid over it, and how a path naming a pseudo-terminal itself is told from a
 * link or another device. Ports count from 0 but options from 1, so /COM1 sets port 0.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/serial/serial_device_paths.h"
#include "tests/unit/platform/serial/serial_pty_pair.h"

namespace {

class SerialDevicePaths : public ::testing::Test {
protected:
    // Options are stored outside the fixture, so a mapping left behind would show up in later
    // tests of the same process.
    void TearDown() override { clearPortPathOptions(); }
};

TEST_F(SerialDevicePaths, PortsMapToTheirDeviceFamilies) {
    // Three families of four: port / 4 picks the family and port % 4 the number in it, so port 6
    // is /dev/ttyUSB2.
    const char* expected[] = {"/dev/ttyS0",   "/dev/ttyS1",   "/dev/ttyS2",   "/dev/ttyS3",
                              "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3",
                              "/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2", "/dev/ttyACM3"};
    for (int16_t port = 0; port < 12; ++port) {
        SCOPED_TRACE(port);
        EXPECT_EQ(serialDevicePath(port), expected[port]);
    }
    EXPECT_EQ(serialDevicePath(-1), "");
    EXPECT_EQ(serialDevicePath(12), "");
}

TEST_F(SerialDevicePaths, OptionMapsOnePortForTheRun) {
    struct Case {
        const char* argument;
        int16_t port; // -1: not an option
        const char* path;
    };
    // COM may be in either case, the number runs from 1 to 12 without a leading zero, and the path
    // must not be empty. Only the first = separates, so /CoM10=x=y gives port 9 the path x=y.
    const Case cases[] = {
        {"/COM1=/dev/pts/7", 0, "/dev/pts/7"},
        {"/com12=/tmp/sim link", 11, "/tmp/sim link"},
        {"/CoM10=x=y", 9, "x=y"},
        {"/COM5=/dev/serial/by-id/usb-1", 4, "/dev/serial/by-id/usb-1"},
        {"/COM0=/dev/pts/1", -1, nullptr},
        {"/COM13=/dev/pts/1", -1, nullptr},
        {"/COM01=/dev/pts/1", -1, nullptr},
        {"/COM123=/dev/pts/1", -1, nullptr},
        {"/COM=/dev/pts/1", -1, nullptr},
        {"/COM1", -1, nullptr},
        {"/COM1=", -1, nullptr},
        {"/COM1:/dev/pts/1", -1, nullptr},
        {"COM1=/dev/pts/1", -1, nullptr},
        {"/CO", -1, nullptr},
        {"/", -1, nullptr},
        {"", -1, nullptr},
        {"/$COM1=x", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Without this the port mapped by the row before would fail the /dev/tty check below.
        clearPortPathOptions();
        EXPECT_EQ(parsePortPathOption(c.argument), c.port >= 0);
        for (int16_t port = 0; port < 12; ++port) {
            if (port == c.port) {
                EXPECT_EQ(serialDevicePath(port), c.path);
            } else {
                // rfind() from position 0 can match only at the start, making this a prefix test:
                // an accepted option changes its own port alone, a refused one changes none.
                EXPECT_EQ(serialDevicePath(port).rfind("/dev/tty", 0), 0u) << port;
            }
        }
    }
    EXPECT_FALSE(parsePortPathOption(nullptr));
}

TEST_F(SerialDevicePaths, ALaterOptionForThePortWins) {
    parsePortPathOption("/COM2=/first");
    parsePortPathOption("/com2=/second");
    EXPECT_EQ(serialDevicePath(1), "/second");
}

TEST_F(SerialDevicePaths, APseudoTerminalNamedDirectlyIsToldFromALinkAndARealPort) {
    PtyPair pty;
    ASSERT_TRUE(pty.ready());
    const std::string pts = pty.slavePath;
    const std::string link =
        (std::filesystem::temp_directory_path() / ("quirno-pts-link-" + std::to_string(getpid())))
            .string();
    // create_symlink() throws if the name exists, as it may after a run that ended early under the
    // same process id.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pts, link);
    struct Case {
        std::string path;
        bool direct;
    };
    // For a slave /dev/pts/3 the second row is /dev/pts/../pts/3, which still counts as direct;
    // the link does not, though it leads to the same device.
    const Case cases[] = {
        {pts, true},
        {"/dev/pts/../pts/" + pts.substr(pts.rfind('/') + 1), true},
        {link, false},
        {"/dev/ttyS0", false},
        {"/dev/serial/by-id/usb-Maker_Adapter-if00-port0", false},
        {"tcp:localhost:4000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(namesPseudoTerminalDirectly(c.path), c.direct);
    }
    // Closing the master takes the slave's entry out of /dev/pts, so both answers must now hold
    // without a device behind the path.
    pty.closeMaster();
    EXPECT_TRUE(namesPseudoTerminalDirectly(pts)) << "also once it has gone";
    EXPECT_FALSE(namesPseudoTerminalDirectly(link)) << "a dangling link may be pointed anew";
    std::filesystem::remove(link);
}

} // namespace
