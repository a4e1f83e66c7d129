#pragma once

#include <cstddef>
#include <cstdint>

// Turns the kernel's in-band marks (termios PARMRK) back into data and line-status bits:
//   FF FF    one data byte FF
//   FF 00 X  a byte X received with a parity or framing error: X is delivered
//   FF 00 00 a BREAK: delivered as a data byte 0, as a PC UART hands it over
// A mark may be split across reads: the decoder keeps its state from one call to the next.
class ParmrkDecoder {
public:
    // The mark does not say which error it was: with parity checked it counts as a parity
    // error, without as a framing error (no parity error can happen then).
    void setParityChecked(bool checked) { parityChecked_ = checked; }

    // A byte FF held back at the end of one read comes out with the next read's first byte
    // when that byte does not complete a mark: one byte more than that read brought.
    static constexpr std::size_t extraOutputRoom = 1;

    // Decodes count bytes from input to output, which needs room for count + extraOutputRoom
    // bytes and must not overlap the input. Returns the bytes written; adds the SerialLineBits
    // seen to lineBits.
    std::size_t decode(const uint8_t* input, std::size_t count, uint8_t* output,
                       uint16_t& lineBits);

private:
    enum class State { data, mark, markZero };
    State state_ = State::data;
    bool parityChecked_ = false;
};
