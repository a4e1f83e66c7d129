// The telnet / RFC 2217 codec fed whatever a server may send, cut into reads at any points. Each
// read is decoded into a buffer of exactly the read's size, so that a write past it shows; the
// data, the answers and the line bits must not depend on where the reads were cut, and data
// sent back through the encoder must decode to itself (as NVT text, CR NUL for CR).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/serial/network/telnet_codec.h"

namespace {

struct Decoded {
    TelnetCodec::Bytes data;
    TelnetCodec::Bytes replies;
    uint16_t bits = 0;
};

// Reads whose lengths come from cuts (each 0 to 15), then the rest in one read.
Decoded decodeInReads(const uint8_t* stream, size_t size, const uint8_t* cuts, size_t cutCount,
                      bool lineFirst) {
    TelnetCodec codec;
    Decoded result;
    codec.start(result.replies);
    if (lineFirst) {
        codec.setLine(115200, 'E', 7, 2, result.replies);
    }
    size_t at = 0;
    for (size_t cut = 0; cut <= cutCount && at < size; ++cut) {
        const size_t wanted = cut < cutCount ? cuts[cut] & 0x0F : size - at;
        const size_t count = wanted < size - at ? wanted : size - at;
        auto input = std::make_unique<uint8_t[]>(count);
        std::memcpy(input.get(), stream + at, count);
        auto output = std::make_unique<uint8_t[]>(count);
        const size_t produced =
            codec.decode(input.get(), count, output.get(), result.replies, result.bits);
        if (produced > count) {
            std::abort();
        }
        result.data.insert(result.data.end(), output.get(), output.get() + produced);
        at += count;
    }
    // Whatever state the stream left, the commands still go out or are refused as a whole.
    codec.setControl(TelnetCodec::breakOn, result.replies);
    return result;
}

TelnetCodec::Bytes nvtText(const uint8_t* stream, size_t size) {
    TelnetCodec::Bytes data;
    for (size_t i = 0; i < size; ++i) {
        if (stream[i] != 0 || i == 0 || stream[i - 1] != '\r') {
            data.push_back(stream[i]);
        }
    }
    return data;
}

} // namespace

// First byte: whether the line is set before anything arrives, and how many of the following
// bytes are cut lengths.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool lineFirst = (data[0] & 0x80) != 0;
    size_t cutCount = data[0] & 0x3F;
    if (cutCount > size - 1) {
        cutCount = size - 1;
    }
    const uint8_t* cuts = data + 1;
    const uint8_t* stream = cuts + cutCount;
    const size_t streamSize = size - 1 - cutCount;

    const Decoded whole = decodeInReads(stream, streamSize, nullptr, 0, lineFirst);
    const Decoded pieces = decodeInReads(stream, streamSize, cuts, cutCount, lineFirst);
    if (whole.data != pieces.data || whole.replies != pieces.replies || whole.bits != pieces.bits) {
        std::abort();
    }
    if ((whole.bits & ~0x1E) != 0) {
        std::abort();
    }
    // Without a byte FF there are no telnet commands and BINARY is never agreed: the data is the
    // stream as NVT text, each NUL right after a CR taken out.
    if (std::memchr(stream, 0xFF, streamSize) == nullptr &&
        whole.data != nvtText(stream, streamSize)) {
        std::abort();
    }
    // Sent as NVT text, decoded as NVT text: the same data.
    TelnetCodec sender;
    TelnetCodec::Bytes encoded;
    sender.encodeData(whole.data.data(), whole.data.size(), encoded);
    const Decoded back = decodeInReads(encoded.data(), encoded.size(), nullptr, 0, false);
    if (back.data != whole.data || back.bits != 0) {
        std::abort();
    }
    return 0;
}
