/*
 * Resolves a host and opens a TCP connection to it under one deadline that covers both steps. The
 * look-up runs in a detached thread that shares its result through a counted object, so the caller
 * can give up while the resolver is still busy. The addresses are then tried in turn until one
 * connects, and the last error decides which failure is reported. BackgroundConnect runs this
 * whole sequence in another detached thread and passes the socket on through shared state guarded
 * by a mutex.
 */
#include "platform/serial/network/connect.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/terminal/terminal_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// The look-up's result, shared with its thread, which may outlive the caller's wait.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int code = 0;
    int systemError = 0; // errno of the look-up's thread, with EAI_SYSTEM
    addrinfo* addresses = nullptr;
    ~Lookup() {
        if (addresses != nullptr) {
            freeaddrinfo(addresses);
        }
    }
};

// The thread gets its own copies of host and port and a share of the Lookup, because the caller's
// address may be gone before getaddrinfo returns. Whoever drops the last share frees the address
// list.
std::shared_ptr<Lookup> startLookup(const NetworkAddress& address) {
    auto lookup = std::make_shared<Lookup>();
    auto run = [lookup, host = address.host, port = address.port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        int code = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
        // Read before the lock is taken, since a later call in this thread could overwrite errno.
        int error = errno;
        std::lock_guard lock(lookup->mutex);
        lookup->code = code;
        lookup->systemError = error;
        lookup->addresses = found;
        lookup->finished = true;
        lookup->done.notify_all();
    };
    std::thread thread = startThreadWithTerminalSignalsBlocked(std::move(run));
    if (thread.joinable()) {
        thread.detach();
    } else {
        // Without a thread nobody else touches the result, so no lock is needed. Setting finished
        // lets the caller's wait end at once with this error.
        lookup->finished = true;
        lookup->code = EAI_SYSTEM;
        lookup->systemError = EAGAIN;
    }
    return lookup;
}

// Clamped at 0 because poll takes a negative timeout as "wait without end". A remainder under one
// millisecond also gives 0.
int millisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Interactive use: a typed key goes out at once; a peer that vanished without a word is noticed.
void tuneSocket(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    // After 10 s of silence up to 3 probes go out 5 s apart, so an idle connection to a vanished
    // peer breaks after about 25 s.
    int idle = 10;
    int interval = 5;
    int probes = 3;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// 0 when connected, else the errno of the failure (ETIMEDOUT at the deadline).
int connectOne(const addrinfo& address, Clock::time_point deadline, int& fd) {
    fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                address.ai_protocol);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        // An interrupted connect goes on in the background just like one in progress, so both wait
        // for the socket to become writable instead of calling connect again.
        while (error == EINPROGRESS || error == EINTR) {
            pollfd watched{fd, POLLOUT, 0};
            int ready = poll(&watched, 1, millisecondsLeft(deadline));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                error = ETIMEDOUT;
                break;
            }
            // Writable means that the attempt is over, not that it succeeded. SO_ERROR gives the
            // result, and its 0 on success also ends the loop.
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                error = errno;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        fd = -1;
        return error;
    }
    tuneSocket(fd);
    return 0;
}

NetworkConnection failed(NetworkConnection::Failure failure, std::string reason) {
    NetworkConnection connection;
    connection.failure = failure;
    connection.reason = std::move(reason);
    return connection;
}

// Rounds up to whole seconds: 5000 gives "5 s" and 1500 gives "2 s", so a short bound is not shown
// as 0.
std::string timeOutText(int32_t milliseconds) {
    return "no answer within " + std::to_string((milliseconds + 999) / 1000) + " s";
}

} // namespace

NetworkConnection connectWithin(const NetworkAddress& address, int32_t milliseconds) {
    using Failure = NetworkConnection::Failure;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::shared_ptr<Lookup> lookup = startLookup(address);
    std::unique_lock lock(lookup->mutex);
    // The wait releases the mutex, so the look-up's thread can store its result. The predicate
    // covers a look-up that finished before the wait began.
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        return failed(Failure::timedOut, timeOutText(milliseconds));
    }
    if (lookup->code != 0) {
        const char* why = lookup->code == EAI_SYSTEM ? std::strerror(lookup->systemError)
                                                     : gai_strerror(lookup->code);
        return failed(Failure::unresolved, std::string("name does not resolve: ") + why);
    }
    // This value is what gets reported if the address list is empty.
    int lastError = EHOSTUNREACH;
    for (const addrinfo* entry = lookup->addresses; entry != nullptr; entry = entry->ai_next) {
        NetworkConnection connection;
        lastError = connectOne(*entry, deadline, connection.fd);
        if (lastError == 0) {
            return connection;
        }
        // The deadline is common to all addresses, so once it has passed the remaining ones would
        // have no time left.
        if (lastError == ETIMEDOUT) {
            break;
        }
    }
    switch (lastError) {
    case ETIMEDOUT:
        return failed(Failure::timedOut, timeOutText(milliseconds));
    case ECONNREFUSED:
        return failed(Failure::refused, "connection refused");
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL:
        return failed(Failure::unreachable, std::strerror(lastError));
    default:
        return failed(Failure::system, std::strerror(lastError));
    }
}

// Both sides take the mutex before they look at these fields. Whichever comes second, the finished
// attempt or the destructor, sees what the other did and closes a socket that nobody took.
struct BackgroundConnect::Shared {
    std::mutex mutex;
    bool abandoned = false;
    std::optional<NetworkConnection> outcome; // set when the attempt is over
};

BackgroundConnect::BackgroundConnect(const NetworkAddress& address, int32_t milliseconds)
    : shared_(std::make_shared<Shared>()) {
    // Captures the shared state and not this, since the object may be destroyed while the attempt
    // runs.
    auto run = [shared = shared_, address, milliseconds] {
        NetworkConnection connection = connectWithin(address, milliseconds);
        std::lock_guard lock(shared->mutex);
        if (shared->abandoned) {
            if (connection.fd >= 0) {
                ::close(connection.fd);
            }
            return;
        }
        shared->outcome = std::move(connection);
    };
    std::thread thread = startThreadWithTerminalSignalsBlocked(std::move(run));
    if (thread.joinable()) {
        thread.detach();
    } else {
        // No thread exists to race with, so the failure is stored without the lock, and the first
        // take() hands it out.
        shared_->outcome = failed(NetworkConnection::Failure::system, std::strerror(EAGAIN));
    }
}

// Does not wait for the attempt to end: it marks it as abandoned, and closes a socket that has
// arrived but was not taken.
BackgroundConnect::~BackgroundConnect() {
    std::lock_guard lock(shared_->mutex);
    shared_->abandoned = true;
    if (shared_->outcome && shared_->outcome->fd >= 0) {
        ::close(shared_->outcome->fd);
    }
}

// Leaves the stored outcome empty, so the destructor cannot close a socket that now belongs to the
// caller.
std::optional<NetworkConnection> BackgroundConnect::take() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->outcome, std::nullopt);
}

NetworkConnection probeNetworkPort(const NetworkAddress& address, int32_t milliseconds) {
    NetworkConnection connection = connectWithin(address, milliseconds);
    if (connection.fd >= 0) {
        ::close(connection.fd);
        connection.fd = -1;
    }
    return connection;
}
