// The engine's side of the conversation: control bytes and the cancel sequence sent against a
// deadline, the abort check, and the status messages.

#include <algorithm>
#include <cstdarg>
#include <cstdint>

#include "serial/ymodem_deadline_write.h"
#include "serial/ymodem_engine.h"
#include "serial/ymodem_protocol.h"

namespace {

constexpr int32_t controlByteSeconds = 30;
constexpr int32_t cancelSequenceSeconds = 60;

} // namespace

// The header is asked for with C whatever crcMode_ says. Block 1 gets C until failedAttempt clears
// crcMode_, then NAK. From block 2 on NAK is sent in both modes and changes nothing about the
// check in use.
uint8_t YmodemEngine::requestCharacter() const {
    if (blockAwaited_ == 0) {
        return ymodemCrcRequest;
    }
    if (blockAwaited_ == 1) {
        return crcMode_ ? ymodemCrcRequest : ymodemNak;
    }
    return ymodemNak;
}

YmodemEngine::Flow YmodemEngine::sendControl(uint8_t byte) {
    return sendWithDeadline(&byte, 1, controlByteSeconds, "%d sec left to WriteChar");
}

YmodemEngine::Flow YmodemEngine::sendCancel() {
    uint8_t sequence[20];
    for (int i = 0; i < 10; ++i) {
        // One pass fills both halves: CAN at 0 to 9, BS at 10 to 19.
        sequence[i] = ymodemCan;
        sequence[10 + i] = ymodemBs;
    }
    // The abort check runs during this write too, so another Esc while the line is busy cuts the
    // sequence short.
    return sendWithDeadline(sequence, sizeof sequence, cancelSequenceSeconds,
                            "%d sec to complete WriteBuffer");
}

YmodemEngine::Flow YmodemEngine::sendWithDeadline(const uint8_t* data, int16_t count,
                                                  int32_t seconds, const char* secondsLeftFormat) {
    return asFlow<Flow>(writeUntilDeadline(
        io_.line, io_.clock, data, count, seconds, [this] { return abortRequested(); }, io_.status,
        [this, secondsLeftFormat](int32_t left) { show(secondsLeftFormat, left); }));
}

// Reports progress before it looks at the keys, so a wait or busy write that polls it also keeps
// the display current. It doesn't set abortSeen_; waitForByte does that for its callers.
bool YmodemEngine::abortRequested() {
    TransferProgress progress;
    progress.fileName = inDataPhase_ ? fileName_.c_str() : nullptr;
    progress.blockNumber = blockAwaited_;
    progress.bytesReceived = bytesReceived_;
    progress.fileLength = announcedLength_;
    if (io_.progress) {
        io_.progress(progress);
    }
    if (escapeTyped(io_.keyboard)) {
        show("Transfer aborted...");
        return true;
    }
    return false;
}

void YmodemEngine::show(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    reportTransferStatus(io_.status, format, arguments);
    va_end(arguments);
}
