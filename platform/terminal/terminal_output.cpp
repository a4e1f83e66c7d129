/*
 * Loops over partial writes until all bytes are out; on false, part of the data may already have
 * reached the terminal.
 */
#include "platform/terminal/terminal_output.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr int stalledTerminalMs = 5000;
}

bool writeToTerminal(int descriptor, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{descriptor, POLLOUT, 0};
            // The limit applies to each wait, not the whole call: a slow terminal that keeps
            // taking bytes does not run into it.
            const int ready = ::poll(&room, 1, stalledTerminalMs);
            if (ready > 0 && (room.revents & POLLOUT)) {
                continue;
            }
            if (ready < 0 && errno == EINTR) {
                continue;
            }
        }
        return false;
    }
    return true;
}
