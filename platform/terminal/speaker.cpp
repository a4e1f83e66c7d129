#include "platform/terminal/speaker.h"

#include <unistd.h>

#include "platform/terminal/terminal_output.h"

namespace {

// A terminal has no tone generator: the bell is the nearest thing, and it does not block.
class TerminalBell : public Speaker {
public:
    void tone(int, int) override {
        if (::isatty(STDOUT_FILENO)) {
            writeToTerminal(STDOUT_FILENO, "\a", 1);
        }
    }
};

Speaker*& currentSpeaker() {
    static TerminalBell bell;
    static Speaker* current = &bell;
    return current;
}

} // namespace

Speaker& speaker() {
    return *currentSpeaker();
}

void installSpeaker(Speaker& speaker) {
    currentSpeaker() = &speaker;
}
