/*
 * Calls applyLineSettings() and isPseudoTerminal() on a descriptor of its own. Going round the
 * service lets error marking be tried here, since the service leaves it off on a pseudo-terminal.
 */
#include <gtest/gtest.h>
#include <termios.h>

#include "platform/serial/device/line_settings.h"
#include "platform/serial/serial_service.h"
#include "tests/unit/platform/serial/serial_pty_pair.h"

namespace {

// The settings a real serial device gets, tried on a pseudo-terminal's slave.
class SerialLineSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ready());
        // O_NOCTTY keeps the slave from becoming the process's controlling terminal; O_NONBLOCK
        // lets a read without data return at once.
        slave_ = ::open(pty_.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(slave_, 0);
    }
    void TearDown() override { ::close(slave_); }

    PtyPair pty_;
    int slave_ = -1;
};

TEST_F(SerialLineSettings, ErrorMarkingIsSetOnlyWhenAsked) {
    // True comes first, so the second pass also shows that the marking is taken off again.
    for (bool markErrors : {true, false}) {
        SCOPED_TRACE(markErrors);
        ASSERT_EQ(applyLineSettings(slave_, 9600, 'N', 8, 1, markErrors), serialSuccess);
        termios line{};
        tcgetattr(slave_, &line);
        // Compares the whole field, so a leftover such as ICRNL fails too.
        EXPECT_EQ(line.c_iflag, markErrors ? tcflag_t{INPCK | PARMRK} : 0u);
        EXPECT_EQ(line.c_lflag, 0u);
    }
}

TEST_F(SerialLineSettings, MarkedLineEscapesARealFF) {
    ASSERT_EQ(applyLineSettings(slave_, 115200, 'N', 8, 1, true), serialSuccess);
    ASSERT_TRUE(pty_.send("a\xFF"
                          "b"));
    std::string got;
    char buffer[16];
    // Three bytes sent become four, as FF is doubled. At 50 ms a round the wait ends after about 5
    // seconds.
    for (int i = 0; i < 100 && got.size() < 4; ++i) {
        pollfd readable{slave_, POLLIN, 0};
        poll(&readable, 1, 50);
        ssize_t n = ::read(slave_, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    EXPECT_EQ(got, "a\xFF\xFF"
                   "b")
        << "what the port's decoder takes apart again";
}

TEST_F(SerialLineSettings, PseudoTerminalsAreToldFromOtherDevices) {
    EXPECT_TRUE(isPseudoTerminal(slave_));
    EXPECT_FALSE(isPseudoTerminal(pty_.master)) << "the master is not a slave of /dev/ptmx";
    int null = ::open("/dev/null", O_RDONLY);
    EXPECT_FALSE(isPseudoTerminal(null));
    ::close(null);
}

} // namespace
