// Receiving one block: start byte, block number and complement, data, check; every way a
// block can go wrong counts towards the ten consecutive errors that end the transfer.

#include <algorithm>

#include "serial/ymodem_check.h"
#include "serial/ymodem_engine.h"
#include "serial/ymodem_protocol.h"

namespace {

constexpr int maxConsecutiveErrors = 10;
// Failed attempts at the first data block after which the sender is taken to know no CRC.
constexpr int attemptsBeforeChecksum = 2;
constexpr int32_t byteTimeoutMs = 1000;
// How often a wait looks at the keyboard: Escape must end the transfer well within a second.
constexpr int32_t abortCheckMs = 100;
// Shown in place of a block-number byte that did not arrive.
constexpr int missingByte = -8;

} // namespace

YmodemEngine::Block YmodemEngine::receiveBlock() {
    while (consecutiveErrors_ < maxConsecutiveErrors) {
        if (abortRequested()) {
            return Block::aborted;
        }
        switch (attemptBlock()) {
        case Attempt::data:
            return Block::data;
        case Attempt::endOfFile:
            return Block::endOfFile;
        case Attempt::failed:
            return Block::failed;
        case Attempt::aborted:
            return Block::aborted;
        case Attempt::retry:
            break;
        }
    }
    return Block::failed;
}

YmodemEngine::Attempt YmodemEngine::attemptBlock() {
    const int start = waitForByte(blockWaitMs());
    if (abortSeen_) {
        return Attempt::aborted;
    }
    if (start < 0) {
        return failedAttempt();
    }
    const int previousStart = lastStartByte_;
    lastStartByte_ = start;
    if (start == ymodemEot) {
        return Attempt::endOfFile;
    }
    if (start == ymodemCan) {
        return previousStart == ymodemCan ? Attempt::failed : failedAttempt();
    }
    if (start != ymodemSoh && start != ymodemStx) {
        if (discardUntilQuiet() == Flow::aborted) {
            return Attempt::aborted;
        }
        return failedAttempt();
    }
    blockLength_ = start == ymodemSoh ? ymodemShortBlock : ymodemLongBlock;

    const int number = nextByte();
    const int complement = nextByte();
    if (abortSeen_) {
        return Attempt::aborted;
    }
    if (number < 0 || complement < 0 || number + complement != 255) {
        Attempt attempt = badBlock(true);
        if (attempt == Attempt::retry) {
            show("Bad block numbers %02x %02x",
                 static_cast<unsigned>(static_cast<uint16_t>(number)),
                 static_cast<unsigned>(static_cast<uint16_t>(complement)));
        }
        return attempt;
    }

    // The header is always asked for with C, so it always carries a CRC.
    const bool crc = crcMode_ || blockAwaited_ == 0;
    uint8_t check[2];
    if (!readExactly(buffer_.get(), blockLength_) || !readExactly(check, crc ? 2 : 1)) {
        return abortSeen_ ? Attempt::aborted : badBlock(true);
    }

    const long awaited = static_cast<long>(blockAwaited_);
    if (number == ((blockAwaited_ - 1) & 0xFF)) {
        // Our ACK of it was lost: the sender is repeating itself.
        if (Flow flow = sendControl(ymodemAck); flow != Flow::goOn) {
            return flow == Flow::aborted ? Attempt::aborted : Attempt::failed;
        }
        ++consecutiveErrors_;
        show("Duplicate block %ld", awaited);
        return Attempt::retry;
    }
    if (number != (blockAwaited_ & 0xFF)) {
        Attempt attempt = badBlock(false);
        if (attempt == Attempt::retry) {
            show("Bad block number waiting for number %ld", awaited);
        }
        return attempt;
    }
    if (!checkMatches(check)) {
        Attempt attempt = badBlock(false);
        if (attempt == Attempt::retry) {
            show(crc ? "Bad CRC on block number %ld" : "Bad checksum on block number %ld", awaited);
        }
        return attempt;
    }
    show("Read %d byte block %ld", blockLength_, awaited);
    ++blockAwaited_;
    return Attempt::data;
}

bool YmodemEngine::checkMatches(const uint8_t* check) const {
    const size_t count = static_cast<size_t>(blockLength_);
    if (crcMode_ || blockAwaited_ == 0) {
        return ymodemCrc16(buffer_.get(), count) == ((check[0] << 8) | check[1]);
    }
    return ymodemChecksum(buffer_.get(), count) == check[0];
}

YmodemEngine::Attempt YmodemEngine::failedAttempt() {
    ++consecutiveErrors_;
    if (consecutiveErrors_ > attemptsBeforeChecksum && blockAwaited_ == 1 && crcMode_) {
        crcMode_ = false;
    }
    Flow flow = sendRequest();
    if (flow != Flow::goOn) {
        return flow == Flow::aborted ? Attempt::aborted : Attempt::failed;
    }
    return Attempt::retry;
}

// A block that started but went wrong. When the rest of it may still be on its way, the line
// is let fall silent before the block is asked for again, so that the repetition the request
// brings is not thrown away with the remains.
YmodemEngine::Attempt YmodemEngine::badBlock(bool discard) {
    Flow flow = discard ? discardUntilQuiet() : Flow::goOn;
    if (flow == Flow::goOn) {
        flow = sendRequest();
    }
    if (flow != Flow::goOn) {
        return flow == Flow::aborted ? Attempt::aborted : Attempt::failed;
    }
    ++consecutiveErrors_;
    return Attempt::retry;
}

int32_t YmodemEngine::blockWaitMs() const {
    return (blockAwaited_ <= 1 ? 5 : 10) * byteTimeoutMs;
}

int YmodemEngine::waitForByte(int32_t timeoutMs) {
    for (int32_t waited = 0; waited < timeoutMs; waited += abortCheckMs) {
        const int byte = io_.line.readByte(std::min(abortCheckMs, timeoutMs - waited));
        if (byte >= 0) {
            return byte;
        }
        if (abortRequested()) {
            abortSeen_ = true;
            return -1;
        }
    }
    return -1;
}

// Until the line has been quiet for a second. A sender that never falls quiet is given as long
// as a block may take; then the discard ends all the same, as a failed attempt of its caller, so
// that the error limit ends the transfer.
YmodemEngine::Flow YmodemEngine::discardUntilQuiet() {
    const int64_t giveUp = io_.clock.milliseconds() + blockWaitMs();
    uint8_t scratch[256];
    for (;;) {
        if (io_.line.readWaiting(scratch, sizeof scratch) == 0 && waitForByte(byteTimeoutMs) < 0) {
            return abortSeen_ ? Flow::aborted : Flow::goOn;
        }
        if (abortRequested()) {
            return Flow::aborted;
        }
        if (io_.clock.milliseconds() >= giveUp) {
            return Flow::goOn;
        }
    }
}

int YmodemEngine::nextByte() {
    uint8_t byte = 0;
    if (io_.line.readWaiting(&byte, 1) == 1) {
        return byte;
    }
    int received = waitForByte(byteTimeoutMs);
    return received < 0 ? missingByte : received;
}

// Takes what is already waiting in one go and waits (one second at most) only for the rest.
bool YmodemEngine::readExactly(uint8_t* destination, int32_t count) {
    int32_t received = 0;
    while (received < count) {
        received += io_.line.readWaiting(destination + received, count - received);
        if (received == count) {
            break;
        }
        int byte = waitForByte(byteTimeoutMs);
        if (byte < 0) {
            return false;
        }
        destination[received++] = static_cast<uint8_t>(byte);
    }
    return true;
}
