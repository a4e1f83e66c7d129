#pragma once

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

// The far end of a serial line for tests: a pseudo-terminal master whose slave a port opens.
class PtyPair {
public:
    PtyPair() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            const char* name = ptsname(master);
            slavePath = name != nullptr ? name : "";
        }
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ready() const { return master >= 0 && !slavePath.empty(); }
    void closeMaster() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }

    // Everything written, or false once timeoutMs has passed without room.
    bool send(const std::string& bytes, int timeoutMs = 10000) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            pollfd writable{master, POLLOUT, 0};
            if (poll(&writable, 1, timeoutMs) <= 0) {
                return false;
            }
            ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Up to count bytes; fewer when nothing more comes within timeoutMs.
    std::string receive(std::size_t count, int timeoutMs = 5000) {
        std::string bytes;
        char buffer[4096];
        while (bytes.size() < count) {
            pollfd readable{master, POLLIN, 0};
            if (poll(&readable, 1, timeoutMs) <= 0) {
                break;
            }
            std::size_t want = std::min(sizeof buffer, count - bytes.size());
            ssize_t n = ::read(master, buffer, want);
            if (n <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    int master = -1;
    std::string slavePath;
};

// Every byte value, several times over, in an order that is not a plain count.
inline std::string testPattern(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>((i * 31 + i / 256) & 0xFF);
    }
    return bytes;
}
