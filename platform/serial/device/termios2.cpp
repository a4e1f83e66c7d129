/*
 * Sets and reads the line speed through termios2, leaving the other settings as the kernel reports
 * them.
 */
#include "platform/serial/device/termios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool setCustomBaud(int fd, uint32_t baud) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) {
        return false;
    }
    // Both old rate codes must go first, or their bits would mix with BOTHER.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &settings) == 0;
}

int64_t readCustomBaud(int fd) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) {
        return -1;
    }
    return settings.c_ospeed;
}
