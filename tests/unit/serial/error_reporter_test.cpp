/*
 * Checks the reporter's message path and the out-of-memory handler that constructing an
 * ErrorReporter installs. The handler ends the process, so it runs in death tests, which compare
 * the exit code and the text sent to standard error.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <new>
#include <unistd.h>

#include "serial/error_reporter.h"

namespace {

TEST(ErrorReporter, ReportsThroughTheSharedHandlerWhileEnabled) {
    // Static, because a lambda that is to become a plain function pointer cannot capture locals.
    static const char* seenMessage = nullptr;
    static int16_t seenCode = 0;
    ErrorReporter reporter;
    EXPECT_EQ(reporter.report("Port Conflict", 0), 0) << "no handler: nothing shown";

    ErrorReporter::handler = [](const char* message, int16_t code) -> int16_t {
        seenMessage = message;
        seenCode = code;
        return 42;
    };
    EXPECT_EQ(errorReporter.report("Cannot Open Port", 3), 42) << "shared by every reporter";
    EXPECT_STREQ(seenMessage, "Cannot Open Port");
    EXPECT_EQ(seenCode, 3);

    // The switch belongs to one object, while the handler is shared; it stays set here, and only
    // this reporter falls silent.
    reporter.enabled = 0;
    seenMessage = nullptr;
    EXPECT_EQ(reporter.report("Port Conflict", 0), 0);
    EXPECT_EQ(seenMessage, nullptr);
    ErrorReporter::handler = nullptr;
}

// The death test's standard output goes to its standard error, where the matcher looks.
[[noreturn]] void runNewHandlerWithStdoutOnStderr() {
    // Empties the buffer first, or earlier output would land in the redirected stream and break
    // the match from the start of the text.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::get_new_handler()();
    // Reached only if the handler returns, and then the exit code 1 is missed.
    std::abort();
}

TEST(OutOfMemory, ResetsTheScreenThenPrintsAndExitsWith1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ErrorReporter reporter; // installs the handler
    outOfMemoryScreenReset = [] { std::fputs("[text mode 3]", stdout); };
    EXPECT_EXIT(runNewHandlerWithStdoutOnStderr(), ::testing::ExitedWithCode(1),
                "^\\[text mode 3\\]Cannot allocate memory\\.  Aborting \\.\\.\\.\n$");
    outOfMemoryScreenReset = nullptr;
}

TEST(OutOfMemory, RunsOnAFailedAllocation) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends an impossible allocation itself";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ErrorReporter reporter;
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            // Larger than any machine has: new itself calls the handler.
            volatile std::size_t huge = std::size_t{1} << 62;
            char* memory = new char[huge];
            memory[0] = 1;
        },
        ::testing::ExitedWithCode(1), "Cannot allocate memory\\.  Aborting \\.\\.\\.");
}

} // namespace
