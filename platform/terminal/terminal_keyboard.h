#pragma once

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"
#include "util/monotonic_clock.h"

// The keyboard of the terminal the program runs in: the bytes of an input descriptor in raw
// mode, decoded by a KeyDecoder that is told the time by the given clock.
//
// When the input ends or hangs up, or a signal asks for the program's end, termination is
// requested (terminationRequested) and from then on a key is always waiting: Esc, which every
// prompt and dialog takes as "leave", so that no wait for a key outlasts the program.
class TerminalKeyboard : public Keyboard {
public:
    TerminalKeyboard(int inputDescriptor, MonotonicClock& clock, KeyDecoder::Options decoding = {});

    bool keyWaiting() override;
    // Shows the screen (console().present(true)) before it waits.
    int readKey() override;
    int pollDescriptor() const override { return ended_ ? -1 : input_; }
    int msUntilPendingKey() const override;

private:
    // Reads what the descriptor holds, waiting up to timeoutMs (-1: no limit) for the first byte.
    void take(int timeoutMs);

    int input_;
    MonotonicClock& clock_;
    bool ended_ = false;
    KeyDecoder decoder_;
};
