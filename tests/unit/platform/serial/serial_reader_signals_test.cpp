#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "tests/unit/platform/serial/serial_pty_pair.h"

namespace {

// The blocked-signal mask of one thread of this process, as the kernel reports it.
uint64_t blockedSignals(const std::string& task) {
    std::ifstream status("/proc/self/task/" + task + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0) {
            return std::strtoull(line.c_str() + 7, nullptr, 16);
        }
    }
    return 0;
}

std::vector<std::string> threadsOtherThanThis() {
    std::vector<std::string> tasks;
    DIR* folder = opendir("/proc/self/task");
    for (dirent* entry = folder != nullptr ? readdir(folder) : nullptr; entry != nullptr;
         entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != std::to_string(gettid())) {
            tasks.push_back(name);
        }
    }
    if (folder != nullptr) {
        closedir(folder);
    }
    return tasks;
}

constexpr uint64_t bit(int signalNumber) {
    return uint64_t{1} << (signalNumber - 1);
}

// A termination signal taken by the reader thread would leave the main loop asleep in its
// poll; the reader must leave them all to the main thread, which keeps its own mask.
TEST(SerialReaderSignals, TheReaderThreadLeavesTerminationSignalsToTheMainThread) {
    PtyPair pty;
    ASSERT_TRUE(pty.ready());
    ASSERT_TRUE(parsePortPathOption(("/COM1=" + pty.slavePath).c_str()));
    const uint64_t mainBefore = blockedSignals(std::to_string(gettid()));
    const std::vector<std::string> before = threadsOtherThanThis();

    SerialService& service = posixSerialService();
    auto handle = service.open(0, 9600, 'N', 8, 1);
    ASSERT_EQ(handle->status, serialSuccess);
    std::vector<std::string> readers;
    for (const std::string& task : threadsOtherThanThis()) {
        if (std::find(before.begin(), before.end(), task) == before.end()) {
            readers.push_back(task);
        }
    }
    ASSERT_EQ(readers.size(), 1u);
    const uint64_t reader = blockedSignals(readers[0]);
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGCONT}) {
        SCOPED_TRACE(signalNumber);
        EXPECT_NE(reader & bit(signalNumber), 0u);
    }
    EXPECT_EQ(blockedSignals(std::to_string(gettid())), mainBefore);
    service.close(*handle);
    clearPortPathOptions();
}

} // namespace
