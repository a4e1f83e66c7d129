#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include "platform/terminal/terminal_session.h"

namespace {

constexpr int terminalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGCONT};

sigset_t maskOfThisThread() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return mask;
}

// A termination signal taken by another thread would leave the main loop asleep in its poll:
// a started thread blocks them all, and the starter's own mask is as it was.
TEST(TerminalSignalsThread, TheStartedThreadBlocksTheTerminalSignalsAndTheStarterKeepsItsMask) {
    const sigset_t before = maskOfThisThread();
    sigset_t inThread;
    sigemptyset(&inThread);
    std::thread thread =
        startThreadWithTerminalSignalsBlocked([&inThread] { inThread = maskOfThisThread(); });
    ASSERT_TRUE(thread.joinable());
    thread.join();
    const sigset_t after = maskOfThisThread();
    for (int signalNumber : terminalSignals) {
        SCOPED_TRACE(signalNumber);
        EXPECT_EQ(sigismember(&inThread, signalNumber), 1);
        EXPECT_EQ(sigismember(&after, signalNumber), sigismember(&before, signalNumber));
    }
}

} // namespace
