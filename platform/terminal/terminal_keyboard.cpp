#include "platform/terminal/terminal_keyboard.h"

#include "platform/terminal/console.h"
#include "platform/terminal/terminal_session.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace {

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TerminalKeyboard::TerminalKeyboard(int inputDescriptor) : input_(inputDescriptor) {}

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
        decoder_.feed(bytes, static_cast<size_t>(count), nowMs());
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input or a hung-up terminal: there will be no more keys.
        ended_ = true;
        requestTermination();
    }
}

bool TerminalKeyboard::keyWaiting() {
    if (!decoder_.keyReady()) {
        take(0);
        decoder_.advanceTime(nowMs());
    }
    return decoder_.keyReady() || terminationRequested();
}

int TerminalKeyboard::readKey() {
    console().present(true);
    while (!decoder_.keyReady()) {
        if (terminationRequested()) {
            return key_codes::escape;
        }
        take(decoder_.msUntilTimeout(nowMs()));
        decoder_.advanceTime(nowMs());
        // A wait cut short by a resize must show the redrawn screen before waiting on.
        console().present(true);
    }
    return decoder_.takeKey();
}

int TerminalKeyboard::msUntilPendingKey() const {
    return decoder_.msUntilTimeout(nowMs());
}
