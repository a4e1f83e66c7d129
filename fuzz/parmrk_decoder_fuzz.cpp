// The PARMRK decoder fed whatever a device may deliver, cut into reads at any points. Each read
// is decoded into a buffer of exactly the size the decoder asks for, so that a write past it
// shows; the bytes and line bits must not depend on where the reads were cut.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/serial/device/parmrk_decoder.h"

namespace {

struct Decoded {
    std::vector<uint8_t> bytes;
    uint16_t bits = 0;
};

// Reads whose lengths come from cuts (each 0 to 15), then the rest in one read.
Decoded decodeInReads(const uint8_t* data, size_t size, const uint8_t* cuts, size_t cutCount,
                      bool parityChecked) {
    ParmrkDecoder decoder;
    decoder.setParityChecked(parityChecked);
    Decoded result;
    size_t at = 0;
    for (size_t cut = 0; cut <= cutCount && at <= size; ++cut) {
        const size_t wanted = cut < cutCount ? cuts[cut] & 0x0F : size - at;
        const size_t count = wanted < size - at ? wanted : size - at;
        auto input = std::make_unique<uint8_t[]>(count);
        std::memcpy(input.get(), data + at, count);
        auto output = std::make_unique<uint8_t[]>(count + ParmrkDecoder::extraOutputRoom);
        const size_t produced = decoder.decode(input.get(), count, output.get(), result.bits);
        if (produced > count + ParmrkDecoder::extraOutputRoom) {
            std::abort();
        }
        result.bytes.insert(result.bytes.end(), output.get(), output.get() + produced);
        at += count;
        if (at == size) {
            break;
        }
    }
    return result;
}

} // namespace

// First byte: the parity setting and how many of the following bytes are cut lengths.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool parityChecked = (data[0] & 0x80) != 0;
    size_t cutCount = data[0] & 0x3F;
    if (cutCount > size - 1) {
        cutCount = size - 1;
    }
    const uint8_t* cuts = data + 1;
    const uint8_t* stream = cuts + cutCount;
    const size_t streamSize = size - 1 - cutCount;

    const Decoded whole = decodeInReads(stream, streamSize, nullptr, 0, parityChecked);
    const Decoded pieces = decodeInReads(stream, streamSize, cuts, cutCount, parityChecked);
    if (whole.bytes != pieces.bytes || whole.bits != pieces.bits) {
        std::abort();
    }
    // Every byte of the stream is data or a mark: decoding never makes bytes up.
    if (whole.bytes.size() > streamSize) {
        std::abort();
    }
    // Without a byte FF there is nothing to decode.
    if (std::memchr(stream, 0xFF, streamSize) == nullptr &&
        (whole.bits != 0 || whole.bytes.size() != streamSize ||
         (streamSize > 0 && std::memcmp(whole.bytes.data(), stream, streamSize) != 0))) {
        std::abort();
    }
    return 0;
}
