#include "platform/terminal/terminal_keyboard.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/terminal/console.h"
#include "platform/terminal/terminal_session.h"

TerminalKeyboard::TerminalKeyboard(int inputDescriptor, MonotonicClock& clock,
                                   KeyDecoder::Options decoding)
    : input_(inputDescriptor), clock_(clock), decoder_(decoding) {}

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
        decoder_.feed(bytes, static_cast<size_t>(count), clock_.milliseconds());
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input or a hung-up terminal: there will be no more keys.
        ended_ = true;
        requestTermination();
    }
}

bool TerminalKeyboard::keyWaiting() {
    if (!decoder_.keyReady()) {
        take(0);
        decoder_.advanceTime(clock_.milliseconds());
    }
    return decoder_.keyReady() || terminationRequested();
}

int TerminalKeyboard::readKey() {
    console().present(true);
    while (!decoder_.keyReady()) {
        if (terminationRequested()) {
            return key_codes::escape;
        }
        take(decoder_.msUntilTimeout(clock_.milliseconds()));
        decoder_.advanceTime(clock_.milliseconds());
        // A wait cut short by a resize must show the redrawn screen before waiting on.
        console().present(true);
    }
    return decoder_.takeKey();
}

int TerminalKeyboard::msUntilPendingKey() const {
    return decoder_.msUntilTimeout(clock_.milliseconds());
}
