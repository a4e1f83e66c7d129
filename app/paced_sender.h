#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// How what goes out is paced (--tx-char-delay, --tx-line-delay, --tx-wait, --tx-wait-timeout).
struct Pacing {
    int32_t charDelayMs = 0;      // after each byte, before the next
    int32_t lineDelayMs = 0;      // after each line's end, before the next line (instead of the
                                  // byte delay)
    int waitCharacter = -1;       // after each line's end, until this byte comes back; -1: none
    int32_t waitTimeoutMs = 2000; // the longest that wait lasts

    bool paced() const { return charDelayMs > 0 || lineDelayMs > 0 || waitCharacter >= 0; }
};

// The bytes waiting to go out, handed to the line as the pacing lets them. A line ends with LF,
// or with a CR that no LF follows. Time is the caller's (milliseconds of a monotonic clock), so
// the delays and the wait run against any clock.
class PacedSender {
public:
    // Hands bytes to the line: how many it took (0 when it takes none now).
    using Sink = std::function<std::size_t(const char* bytes, std::size_t count)>;

    void setPacing(const Pacing& pacing) { pacing_ = pacing; }
    const Pacing& pacing() const { return pacing_; }

    void queue(std::string_view bytes) { unsent_.append(bytes.data(), bytes.size()); }
    // Everything not yet sent is dropped; a wait or delay running ends.
    void cancel();
    std::size_t unsent() const { return unsent_.size() - position_; }
    bool idle() const { return unsent() == 0; }

    // Sends what is due at nowMs.
    void step(int64_t nowMs, const Sink& sink);
    // Milliseconds from nowMs until step has something to send: 0 now, -1 nothing queued.
    int32_t msUntilDue(int64_t nowMs) const;
    // Bytes received from the line: what a wait after a line looks for.
    void received(const uint8_t* bytes, std::size_t count);

private:
    bool lineEndsAt(std::size_t index) const;
    int64_t dueAt() const;
    // Of the unsent bytes, how many may go in one piece: up to and with the next line end when
    // lines are paced, all of them otherwise.
    std::size_t pieceLength() const;
    void compact();

    Pacing pacing_;
    std::string unsent_;
    std::size_t position_ = 0;
    int64_t nextAt_ = 0;   // nothing goes before this
    bool waiting_ = false; // for pacing_.waitCharacter, until waitEndsAt_
    int64_t waitEndsAt_ = 0;
};
