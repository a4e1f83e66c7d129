#include "platform/terminal/terminal_keyboard.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/terminal/console.h"
#include "platform/terminal/terminal_session.h"

TerminalKeyboard::TerminalKeyboard(int inputDescriptor, MonotonicClock& clock,
                                   KeyDecoder::Options decoding, TerminalAnswerReader answers)
    : input_(inputDescriptor), clock_(clock), decoder_(decoding), answers_(std::move(answers)) {
    answers_->awaitUntil(clock_.milliseconds() + TerminalAnswerReader::lateAnswerMs);
    // What was typed while the session waited for the answers comes first.
    advance();
}

void TerminalKeyboard::take(int timeoutMs) {
    if (ended_) {
        return;
    }
    pollfd input{input_, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeoutMs);
    if (ready <= 0) {
        return; // nothing, or a signal: the caller looks at the flags
    }
    uint8_t bytes[256];
    const ssize_t count = ::read(input_, bytes, sizeof bytes);
    if (count > 0) {
        if (answers_) {
            answers_->feed(bytes, static_cast<size_t>(count));
        } else {
            decoder_.feed(bytes, static_cast<size_t>(count), clock_.milliseconds());
        }
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input or a hung-up terminal: there will be no more keys.
        ended_ = true;
        requestTermination();
    }
}

void TerminalKeyboard::advance() {
    const int64_t now = clock_.milliseconds();
    if (answers_) {
        answers_->advanceTime(now);
        const std::string keys = answers_->takeKeys();
        decoder_.feed(reinterpret_cast<const uint8_t*>(keys.data()), keys.size(), now);
        if (answers_->finished()) {
            answers_.reset();
        }
    }
    decoder_.advanceTime(now);
}

bool TerminalKeyboard::keyWaiting() {
    if (!decoder_.keyReady()) {
        take(0);
        advance();
    }
    return decoder_.keyReady() || terminationRequested();
}

int TerminalKeyboard::readKey() {
    console().present(true);
    while (!decoder_.keyReady()) {
        if (terminationRequested()) {
            return key_codes::escape;
        }
        take(msUntilPendingKey());
        advance();
        // A wait cut short by a resize must show the redrawn screen before waiting on.
        console().present(true);
    }
    return decoder_.takeKey();
}

int TerminalKeyboard::msUntilPendingKey() const {
    const int64_t now = clock_.milliseconds();
    const int decoding = decoder_.msUntilTimeout(now);
    const int answering = answers_ ? answers_->msUntilTimeout(now) : -1;
    if (decoding < 0 || answering < 0) {
        return std::max(decoding, answering);
    }
    return std::min(decoding, answering);
}
