#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>

#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "serial/serial_port.h"
#include "tests/unit/platform/serial/serial_pty_pair.h"
#include "tests/unit/support/test_doubles.h"

namespace {

using namespace std::chrono_literals;

// A ComPort on the POSIX service, COM2 mapped to a fresh pseudo-terminal.
class ComPortOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        doubles_.install(posixSerialService());
        ASSERT_TRUE(pty_.ready());
        ASSERT_TRUE(parsePortPathOption(("/COM2=" + pty_.slavePath).c_str()));
        reports_.clear();
        ErrorReporter::handler = [](const char* message, int16_t) -> int16_t {
            reports_.push_back(message);
            return 0;
        };
    }
    void TearDown() override {
        port_.close();
        ErrorReporter::handler = nullptr;
        clearPortPathOptions();
        doubles_.restore();
    }

    // As the main loop reads: up to 32000 bytes without waiting, and between reads a wait on
    // the notify descriptor; stops when nothing comes for two seconds.
    std::string readLikeTheMainLoop(std::size_t count) {
        std::string bytes;
        std::vector<char> buffer(32000);
        while (bytes.size() < count) {
            uint16_t got = port_.read(buffer.data(), 32000, 0);
            bytes.append(buffer.data(), got);
            if (got == 0) {
                pollfd queued{port_.receiveNotifyDescriptor(), POLLIN, 0};
                if (poll(&queued, 1, 2000) != 1) {
                    break;
                }
            }
        }
        return bytes;
    }

    static inline std::vector<std::string> reports_;
    TestDoubles doubles_;
    PtyPair pty_;
    ComPort port_;
};

TEST_F(ComPortOnPty, BurstWrittenWhileNothingReadsIsKeptInOrder) {
    ASSERT_EQ(port_.open(1, 115200, 'N', 8, 1), 1);
    // About a minute of the line at 115200 baud: far beyond what the kernel buffers for a pty,
    // so the writer gets through only if the port drains the device on its own.
    const std::string burst = testPattern(700 * 1024);
    std::atomic<bool> written{false};
    std::thread writer([&] { written = pty_.send(burst, 20000); });
    writer.join();
    ASSERT_TRUE(written);

    EXPECT_GT(port_.rxCount(), 0);
    std::string received = readLikeTheMainLoop(burst.size());
    ASSERT_EQ(received.size(), burst.size());
    EXPECT_TRUE(received == burst) << "bytes reordered or changed";
    EXPECT_EQ(port_.lineStatus(), 0);
}

TEST_F(ComPortOnPty, FlushInputEmptiesWhatHasArrived) {
    ASSERT_EQ(port_.open(1, 9600, 'N', 8, 1), 1);
    ASSERT_TRUE(pty_.send(std::string(200, 'x')));
    for (int i = 0; i < 500 && port_.rxCount() < 200; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(port_.flushInput(), 1);
    char buffer[64];
    EXPECT_EQ(port_.read(buffer, sizeof buffer, 0), 0);
}

TEST_F(ComPortOnPty, FlushInputDiscardsWhatTheDeviceHeldTooNotOnlyTheQueue) {
    // Bytes on the line before the port opens sit in the kernel until the reader takes them: a
    // flush right after the open must throw them away whichever side of it they are on.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(pty_.send("stale before the open "));
        ASSERT_EQ(port_.open(1, 9600, 'N', 8, 1), 1);
        ASSERT_TRUE(pty_.send("stale after the open "));
        EXPECT_EQ(port_.flushInput(), 1);
        ASSERT_TRUE(pty_.send("fresh"));
        EXPECT_EQ(readLikeTheMainLoop(5), "fresh");
        port_.close();
    }
}

TEST_F(ComPortOnPty, TimedReadsWaitForTheInstrument) {
    ASSERT_EQ(port_.open(1, 115200, 'N', 8, 1), 1);
    std::thread instrument([this] {
        std::this_thread::sleep_for(50ms);
        pty_.send("C");
        std::this_thread::sleep_for(50ms);
        pty_.send("1234");
    });
    EXPECT_EQ(port_.readChar(10000), 'C');
    char block[4];
    EXPECT_EQ(port_.read(block, 4, 10000), 4);
    EXPECT_EQ(std::string(block, 4), "1234");
    instrument.join();
    EXPECT_EQ(port_.readChar(20), serialNoData);
    EXPECT_EQ(port_.writeText("ID\r", 1000), 3);
    EXPECT_EQ(pty_.receive(3), "ID\r");
}

TEST_F(ComPortOnPty, PortHeldByAnotherProgramCannotBeOpened) {
    int ready[2];
    int finish[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(finish), 0);
    pid_t child = fork();
    if (child == 0) {
        // Only the parent keeps these ends: should it fail and end, the child's read sees the end
        // of the pipe instead of waiting for ever.
        ::close(ready[0]);
        ::close(finish[1]);
        ComPort other;
        char opened = other.open(1, 9600, 'N', 8, 1) == 1 ? 'y' : 'n';
        (void)!::write(ready[1], &opened, 1);
        (void)!::read(finish[0], &opened, 1);
        _exit(0);
    }
    char opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');

    EXPECT_EQ(port_.open(1, 9600, 'N', 8, 1), 0);
    EXPECT_EQ(reports_, std::vector<std::string>{"Cannot Open Port"});
    EXPECT_EQ(+port_.settings().open, 0);
    (void)!::write(finish[1], "x", 1);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(port_.open(1, 9600, 'N', 8, 1), 1);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) {
        ::close(fd);
    }
}

TEST_F(ComPortOnPty, UnpluggedDeviceIsNoticedAndTheNextOpenWorks) {
    ASSERT_EQ(port_.open(1, 9600, 'N', 8, 1), 1);
    pty_.closeMaster();
    for (int i = 0; i < 500 && !port_.deviceLost(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(port_.deviceLost());
    char buffer[16];
    EXPECT_EQ(port_.read(buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(port_.close(), 1);
    EXPECT_EQ(+portTable[1].open, 0);
}

// A test that forgets to install its double must not reach the line it maps: the open stops the
// program and says why, where the machine's service would have opened the pseudo-terminal.
TEST(ComPortWithoutService, OpenStopsTheProgramAndNamesTheMissingService) {
    PtyPair pty;
    ASSERT_TRUE(pty.ready());
    ASSERT_TRUE(parsePortPathOption(("/COM2=" + pty.slavePath).c_str()));
    EXPECT_DEATH(ComPort().open(1, 9600, 'N', 8, 1), "no serial service installed");
    clearPortPathOptions();
}

} // namespace
