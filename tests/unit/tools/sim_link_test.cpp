/*
 * Drives SimLink over a real pseudo-terminal: the test thread plays the peer that opens the slave,
 * writes a command and compares the reply, while a second thread serves the instrument on the
 * other side. SetUp opens the link and the control pipe, serve() starts the thread in tests that
 * need answers, and TearDown stops it through that pipe. Reads give up after a silence, so an
 * instrument that does not answer fails a comparison instead of hanging the test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "tools/quirno_sim_link.h"

namespace {

// The instrument served on a real pseudo-terminal by a thread, as the quirno-sim program does;
// its control pipe (stop_) also takes the unplug and plug-in commands.
class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(link_.open(error)) << error;
        ASSERT_EQ(pipe(stop_), 0);
    }
    void TearDown() override {
        // Tests that never call serve() have no thread to end. The pipe is closed only after the
        // join, as run() is given its read end until then.
        if (server_.joinable()) {
            (void)!::write(stop_[1], "x", 1);
            server_.join();
        }
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

    void serve(std::optional<SimFlood> flood = std::nullopt) {
        server_ = std::thread([this, flood] { link_.run(instrument_, stop_[0], flood); });
    }

    // A peer that opens the slave the way the terminal does, without touching its settings.
    int openPeer() { return ::open(link_.slaveName().c_str(), O_RDWR | O_NOCTTY); }

    static std::string receive(int fd, std::size_t count) {
        std::string bytes;
        char buffer[65536];
        while (bytes.size() < count) {
            pollfd readable{fd, POLLIN, 0};
            // The 5 s limit holds for each wait, not for the whole read; a timeout, end of file or
            // error gives back what has come so far.
            if (poll(&readable, 1, 5000) != 1) {
                break;
            }
            // Capped so that bytes after the first count stay unread for later checks.
            ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (got <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }

    SimLink link_;
    SimInstrument instrument_;
    std::thread server_;
    int stop_[2] = {-1, -1};
};

const std::string idAnswer = "ID\r\nQUIRNO-SIM simulated meter, serial 0001, firmware 1.0\r\n> ";

TEST_F(SimLinkTest, AnswersAPeerThatClosesAndComesBack) {
    serve();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int peer = openPeer();
        ASSERT_GE(peer, 0);
        ASSERT_EQ(::write(peer, "ID\r", 3), 3);
        EXPECT_EQ(receive(peer, idAnswer.size()), idAnswer);
        ::close(peer);
    }
}

TEST_F(SimLinkTest, SlaveIsRawFromTheStart) {
    int peer = openPeer();
    termios line{};
    tcgetattr(peer, &line);
    // With ECHO on, what the instrument sends would come back to it as input; ICANON would hold
    // bytes back until a line ends, and ISIG would turn control characters into signals.
    EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG), 0u);
    ::close(peer);
}

TEST_F(SimLinkTest, FloodsTheFirstPeerOnly) {
    const int64_t floodBytes = 300000;
    serve(SimFlood{FloodSource(7), floodBytes});
    int peer = openPeer();
    std::string flood = receive(peer, floodBytes);
    FloodSource expected(7);
    // Checked before the loop, which covers only what arrived: a flood cut short would otherwise
    // pass.
    ASSERT_EQ(flood.size(), static_cast<std::size_t>(floodBytes));
    for (std::size_t i = 0; i < flood.size(); ++i) {
        ASSERT_EQ(flood[i], expected.next()) << "at byte " << i;
    }
    ::close(peer);

    peer = openPeer();
    ASSERT_EQ(::write(peer, "ID\r", 3), 3);
    EXPECT_EQ(receive(peer, idAnswer.size()), idAnswer);
    ::close(peer);
}

TEST_F(SimLinkTest, LinkPointsAtTheSlaveAndIsRemovedAtTheEnd) {
    std::string path = ::testing::TempDir() + "quirno-sim-link-test";
    unlink(path.c_str());
    ASSERT_EQ(symlink("/nonexistent/stale", path.c_str()), 0);
    {
        SimLink own;
        std::string error;
        ASSERT_TRUE(own.open(error));
        ASSERT_TRUE(own.makeLink(path, error)) << "a stale link is replaced";
        char target[256] = {};
        // readlink adds no terminator; the zeroed buffer and the size less one keep one in place.
        ASSERT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(target, own.slaveName());
    }
    // lstat looks at the link itself; stat would fail on a dangling link too and so hide one left
    // behind.
    struct stat gone {};
    EXPECT_NE(lstat(path.c_str(), &gone), 0);

    int file = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ::close(file);
    std::string error;
    EXPECT_FALSE(link_.makeLink(path, error)) << "a real file is never replaced";
    unlink(path.c_str());
}

// Waits up to a few seconds for the link to lead somewhere (true) or nowhere (false).
bool linkLeadsSomewhere(const std::string& path, bool expected) {
    for (int i = 0; i < 500; ++i) {
        struct stat target {};
        // stat follows the link, so a missing link and one to a vanished device both count as
        // nowhere. The result says whether the expected state came within 500 tries of 10 ms, not
        // which state it is.
        if ((stat(path.c_str(), &target) == 0) == expected) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

// The unplugged line hangs its peer up and takes its link away; plugged in again, the link
// leads to a new line on which the instrument answers, as a USB adapter put back does.
TEST_F(SimLinkTest, UnplugHangsThePeerUpAndPlugInGivesANewLineAtTheLink) {
    const std::string path = ::testing::TempDir() + "quirno-sim-unplug-test";
    unlink(path.c_str());
    std::string error;
    ASSERT_TRUE(link_.makeLink(path, error)) << error;
    serve();

    int peer = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::write(peer, "ID\r", 3), 3);
    EXPECT_EQ(receive(peer, idAnswer.size()), idAnswer);

    ASSERT_EQ(::write(stop_[1], &SimLink::unplugCommand, 1), 1);
    // The answer was read to its last byte, so the hang-up is what should wake this poll; POLLHUP
    // is reported without being asked for.
    pollfd hungUp{peer, POLLIN, 0};
    ASSERT_EQ(poll(&hungUp, 1, 5000), 1);
    EXPECT_NE(hungUp.revents & POLLHUP, 0);
    EXPECT_TRUE(linkLeadsSomewhere(path, false));
    ::close(peer);

    ASSERT_EQ(::write(stop_[1], &SimLink::plugInCommand, 1), 1);
    ASSERT_TRUE(linkLeadsSomewhere(path, true));
    peer = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::write(peer, "ID\r", 3), 3);
    EXPECT_EQ(receive(peer, idAnswer.size()), idAnswer);
    ::close(peer);
}

} // namespace
