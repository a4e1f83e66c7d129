/*
 * Checks the port list from its wording down to the devices. describePort gets made-up statuses,
 * printPorts has twelve network ports that do not answer, and serialDeviceStatus looks at real
 * files, links and pseudo-terminals. Port mappings are shared by the whole process, so the test
 * that sets them clears them again. The device tests work in a temporary folder of their own.
 */
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/gnu_options.h"
#include "platform/serial/device/device_status.h"
#include "platform/serial/serial_device_paths.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/platform/serial/fake_network_server.h"
#include "tests/unit/platform/serial/serial_pty_pair.h"

namespace {

using State = SerialDeviceStatus::State;

// Builds a status without touching a device. error is an errno value, and target is filled in just
// for a path that is a link.
SerialDeviceStatus status(State state, int error = 0, std::string target = {}) {
    SerialDeviceStatus result;
    result.state = state;
    result.error = error;
    result.target = std::move(target);
    return result;
}

TEST(PortList, EachLineNamesThePortItsDeviceAndWhatCanBeDone) {
    struct Case {
        int16_t port;
        const char* path;
        SerialDeviceStatus status;
        const char* line;
    };
    // Ports count from 0, so 11 is COM12. The label is padded to 7 columns and a short path to 16,
    // while a longer path is followed by two spaces. The state picks the wording: EACCES reads
    // differently for denied and for unreadable, and the system's own error text appears for
    // refused and unreadable.
    const Case cases[] = {
        {0, "/dev/ttyS0", status(State::missing, ENOENT), "COM1   /dev/ttyS0      not present"},
        {11, "/dev/ttyACM3", status(State::usable),
         "COM12  /dev/ttyACM3    present, read and write allowed"},
        {4, "/dev/ttyUSB0", status(State::denied, EACCES),
         "COM5   /dev/ttyUSB0    present, no permission \u2014 add yourself to the dialout group"},
        {0, "/dev/serial/by-id/usb-Maker_1-if00", status(State::usable, 0, "/dev/ttyUSB1"),
         "COM1   /dev/serial/by-id/usb-Maker_1-if00 -> /dev/ttyUSB1  present, read and write "
         "allowed"},
        {1, "/tmp/plain", status(State::notCharacterDevice),
         "COM2   /tmp/plain      present, not a character device"},
        {2, "/dev/ttyS2", status(State::refused, EROFS),
         "COM3   /dev/ttyS2      present, not usable: Read-only file system"},
        {3, "/locked/ttyS3", status(State::unreadable, EACCES),
         "COM4   /locked/ttyS3   cannot be checked: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(describePort(c.port, c.path, c.status), c.line);
    }
}

TEST(PortList, NetworkPortsAreAskedAtOnceWithinOneConnectBound) {
    FakeServer server(0);
    // While the server's queue is full, a connection attempt gets no answer, which makes the
    // asking run into its time limit.
    FullQueue queue(server);
    ASSERT_TRUE(queue.full());
    const std::string name = "tcp:127.0.0.1:" + std::to_string(server.port());
    for (int port = 1; port <= 12; ++port) {
        ASSERT_TRUE(parsePortPathOption(("/COM" + std::to_string(port) + "=" + name).c_str()));
    }
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    // Each port may wait 5 s. In turn that would be 12 * 5 = 60 s, all at once about 5, so the
    // limit of 10 s below tells the two apart.
    printPorts(out);
    const auto took = std::chrono::steady_clock::now() - start;
    // Cleared before the checks, because a fatal one would leave the test with the mappings still
    // in place.
    clearPortPathOptions();
    // One after another, the twelve would take a minute.
    EXPECT_LT(took, std::chrono::seconds(10)) << "the bound holds for the whole list";
    std::istringstream lines(out.str());
    std::string line;
    for (int port = 1; port <= 12; ++port) {
        SCOPED_TRACE(port);
        // The lines come in port order although the ports are asked together. A missing line ends
        // the test here, before an old one is compared again.
        ASSERT_TRUE(std::getline(lines, line));
        const std::string column = port < 10 ? "   " : "  ";
        EXPECT_EQ(line, "COM" + std::to_string(port) + column + name +
                            "  cannot be opened: no answer within 5 s");
    }
}

class DeviceStatus : public ::testing::Test {
protected:
    // Without the folder the paths below would point elsewhere; a fatal failure here keeps the
    // test body from running.
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

    void link(const std::string& target, const std::string& name) {
        // A link can be made to a target that does not exist, which the dangling case relies on.
        std::filesystem::create_symlink(target, folder_.file(name));
    }

    TemporaryFolder folder_;
};

TEST_F(DeviceStatus, PathsThatLeadToNoDeviceAreMissingOrNoCharacterDevice) {
    folder_.write("plain", "x");
    link(folder_.file("gone"), "dangling");
    struct Case {
        const char* name;
        std::string path;
        State state;
    };
    // A path below a plain file fails with another errno than a missing file does, yet counts as
    // missing too. The dangling link exists itself, but what it leads to decides.
    const Case cases[] = {
        {"no such file", folder_.file("ttyUSB9"), State::missing},
        {"below a plain file", folder_.file("plain/ttyUSB0"), State::missing},
        {"a link whose target has gone (an unplugged adapter's by-id name)",
         folder_.file("dangling"), State::missing},
        {"a plain file", folder_.file("plain"), State::notCharacterDevice},
        {"a directory", folder_.path(), State::notCharacterDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serialDeviceStatus(c.path).state, c.state);
    }
}

TEST_F(DeviceStatus, ALinkIsFollowedToItsDevice) {
    // The slave side of a pseudo-terminal is a real character device, so no serial hardware is
    // needed.
    PtyPair pty;
    ASSERT_TRUE(pty.ready());
    link(pty.slavePath, "usb-Maker_Adapter_1234-if00-port0");

    const SerialDeviceStatus linked =
        serialDeviceStatus(folder_.file("usb-Maker_Adapter_1234-if00-port0"));
    EXPECT_EQ(linked.state, State::usable);
    EXPECT_EQ(linked.target, pty.slavePath);

    // Opened by its own path the device is just as usable, but there is no link and so no target
    // to report.
    const SerialDeviceStatus direct = serialDeviceStatus(pty.slavePath);
    EXPECT_EQ(direct.state, State::usable);
    EXPECT_EQ(direct.target, "");
}

// The state a user without the device's group sees. Root may open anything, so as root the
// check runs in a child that has given up root for the unprivileged "nobody".
TEST_F(DeviceStatus, AUserWithoutAccessIsDenied) {
    PtyPair pty;
    ASSERT_TRUE(pty.ready());
    if (::geteuid() != 0) {
        // Mode 0 shuts out the owner as well, so an ordinary user can be denied on a device of
        // their own.
        ASSERT_EQ(::chmod(pty.slavePath.c_str(), 0), 0);
        const SerialDeviceStatus denied = serialDeviceStatus(pty.slavePath);
        EXPECT_EQ(denied.state, State::denied);
        EXPECT_EQ(denied.error, EACCES);
        return;
    }
    // 0600 leaves access to the owner alone, which the user in the child is not.
    ASSERT_EQ(::chmod(pty.slavePath.c_str(), 0600), 0);
    // Giving up root cannot be undone, so it happens in a child and the other tests keep their
    // rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The groups go first and the user last, since changing groups needs the rights that
        // setuid gives away. Status 100 reports that a step failed; otherwise the exit status
        // carries the state. _exit keeps the child from running the parent's cleanup.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(100);
        }
        ::_exit(static_cast<int>(serialDeviceStatus(pty.slavePath).state));
    }
    int wait = 0;
    ASSERT_EQ(::waitpid(child, &wait, 0), child);
    ASSERT_TRUE(WIFEXITED(wait));
    // Tells a child that could not change its user from one that got a wrong state; only the
    // latter is a failure.
    if (WEXITSTATUS(wait) == 100) {
        GTEST_SKIP() << "this sandbox does not let root become another user";
    }
    EXPECT_EQ(WEXITSTATUS(wait), static_cast<int>(State::denied));
}

} // namespace
