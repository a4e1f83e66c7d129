#include "platform/terminal/standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void reserveStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number is the one just found closed.
            ::open("/dev/null", O_RDWR);
        }
    }
}
