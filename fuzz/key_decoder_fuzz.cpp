// The key decoder fed whatever a terminal (or a paste) may send, in pieces and at any pace.
// It must never crash, hold bytes back once the time-out has passed, or give out a broken
// extended key.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the terminal: Shift-F1 codes, UTF-8 or 8-bit, the 8-bit Alt forms,
    // and whether only some chords act.
    KeyDecoder::Options options;
    options.shiftF1F2AsF11F12 = (data[0] & 1) != 0;
    options.utf8Input = (data[0] & 2) == 0;
    options.eightBitForms = static_cast<KeyDecoder::EightBitForms>((data[0] >> 2) % 3);
    if ((data[0] & 16) != 0) {
        options.chordActs = [](int scanCode) { return scanCode % 2 == 0; };
    }
    KeyDecoder decoder(options);
    ++data;
    --size;
    int64_t now = 0;
    bool expectScanCode = false;
    auto drain = [&] {
        for (int code = decoder.takeKey(); code >= 0; code = decoder.takeKey()) {
            if (code > 255 || (expectScanCode && code == 0)) {
                std::abort();
            }
            expectScanCode = !expectScanCode && code == 0;
        }
    };
    // Each piece: one byte of length and pace, then the bytes themselves.
    size_t at = 0;
    while (at < size) {
        const uint8_t control = data[at++];
        const size_t length = control & 0x0F;
        const size_t count = length < size - at ? length : size - at;
        decoder.feed(data + at, count, now);
        at += count;
        now += (control >> 4) * 5;
        decoder.advanceTime(now);
        drain();
    }
    // Past the lone Esc's timeout and a paste's quiet time: nothing may be held back after.
    now += std::max(KeyDecoder::escapeTimeoutMs, KeyDecoder::pasteQuietMs);
    decoder.advanceTime(now);
    drain();
    if (decoder.msUntilTimeout(now) != -1 || expectScanCode) {
        std::abort();
    }
    return 0;
}
