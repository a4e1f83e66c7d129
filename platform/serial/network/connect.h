#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/serial/network/address.h"

// How long resolving the name and connecting may take together before the open fails.
constexpr int32_t networkConnectMilliseconds = 5000;

struct NetworkConnection {
    enum class Failure { none, unresolved, refused, unreachable, timedOut, system };
    int fd = -1; // a connected, non-blocking TCP socket; -1 on failure
    Failure failure = Failure::none;
    // Why it failed, for a person: "connection refused", "no answer within 5 s" ...
    std::string reason;
};

// Resolves the host and connects to the first of its addresses that answers, all within
// milliseconds. The name is looked up in a thread of its own, so a resolver that hangs cannot
// hold the caller past the bound.
NetworkConnection connectWithin(const NetworkAddress& address, int32_t milliseconds);

// Whether the server answers now: connects and closes again at once, sending nothing. The
// result's fd is always -1.
NetworkConnection probeNetworkPort(const NetworkAddress& address, int32_t milliseconds);

// connectWithin in a thread of its own, for a caller that must not wait for it (a lost port
// tried again while the program goes on). Dropping it abandons the attempt: a connection made
// afterwards is closed at once.
class BackgroundConnect {
public:
    BackgroundConnect(const NetworkAddress& address, int32_t milliseconds);
    ~BackgroundConnect();
    BackgroundConnect(const BackgroundConnect&) = delete;
    BackgroundConnect& operator=(const BackgroundConnect&) = delete;

    // The outcome once the attempt is over, handed out once (the caller then owns the socket);
    // empty while it goes on.
    std::optional<NetworkConnection> take();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};
