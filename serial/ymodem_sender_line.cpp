// The sender's side of the conversation: the receiver's answers, writes against a deadline, the
// cancel sequence, the abort check and the status messages.

#include <algorithm>
#include <cstdarg>
#include <cstdint>

#include "serial/ymodem_deadline_write.h"
#include "serial/ymodem_protocol.h"
#include "serial/ymodem_sender.h"

namespace {

// How often a wait looks at the keyboard: Escape must end the transfer well within a second.
constexpr int32_t sliceMs = 100;
constexpr int32_t cancelSequenceSeconds = 60;

} // namespace

// Bytes that are no answer (line noise, the echo of a block) are passed over; the wait ends at
// its deadline however many of them come.
YmodemSender::Answer YmodemSender::awaitAnswer(int32_t waitMs, bool acknowledgements) {
    const int64_t deadline = io_.clock.milliseconds() + waitMs;
    while (io_.clock.milliseconds() < deadline) {
        const auto slice =
            static_cast<int32_t>(std::min<int64_t>(sliceMs, deadline - io_.clock.milliseconds()));
        const int byte = io_.line.readByte(slice);
        if (byte < 0) {
            if (abortRequested()) {
                return Answer::aborted;
            }
            continue;
        }
        const int previous = lastAnswer_;
        lastAnswer_ = byte;
        switch (byte) {
        case ymodemNak:
        case ymodemCrcRequest:
            return Answer::request;
        case ymodemCan:
            if (previous == ymodemCan) {
                return Answer::cancelled;
            }
            break;
        case ymodemAck:
            if (acknowledgements) {
                return Answer::ack;
            }
            [[fallthrough]];
        default:
            if (abortRequested()) {
                return Answer::aborted;
            }
            break;
        }
    }
    return Answer::silence;
}

YmodemSender::Answer YmodemSender::passOverEarlierAnswers() {
    // More than this is no answer but a flood, which awaitAnswer passes over until its deadline.
    uint8_t waiting[ymodemLongBlock];
    const int32_t count = io_.line.readWaiting(waiting, sizeof waiting);
    for (int32_t i = 0; i < count; ++i) {
        const int previous = lastAnswer_;
        lastAnswer_ = waiting[i];
        if (waiting[i] == ymodemCan && previous == ymodemCan) {
            return Answer::cancelled;
        }
    }
    return Answer::silence;
}

YmodemSender::Flow YmodemSender::write(const uint8_t* data, int16_t count, int32_t seconds) {
    return asFlow<Flow>(writeUntilDeadline(
        io_.line, io_.clock, data, count, seconds, [this] { return abortRequested(); },
        io_.status));
}

void YmodemSender::endWithCancel() {
    if (fileOpen_) {
        fileOpen_ = false;
        io_.files.close();
    }
    uint8_t sequence[20];
    std::fill(sequence, sequence + 10, ymodemCan);
    std::fill(sequence + 10, sequence + 20, ymodemBs);
    write(sequence, sizeof sequence, cancelSequenceSeconds);
    io_.pause(1000);
    io_.line.discardInput();
}

bool YmodemSender::abortRequested() {
    TransferProgress progress;
    progress.fileName = fileName_.empty() ? nullptr : fileName_.c_str();
    progress.blockNumber = blockNumber_;
    progress.bytesReceived = bytesAcknowledged_;
    progress.fileLength = fileLength_;
    if (io_.progress) {
        io_.progress(progress);
    }
    if (escapeTyped(io_.keyboard)) {
        show("Transfer aborted...");
        return true;
    }
    return false;
}

void YmodemSender::show(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    reportTransferStatus(io_.status, format, arguments);
    va_end(arguments);
}
