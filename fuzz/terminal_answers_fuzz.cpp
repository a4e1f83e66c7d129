// The reader of the terminal's answers at start, fed whatever a terminal (or a user typing
// meanwhile) may send, in pieces and at any pace. It must never crash, never give out a byte it
// was not sent or out of order, and hold nothing back once the time for answers is over.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/terminal/terminal_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte: how many rounds were asked, and when the wait for them ends.
    TerminalAnswerReader reader;
    for (int round = 0; round < data[0] % 3; ++round) {
        reader.askedRound();
    }
    const int64_t deadline = (data[0] >> 2) * 20;
    reader.awaitUntil(deadline);
    ++data;
    --size;
    int64_t now = 0;
    size_t matched = 0; // how much of the input the keys given out so far follow
    auto check = [&] {
        for (const char key : reader.takeKeys()) {
            while (matched < size && data[matched] != static_cast<uint8_t>(key)) {
                ++matched;
            }
            if (matched == size) {
                std::abort(); // a key that was not sent, or out of order
            }
            ++matched;
        }
    };
    // Each piece: one byte of length and pace, then the bytes themselves.
    size_t at = 0;
    while (at < size) {
        const uint8_t control = data[at++];
        const size_t length = control & 0x0F;
        const size_t count = length < size - at ? length : size - at;
        reader.feed(data + at, count);
        at += count;
        now += (control >> 4) * 5;
        reader.advanceTime(now);
        check();
    }
    reader.advanceTime(deadline);
    check();
    const TerminalAnswers& answers = reader.answers();
    if (reader.msUntilTimeout(deadline) != -1 || answers.metaSendsEscape > 99999 ||
        answers.altSendsEscape > 99999 || answers.cursorStyle > 99999) {
        std::abort();
    }
    return 0;
}
