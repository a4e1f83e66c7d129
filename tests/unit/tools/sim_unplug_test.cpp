#include "tools/quirno_sim_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

const std::string idAnswer = "ID\r\nQUIRNO-SIM simulated meter, serial 0001, firmware 1.0\r\n> ";

// What a peer reads within a few seconds, up to count bytes.
std::string receive(int fd, std::size_t count) {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 5000) != 1) {
            break;
        }
        ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// Waits up to a few seconds for the link to lead somewhere (true) or nowhere (false).
bool linkLeadsSomewhere(const std::string& path, bool expected) {
    for (int i = 0; i < 500; ++i) {
        struct stat target {};
        if ((stat(path.c_str(), &target) == 0) == expected) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

// The unplugged line hangs its peer up and takes its link away; plugged in again, the link
// leads to a new line on which the instrument answers, as a USB adapter put back does.
TEST(SimUnplug, UnplugHangsThePeerUpAndPlugInGivesANewLineAtTheLink) {
    const std::string path = ::testing::TempDir() + "quirno-sim-unplug-test";
    unlink(path.c_str());
    SimLink link;
    SimInstrument instrument;
    std::string error;
    ASSERT_TRUE(link.open(error)) << error;
    ASSERT_TRUE(link.makeLink(path, error)) << error;
    int control[2];
    ASSERT_EQ(pipe(control), 0);
    std::thread server([&] { link.run(instrument, control[0], std::nullopt); });

    int peer = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::write(peer, "ID\r", 3), 3);
    EXPECT_EQ(receive(peer, idAnswer.size()), idAnswer);

    ASSERT_EQ(::write(control[1], &SimLink::unplugCommand, 1), 1);
    pollfd hungUp{peer, POLLIN, 0};
    ASSERT_EQ(poll(&hungUp, 1, 5000), 1);
    EXPECT_NE(hungUp.revents & POLLHUP, 0);
    EXPECT_TRUE(linkLeadsSomewhere(path, false));
    ::close(peer);

    ASSERT_EQ(::write(control[1], &SimLink::plugInCommand, 1), 1);
    ASSERT_TRUE(linkLeadsSomewhere(path, true));
    peer = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::write(peer, "ID\r", 3), 3);
    EXPECT_EQ(receive(peer, idAnswer.size()), idAnswer);
    ::close(peer);

    ASSERT_EQ(::write(control[1], "x", 1), 1);
    server.join();
    ::close(control[0]);
    ::close(control[1]);
    unlink(path.c_str());
}

} // namespace
