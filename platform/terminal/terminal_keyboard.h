#pragma once

#include <optional>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_answers.h"
#include "util/monotonic_clock.h"

// The keyboard of the terminal the program runs in: the bytes of an input descriptor in raw
// mode, decoded by a KeyDecoder that is told the time by the given clock. Where the session
// asked the terminal questions, its answer reader comes first: the answers still to come (late,
// split or endless) are kept out of the keys, and what was typed while the session waited for
// them is the first input.
//
// When the input ends or hangs up, or a signal asks for the program's end, termination is
// requested (terminationRequested) and from then on a key is always waiting: Esc, which every
// prompt and dialog takes as "leave", so that no wait for a key outlasts the program.
class TerminalKeyboard : public Keyboard {
public:
    TerminalKeyboard(int inputDescriptor, MonotonicClock& clock, KeyDecoder::Options decoding = {},
                     TerminalAnswerReader answers = {});

    bool keyWaiting() override;
    // Shows the screen (console().present(true)) before it waits.
    int readKey() override;
    int pollDescriptor() const override { return ended_ ? -1 : input_; }
    int msUntilPendingKey() const override;

private:
    // Reads what the descriptor holds, waiting up to timeoutMs (-1: no limit) for the first byte.
    void take(int timeoutMs);
    // Tells the answer reader and the decoder the time, and hands what is no answer on.
    void advance();

    int input_;
    MonotonicClock& clock_;
    bool ended_ = false;
    KeyDecoder decoder_;
    // Until it has nothing more to do.
    std::optional<TerminalAnswerReader> answers_;
};
