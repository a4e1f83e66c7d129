#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/terminal/standard_descriptors.h"

namespace {

bool isDevNull(int descriptor) {
    struct stat opened {};
    struct stat devNull {};
    return fstat(descriptor, &opened) == 0 && stat("/dev/null", &devNull) == 0 &&
           opened.st_rdev == devNull.st_rdev && S_ISCHR(opened.st_mode);
}

// Started with 0, 1 or 2 closed, the program must not hand that number to the first file it
// opens (a port or a log would then get what is meant for the terminal). Run in a child, whose
// descriptors the test may close.
TEST(StandardDescriptorsTest, ClosedOnesAreTakenBeforeAnyFileIsOpened) {
    for (int closed = 0; closed <= 2; ++closed) {
        SCOPED_TRACE(closed);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(closed);
            reserveStandardDescriptors();
            const int file = open("/dev/zero", O_RDONLY);
            _exit(file > 2 && isDevNull(closed) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(StandardDescriptorsTest, OpenOnesAreLeftAlone) {
    struct stat before {};
    ASSERT_EQ(fstat(1, &before), 0);
    reserveStandardDescriptors();
    struct stat after {};
    ASSERT_EQ(fstat(1, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

} // namespace
