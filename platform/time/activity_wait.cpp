#include "platform/time/activity_wait.h"

#include <array>
#include <poll.h>

bool waitForActivity(std::span<const int> descriptors, int32_t timeoutMilliseconds) {
    // The loop waits on a keyboard and a serial port: a handful is plenty.
    std::array<pollfd, 8> entries{};
    nfds_t count = 0;
    for (int descriptor : descriptors) {
        if (descriptor >= 0 && count < entries.size()) {
            entries[count++] = pollfd{descriptor, POLLIN, 0};
        }
    }
    const int result =
        ::poll(entries.data(), count, timeoutMilliseconds < 0 ? -1 : timeoutMilliseconds);
    return result > 0;
}
