#include "platform/serial/device/parmrk_decoder.h"

#include <cstring>

#include "platform/serial/serial_service.h"

std::size_t ParmrkDecoder::decode(const uint8_t* input, std::size_t count, uint8_t* output,
                                  uint16_t& lineBits) {
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < count) {
        if (state_ == State::data) {
            // Plain data runs up to the next mark are moved in one piece.
            const void* mark = std::memchr(input + in, 0xFF, count - in);
            std::size_t run =
                mark == nullptr
                    ? count - in
                    : static_cast<std::size_t>(static_cast<const uint8_t*>(mark) - (input + in));
            std::memcpy(output + out, input + in, run);
            in += run;
            out += run;
            if (in < count) {
                state_ = State::mark;
                ++in;
            }
            continue;
        }
        uint8_t byte = input[in++];
        if (state_ == State::mark) {
            if (byte == 0x00) {
                state_ = State::markZero;
                continue;
            }
            // FF FF is a real FF. Anything else is not a mark the kernel makes; both bytes
            // are passed on rather than lost.
            output[out++] = 0xFF;
            if (byte != 0xFF) {
                output[out++] = byte;
            }
        } else {
            if (byte == 0x00) {
                lineBits |= serialLineBreak;
            } else {
                lineBits |= parityChecked_ ? serialLineParity : serialLineFraming;
            }
            output[out++] = byte;
        }
        state_ = State::data;
    }
    return out;
}
