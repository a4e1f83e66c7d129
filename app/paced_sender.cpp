/*
 * Keeps outgoing bytes in one string with a read position and releases them piece by piece as time
 * and received bytes allow. Each step hands due pieces to the sink and sets when the next may go;
 * msUntilDue reads the same due time, so a caller can sleep until then. A wait after a line ends
 * when received sees the awaited byte or when its timeout passes. The times given to step and
 * msUntilDue must come from the same clock.
 */
#include "app/paced_sender.h"

#include <algorithm>
#include <limits>

namespace {

// Sent bytes are cut off the front of the queue once this many have gone.
constexpr std::size_t compactAfter = 64 * 1024;

} // namespace

// waitEndsAt_ can keep its old value, as it is read only while waiting_ is set.
void PacedSender::cancel() {
    unsent_.clear();
    position_ = 0;
    waiting_ = false;
    nextAt_ = 0;
}

// In "a\r\n" only the LF ends the line, but a CR that is last in the queue counts at once, without
// waiting to see whether an LF is queued later.
bool PacedSender::lineEndsAt(std::size_t index) const {
    const char byte = unsent_[index];
    return byte == '\n' ||
           (byte == '\r' && (index + 1 >= unsent_.size() || unsent_[index + 1] != '\n'));
}

int64_t PacedSender::dueAt() const {
    // The awaited byte never shortens the line delay. With a delay of 100 ms and a timeout of
    // 2000, a byte coming after 30 ms makes the next line due at 100; with no byte it is due at
    // 2000.
    return waiting_ ? std::max(nextAt_, waitEndsAt_) : nextAt_;
}

std::size_t PacedSender::pieceLength() const {
    const std::size_t left = unsent();
    if (pacing_.charDelayMs > 0) {
        return 1;
    }
    if (pacing_.lineDelayMs <= 0 && pacing_.waitCharacter < 0) {
        return left;
    }
    // With "ab\rcd" unsent the piece is 3 bytes long, CR included; a last line without an end goes
    // whole.
    for (std::size_t i = position_; i < unsent_.size(); ++i) {
        if (lineEndsAt(i)) {
            return i - position_ + 1;
        }
    }
    return left;
}

void PacedSender::compact() {
    if (position_ == unsent_.size()) {
        unsent_.clear();
        position_ = 0;
    } else if (position_ >= compactAfter) {
        // Erasing moves all that remains to the front, so it is not done after every piece.
        unsent_.erase(0, position_);
        position_ = 0;
    }
}

void PacedSender::step(int64_t nowMs, const Sink& sink) {
    while (unsent() > 0 && nowMs >= dueAt()) {
        // Being due means that the byte came or the timeout passed, so the wait is over either
        // way.
        waiting_ = false;
        const std::size_t piece = pieceLength();
        // Capped so that a sink reporting more than it was offered cannot push position_ past the
        // end of the queue.
        const std::size_t taken = std::min(sink(unsent_.data() + position_, piece), piece);
        const bool lineEnded = taken > 0 && lineEndsAt(position_ + taken - 1);
        position_ += taken;
        if (taken < piece) {
            // The line takes no more now; the caller comes back on its next pass.
            break;
        }
        if (lineEnded && (pacing_.lineDelayMs > 0 || pacing_.waitCharacter >= 0)) {
            nextAt_ = nowMs + std::max(pacing_.lineDelayMs, 0);
            waiting_ = pacing_.waitCharacter >= 0;
            waitEndsAt_ = nowMs + std::max(pacing_.waitTimeoutMs, 0);
        } else if (pacing_.charDelayMs > 0) {
            // nowMs is fixed during the call, so a delay set here or above ends the loop; without
            // pacing the loop goes on until the queue is empty or the sink takes less than it was
            // offered.
            nextAt_ = nowMs + pacing_.charDelayMs;
        }
    }
    compact();
}

int32_t PacedSender::msUntilDue(int64_t nowMs) const {
    if (unsent() == 0) {
        return -1;
    }
    const int64_t rest = dueAt() - nowMs;
    return rest <= 0
               ? 0
               : static_cast<int32_t>(std::min<int64_t>(rest, std::numeric_limits<int32_t>::max()));
}

void PacedSender::received(const uint8_t* bytes, std::size_t count) {
    // Ends the wait only; nextAt_ still holds the next line back. Bytes that arrive while no wait
    // is running are not remembered.
    if (waiting_ && std::find(bytes, bytes + count, static_cast<uint8_t>(pacing_.waitCharacter)) !=
                        bytes + count) {
        waiting_ = false;
    }
}
