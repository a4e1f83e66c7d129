/*
 * Checks on real pseudo-terminals that the chosen flow control and rate reach the device each time
 * the line is set: at the first open, by the script command $C, by the setup dialog and on the
 * reopen after a loss. COM1 is mapped to a symbolic link, so a second device can appear under the
 * same path. The settings are read back through the master, which makes the kernel's view the one
 * compared.
 */
#include <chrono>
#include <filesystem>
#include <termios.h>
#include <thread>

#include "app/port_watch.h"
#include "app/script_commands.h"
#include "platform/serial/device/termios2.h"
#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "serial/line_control.h"
#include "tests/unit/app/temporary_folder.h"
#include "tests/unit/app/terminal_fixture.h"
#include "tests/unit/platform/serial/serial_pty_pair.h"
#include "ui/setup_dialog.h"

namespace {

// The terminal on the real serial service, COM1 a link to a pseudo-terminal's slave, so that
// the device can go and another take its place. The master reports the slave's settings.
class LineOptionsOnPtyTest : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        terminal.port.close();
        doubles_.install(posixSerialService());
        // Only the path is fixed here. The link itself is made by pointLinkAt(), which has to run
        // before a port is opened.
        link_ = folder_.file("com1");
        ASSERT_TRUE(parsePortPathOption(("/COM1=" + link_).c_str()));
    }
    void TearDown() override {
        terminal.port.close();
        clearPortPathOptions();
        // The line control and the path options outlive the fixture, so both are reset for the
        // tests that follow.
        setLineControl({});
        TerminalTest::TearDown();
    }

    struct Line {
        tcflag_t flowFlags; // CRTSCTS, IXON and IXOFF as set
        int64_t baud;
    };
    static Line lineOf(const PtyPair& pty) {
        termios line{};
        EXPECT_EQ(tcgetattr(pty.master, &line), 0);
        // The masks drop the other flags, so that a line compares equal when its flow control
        // does. The rate is read separately, as a number instead of a termios speed code.
        return {(line.c_cflag & CRTSCTS) | (line.c_iflag & (IXON | IXOFF)),
                readCustomBaud(pty.master)};
    }
    static tcflag_t flagsOf(SerialFlow flow) {
        return flow == SerialFlow::rtsCts    ? tcflag_t{CRTSCTS}
               : flow == SerialFlow::xonXoff ? tcflag_t{IXON | IXOFF}
                                             : 0;
    }

    void pointLinkAt(const PtyPair& pty) {
        // create_symlink() throws if the path exists, while remove() accepts a missing one, as on
        // the first call.
        std::filesystem::remove(link_);
        std::filesystem::create_symlink(pty.slavePath, link_);
    }

    TemporaryFolder folder_;
    std::string link_;
};

TEST_F(LineOptionsOnPtyTest, TheFlowAndTheRateHoldAtEveryOpen) {
    for (SerialFlow flow : {SerialFlow::none, SerialFlow::rtsCts, SerialFlow::xonXoff}) {
        SCOPED_TRACE(static_cast<int>(flow));
        // These two rates are the whole list, which is why one step on from 460800 in the dialog
        // wraps round to 9600.
        setLineControl({flow, false, true, {9600, 460800}});
        const tcflag_t flags = flagsOf(flow);
        // Both pairs exist at the same time, so their slave paths differ and the second is
        // untouched until the reopen.
        PtyPair first;
        PtyPair second;
        ASSERT_TRUE(first.ready() && second.ready());
        pointLinkAt(first);

        ASSERT_EQ(terminal.port.open(0, 9600, 'N', 8, 1), 1) << "DTR off on a pty is no failure";
        Line line = lineOf(first);
        EXPECT_EQ(line.flowFlags, flags) << "start-up's open";
        EXPECT_EQ(line.baud, 9600);

        runScriptCommand("$C COM1:460800,N,8,1");
        line = lineOf(first);
        EXPECT_EQ(line.flowFlags, flags) << "after $C";
        EXPECT_EQ(line.baud, 460800) << "a rate of the list, beyond the standard limit";

        // The keys are queued first because the dialog reads them before it returns. Escape leaves
        // it with the new rate in force.
        keys_.push(' '); // 460800 steps round to 9600
        keys_.push(key_codes::escape);
        serialSetupDialog();
        line = lineOf(first);
        EXPECT_EQ(line.flowFlags, flags) << "after F5";
        EXPECT_EQ(line.baud, 9600);

        // The device goes; another comes at the same path and is opened with the same line.
        first.closeMaster();
        // The hang-up reaches the port in real time, so it is polled for up to 200 times 10 ms,
        // two seconds. The retry further down runs on the test's clock instead.
        for (int i = 0; i < 200 && !terminal.port.deviceLost(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        watchPort();
        ASSERT_EQ(terminal.portLost, 1);
        pointLinkAt(second);
        clock_.advance(portRetryHundredths);
        watchPort();
        ASSERT_EQ(terminal.portLost, 0);
        line = lineOf(second);
        EXPECT_EQ(line.flowFlags, flags) << "after the reopen";
        EXPECT_EQ(line.baud, 9600);

        terminal.port.close();
    }
}

} // namespace
