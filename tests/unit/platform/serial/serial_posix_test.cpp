#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <vector>

#include "platform/serial/device/termios2.h"
#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "tests/unit/platform/serial/serial_pty_pair.h"

namespace {

using namespace std::chrono_literals;

// COM1 is mapped to the slave of a fresh pseudo-terminal.
class PosixSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ready());
        ASSERT_TRUE(parsePortPathOption(("/COM1=" + pty_.slavePath).c_str()));
    }
    void TearDown() override { clearPortPathOptions(); }

    std::unique_ptr<SerialHandle> open(int32_t baud = 115200, char parity = 'N',
                                       int16_t dataBits = 8, int16_t stopBits = 1) {
        return service_.open(0, baud, parity, dataBits, stopBits);
    }

    // Waits until count bytes are queued or the time is up; the bytes, in order.
    std::string readAll(SerialHandle& handle, std::size_t count) {
        std::string bytes;
        auto end = std::chrono::steady_clock::now() + 10s;
        char buffer[32000];
        while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
            service_.readBlock(handle, buffer, sizeof buffer);
            bytes.append(buffer, handle.count);
            if (handle.count == 0) {
                service_.idle(handle, SerialWait::receivedData, 100);
            }
        }
        return bytes;
    }

    // The main loop's sleep between batches: the notify descriptor and, while the program reads
    // a slow line itself, the device after the rest it was given. True when something woke it.
    bool sleepBetweenBatches(SerialHandle& handle, int milliseconds = 5000) {
        const ReceiveWatch watch = service_.batchReceives(handle);
        pollfd watched[2] = {{service_.receiveNotifyDescriptor(handle), POLLIN, 0},
                             {watch.device, POLLIN, 0}};
        bool woken = watch.restMilliseconds > 0 && poll(watched, 1, watch.restMilliseconds) > 0;
        woken = woken || poll(watched, 2, milliseconds) > 0;
        service_.wokeUp(handle);
        return woken;
    }

    // The next sleep's watch once the reader has handed a slow line over (it does so just after
    // queueing the small read the program has taken).
    ReceiveWatch handedOver(SerialHandle& handle) {
        ReceiveWatch watch = service_.batchReceives(handle);
        for (int i = 0; i < 2000 && watch.device < 0; ++i) {
            service_.wokeUp(handle);
            std::this_thread::sleep_for(1ms);
            watch = service_.batchReceives(handle);
        }
        return watch;
    }

    PtyPair pty_;
    SerialService& service_ = posixSerialService();
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(PosixSerialTest, LineSettingsReachTheDevice) {
    // A pty keeps speed, stop bits and stick parity but ignores data bits and PARENB.
    struct Case {
        int32_t baud;
        char parity;
        int16_t dataBits;
        int16_t stopBits;
        speed_t speed; // 0: a rate without a B constant
        tcflag_t kept;
    };
    const Case cases[] = {
        {9600, 'N', 8, 1, B9600, 0},
        {115200, 'e', 7, 2, B115200, CSTOPB},
        {1200, 'M', 7, 1, B1200, CMSPAR | PARODD},
        {300, 's', 5, 2, B300, CMSPAR | CSTOPB},
        {57600, 'O', 6, 1, B57600, PARODD},
        {31250, 'N', 8, 1, 0, 0},
        {1, 'N', 8, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        auto handle = open(c.baud, c.parity, c.dataBits, c.stopBits);
        ASSERT_EQ(handle->status, serialSuccess);

        termios line{}; // the master reports the slave's settings
        ASSERT_EQ(tcgetattr(pty_.master, &line), 0);
        EXPECT_EQ(line.c_iflag, 0u) << "no error marking on a pseudo-terminal";
        EXPECT_EQ(line.c_oflag, 0u);
        EXPECT_EQ(line.c_lflag, 0u);
        EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
        EXPECT_EQ(line.c_cflag & (CSTOPB | CMSPAR | PARODD | CRTSCTS), c.kept);
        EXPECT_EQ(line.c_cc[VMIN], 1);
        EXPECT_EQ(line.c_cc[VTIME], 0);
        if (c.speed != 0) {
            EXPECT_EQ(cfgetospeed(&line), c.speed);
        } else {
            EXPECT_EQ(readCustomBaud(pty_.master), c.baud);
        }
        EXPECT_EQ(service_.close(*handle), serialSuccess);
    }
}

TEST_F(PosixSerialTest, SetLineParametersChangesAnOpenPort) {
    auto handle = open(9600);
    ASSERT_EQ(service_.setLineParameters(*handle, 19200, 'N', 8, 2), serialSuccess);
    termios line{};
    tcgetattr(pty_.master, &line);
    EXPECT_EQ(cfgetospeed(&line), speed_t{B19200});
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(service_.setLineParameters(*handle, 230400, 'N', 8, 1), serialBadParameter);
}

TEST_F(PosixSerialTest, OpenFailsForRefusedValuesAndMissingDevices) {
    struct Case {
        const char* name;
        const char* path;
        int32_t baud;
        char parity;
        int16_t dataBits;
        int16_t stopBits;
        int16_t status;
    };
    const Case cases[] = {
        {"baud 0", nullptr, 0, 'N', 8, 1, serialBadParameter},
        {"baud 230400", nullptr, 230400, 'N', 8, 1, serialBadParameter},
        {"parity X", nullptr, 9600, 'X', 7, 1, serialBadParameter},
        {"data bits 4", nullptr, 9600, 'N', 4, 1, serialBadParameter},
        {"stop bits 0", nullptr, 9600, 'N', 8, 0, serialBadParameter},
        {"no such device", "/dev/ttyNoSuchPort9", 9600, 'N', 8, 1, serialNoDevice},
        {"not a terminal", "/dev/null", 9600, 'N', 8, 1, serialNoDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path != nullptr) {
            parsePortPathOption((std::string("/COM1=") + c.path).c_str());
        }
        auto handle = open(c.baud, c.parity, c.dataBits, c.stopBits);
        EXPECT_EQ(handle->status, c.status);
        char byte = 0;
        EXPECT_EQ(service_.readBlock(*handle, &byte, 1), serialNotOpen);
        EXPECT_EQ(service_.writeBlock(*handle, "x", 1), serialNotOpen);
        EXPECT_EQ(service_.close(*handle), serialNotOpen);
    }
    EXPECT_EQ(service_.open(12, 9600, 'N', 8, 1)->status, serialNoDevice);
}

TEST_F(PosixSerialTest, CloseGivesBackTheSettingsFoundAtOpen) {
    // Held open by the test so the slave keeps its settings between the opens.
    int slave = ::open(pty_.slavePath.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios before{};
    tcgetattr(slave, &before);
    auto handle = open(2400, 'E', 7, 2);
    ASSERT_EQ(handle->status, serialSuccess);
    service_.close(*handle);
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    ::close(slave);
}

TEST_F(PosixSerialTest, EveryByteValueCrossesBothWays) {
    auto handle = open();
    ASSERT_EQ(handle->status, serialSuccess);
    std::string all = testPattern(256 * 4);
    all += "\xFF\xFF";

    ASSERT_TRUE(pty_.send(all));
    EXPECT_EQ(readAll(*handle, all.size()), all);
    EXPECT_EQ(service_.lineStatus(*handle), 0) << "escaped FF is data, not an error";

    ASSERT_EQ(service_.writeBlock(*handle, all.data(), static_cast<uint16_t>(all.size())),
              serialSuccess);
    EXPECT_EQ(handle->count, all.size());
    EXPECT_EQ(service_.writeByte(*handle, 0x0A), serialSuccess);
    EXPECT_EQ(pty_.receive(all.size() + 1), all + "\n") << "no output translation";
}

TEST_F(PosixSerialTest, ASecondOpenOfAHeldPortFails) {
    auto first = open();
    ASSERT_EQ(first->status, serialSuccess);
    EXPECT_EQ(open()->status, serialPortInUse) << "same process";

    int ready[2];
    int finish[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(finish), 0);
    service_.close(*first);
    pid_t child = fork();
    if (child == 0) {
        // Only the parent keeps these ends: should it fail and end, the child's read sees the end
        // of the pipe instead of waiting for ever.
        ::close(ready[0]);
        ::close(finish[1]);
        auto held = open();
        char status = held->status == serialSuccess ? 'y' : 'n';
        (void)!::write(ready[1], &status, 1);
        (void)!::read(finish[0], &status, 1);
        _exit(0);
    }
    char status = 0;
    ASSERT_EQ(::read(ready[0], &status, 1), 1);
    ASSERT_EQ(status, 'y');
    EXPECT_EQ(open()->status, serialPortInUse) << "held by another process";
    (void)!::write(finish[1], "x", 1);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(open()->status, serialSuccess) << "free again once the other process is gone";
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) {
        ::close(fd);
    }
}

TEST_F(PosixSerialTest, NotifyDescriptorIsReadableWhileBytesAreQueued) {
    auto handle = open();
    int fd = service_.receiveNotifyDescriptor(*handle);
    ASSERT_GE(fd, 0);
    pollfd notify{fd, POLLIN, 0};
    EXPECT_EQ(poll(&notify, 1, 0), 0);

    pty_.send("abc");
    EXPECT_EQ(poll(&notify, 1, 5000), 1);
    EXPECT_EQ(readAll(*handle, 3), "abc");
    EXPECT_EQ(poll(&notify, 1, 0), 0) << "drained: not readable";
}

// The main loop's way of reading: sleep between batches, take what is queued or waits in the
// device.
TEST_F(PosixSerialTest, BatchedReceivesKeepEveryByteInOrderAndCloseEndsASleep) {
    auto handle = open();
    std::string sent;
    std::string received;
    char buffer[32000];
    std::thread sender([this, &sent] {
        for (int piece = 0; piece < 60; ++piece) {
            const std::string text = "line " + std::to_string(piece) + "\r\n";
            pty_.send(text);
            sent += text;
            if (piece % 7 == 0) {
                std::this_thread::sleep_for(3ms); // pieces that come slowly, as a paced line's
            }
        }
    });
    while (received.size() < 60 * 8 && sleepBetweenBatches(*handle, 500)) {
        service_.readBlock(*handle, buffer, sizeof buffer);
        received.append(buffer, handle->count);
    }
    sender.join();
    while (received.size() < sent.size() && sleepBetweenBatches(*handle)) {
        service_.readBlock(*handle, buffer, sizeof buffer);
        received.append(buffer, handle->count);
    }
    EXPECT_EQ(received, sent);

    pty_.send("timed");
    EXPECT_EQ(readAll(*handle, 5), "timed") << "a timed read after batching";

    pty_.send("x");
    ASSERT_TRUE(sleepBetweenBatches(*handle));
    service_.readBlock(*handle, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, handle->count), "x");
    // The reader sleeps while the program has the device; the close must end that sleep.
    EXPECT_EQ(service_.close(*handle), serialSuccess);
}

// A slow line goes to the program after a small read; the reader takes it back after a large
// read, and when the program stays away from the device (a dialog holds it) the bytes are still
// queued as they come.
TEST_F(PosixSerialTest, ASlowLineIsReadByTheProgramUntilItStaysAway) {
    auto handle = open();
    char buffer[32000];
    auto readText = [&] {
        service_.readBlock(*handle, buffer, sizeof buffer);
        return std::string(buffer, handle->count);
    };
    EXPECT_EQ(service_.batchReceives(*handle).device, -1) << "the reader has the device first";
    service_.wokeUp(*handle);
    pty_.send("a");
    ASSERT_TRUE(sleepBetweenBatches(*handle));
    EXPECT_EQ(readText(), "a");

    ReceiveWatch watch = handedOver(*handle);
    EXPECT_GE(watch.device, 0) << "after a small read the program reads the device itself";
    EXPECT_GT(watch.restMilliseconds, 0);
    pty_.send("b");
    pollfd device{watch.device, POLLIN, 0};
    ASSERT_EQ(poll(&device, 1, 5000), 1);
    service_.wokeUp(*handle);
    EXPECT_EQ(readText(), "b");

    // Away from the device: no read, no sleep; the reader queues what comes.
    pty_.send("c");
    pollfd notify{service_.receiveNotifyDescriptor(*handle), POLLIN, 0};
    ASSERT_EQ(poll(&notify, 1, 5000), 1) << "the reader took the device back";
    EXPECT_EQ(readText(), "c");
    EXPECT_EQ(service_.batchReceives(*handle).device, -1);
    service_.wokeUp(*handle);

    // Back to the program, then a large piece: the reader takes the line again.
    pty_.send("d");
    ASSERT_TRUE(sleepBetweenBatches(*handle));
    EXPECT_EQ(readText(), "d");
    ASSERT_GE(handedOver(*handle).device, 0);
    const std::string large(3000, 'L');
    pty_.send(large);
    std::this_thread::sleep_for(20ms);
    service_.wokeUp(*handle);
    std::string received = readText();
    while (received.size() < large.size() && sleepBetweenBatches(*handle)) {
        received += readText();
    }
    EXPECT_EQ(received, large);
    EXPECT_EQ(service_.batchReceives(*handle).device, -1);
    service_.wokeUp(*handle);
    EXPECT_EQ(service_.close(*handle), serialSuccess);
}

// Each read of the device is marked with the time it was read, by the reader thread and by
// the program reading a slow line itself; bytes read apart and taken together keep both marks.
TEST_F(PosixSerialTest, ReadsReportWhenTheirBytesCameOffTheDevice) {
    auto handle = open();
    MonotonicClock& clock = service_.clock();
    char buffer[64];
    const int64_t before = clock.milliseconds();
    pty_.send("a");
    pollfd notify{service_.receiveNotifyDescriptor(*handle), POLLIN, 0};
    ASSERT_EQ(poll(&notify, 1, 5000), 1);
    const int64_t queuedA = clock.milliseconds();
    std::this_thread::sleep_for(50ms);
    const int64_t sentB = clock.milliseconds();
    pty_.send("b");
    // What the reads took and when it came, the offsets counted over all of them.
    std::string received;
    std::vector<ReceiveMark> marks;
    for (int i = 0; i < 5000 && received.size() < 2; ++i) {
        service_.readBlock(*handle, buffer, sizeof buffer);
        for (const ReceiveMark& mark : service_.receiveMarks(*handle)) {
            marks.push_back({received.size() + mark.offset, mark.milliseconds});
        }
        received.append(buffer, handle->count);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(received, "ab");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1].offset, 1u);
    EXPECT_GE(marks[0].milliseconds, before);
    EXPECT_LE(marks[0].milliseconds, queuedA);
    EXPECT_GE(marks[1].milliseconds, sentB) << "b came 50 ms after a";
    EXPECT_LE(marks[1].milliseconds, clock.milliseconds());

    EXPECT_EQ(service_.close(*handle), serialSuccess);

    // The program's own read of the device, after the hand-over.
    handle = open();
    EXPECT_EQ(service_.batchReceives(*handle).device, -1);
    service_.wokeUp(*handle);
    pty_.send("c");
    ASSERT_TRUE(sleepBetweenBatches(*handle));
    service_.readBlock(*handle, buffer, sizeof buffer);
    ASSERT_EQ(std::string(buffer, handle->count), "c");
    const ReceiveWatch watch = handedOver(*handle);
    ASSERT_GE(watch.device, 0);
    const int64_t sentD = clock.milliseconds();
    pty_.send("d");
    pollfd device{watch.device, POLLIN, 0};
    ASSERT_EQ(poll(&device, 1, 5000), 1);
    service_.wokeUp(*handle);
    service_.readBlock(*handle, buffer, sizeof buffer);
    ASSERT_EQ(std::string(buffer, handle->count), "d");
    marks = service_.receiveMarks(*handle);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_GE(marks[0].milliseconds, sentD);
    EXPECT_LE(marks[0].milliseconds, clock.milliseconds());
    EXPECT_EQ(service_.close(*handle), serialSuccess);
}

// A flood while batching: large reads are held back from the program until the line pauses or a
// read's worth is queued; every byte still arrives, in order, and the flood's end is announced.
TEST_F(PosixSerialTest, AFloodWhileBatchingKeepsEveryByteAndAnnouncesItsEnd) {
    auto handle = open();
    std::string sent;
    for (int i = 0; i < 300000; ++i) {
        sent += static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    std::thread sender([this, &sent] {
        for (std::size_t at = 0; at < sent.size(); at += 5000) {
            pty_.send(sent.substr(at, 5000));
        }
    });
    std::string received;
    char buffer[32000];
    // As the main loop does: batching asked for before every sleep.
    while (received.size() < sent.size() && sleepBetweenBatches(*handle)) {
        service_.readBlock(*handle, buffer, sizeof buffer);
        received.append(buffer, handle->count);
    }
    sender.join();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);

    // One large piece, read at once and held: the quiet after it announces it.
    const std::string last(3000, 'L');
    pty_.send(last);
    received.clear();
    while (received.size() < last.size() && sleepBetweenBatches(*handle)) {
        service_.readBlock(*handle, buffer, sizeof buffer);
        received.append(buffer, handle->count);
    }
    EXPECT_EQ(received, last);
    EXPECT_EQ(service_.close(*handle), serialSuccess);
}

TEST_F(PosixSerialTest, HangUpOfTheFarEndIsReportedWithoutSpinning) {
    auto handle = open();
    pty_.send("before");
    EXPECT_EQ(readAll(*handle, 6), "before");
    pty_.closeMaster();
    for (int i = 0; i < 500 && !service_.deviceLost(*handle); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(service_.deviceLost(*handle));

    double cpuBefore = cpuSeconds();
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(cpuSeconds() - cpuBefore, 0.2) << "the reader thread must block, not spin";

    char buffer[16];
    EXPECT_EQ(service_.readBlock(*handle, buffer, sizeof buffer), serialDeviceLost);
    EXPECT_EQ(handle->count, 0);
    EXPECT_LT(service_.writeByte(*handle, 'x'), 0);
    EXPECT_EQ(service_.close(*handle), serialSuccess);
}

TEST_F(PosixSerialTest, HangUpWithNothingQueuedWakesASleeperOnTheNotifyDescriptor) {
    auto handle = open();
    const int notify = service_.receiveNotifyDescriptor(*handle);
    ASSERT_GE(notify, 0);
    pollfd watched{notify, POLLIN, 0};
    ASSERT_EQ(poll(&watched, 1, 0), 0) << "nothing received yet";
    pty_.closeMaster();
    EXPECT_EQ(poll(&watched, 1, 5000), 1) << "the loss did not wake the descriptor";
    EXPECT_TRUE(service_.deviceLost(*handle));
    EXPECT_EQ(service_.close(*handle), serialSuccess);
}

// A transfer's timed reads take the device from the reader, batches give it back and forth:
// every byte still arrives once and in order, large pieces and small ones alike.
TEST_F(PosixSerialTest, TimedAndBatchedReadsInTurnKeepEveryByteInOrder) {
    auto handle = open();
    std::string sent;
    std::string received;
    char buffer[32000];
    for (int piece = 0; piece < 40; ++piece) {
        const std::string text =
            std::string(piece % 3 == 0 ? 1100 : 40, static_cast<char>('a' + piece % 26)) +
            std::to_string(piece);
        pty_.send(text);
        sent += text;
        if (piece % 2 == 0) {
            received += readAll(*handle, sent.size() - received.size());
        } else {
            while (received.size() < sent.size() && sleepBetweenBatches(*handle)) {
                service_.readBlock(*handle, buffer, sizeof buffer);
                received.append(buffer, handle->count);
            }
        }
    }
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(service_.close(*handle), serialSuccess);
}

TEST_F(PosixSerialTest, HangUpWhileTheProgramReadsTheDeviceIsReportedOnce) {
    auto handle = open();
    char buffer[16];
    service_.batchReceives(*handle); // batching before the first byte comes
    service_.wokeUp(*handle);
    pty_.send("a");
    ASSERT_TRUE(sleepBetweenBatches(*handle));
    service_.readBlock(*handle, buffer, sizeof buffer);
    ASSERT_GE(handedOver(*handle).device, 0);
    service_.wokeUp(*handle);
    pty_.closeMaster();
    ASSERT_TRUE(sleepBetweenBatches(*handle));
    EXPECT_EQ(service_.readBlock(*handle, buffer, sizeof buffer), serialDeviceLost);
    EXPECT_TRUE(service_.deviceLost(*handle));
    EXPECT_EQ(service_.batchReceives(*handle).device, -1) << "a lost device is not watched";
    service_.wokeUp(*handle);
    EXPECT_EQ(service_.close(*handle), serialSuccess);
}

TEST_F(PosixSerialTest, BreakKeepsTheReceiverRunning) {
    auto handle = open();
    std::thread sender([this] { pty_.send("during"); });
    EXPECT_EQ(service_.sendBreak(*handle, 100), serialSuccess);
    sender.join();
    EXPECT_EQ(readAll(*handle, 6), "during");
}

} // namespace
