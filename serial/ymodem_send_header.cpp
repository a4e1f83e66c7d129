/*
 * Builds what a sender announces in block 0: a checked file name and the padded payload around it.
 * The two functions share one size limit: names are refused early so that the payload never
 * outgrows a long block.
 */
#include "serial/ymodem_send_header.h"

#include <cstdio>

#include "serial/ymodem_protocol.h"

namespace {

// "%lld %llo" of the largest values and the two NULs.
constexpr size_t fieldsRoom = 20 + 1 + 11 + 2;

} // namespace

std::string sentFileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." ||
        name.size() + fieldsRoom > static_cast<size_t>(ymodemLongBlock)) {
        return {};
    }
    // The unsigned type matters: bytes from 0x80 up, as in UTF-8 names, would be negative in a
    // signed char and be refused.
    for (unsigned char c : name) {
        if (c < ' ' || c == 0x7F) {
            return {};
        }
    }
    return name;
}

std::vector<uint8_t> headerPayload(const std::string& name, int64_t length,
                                   uint32_t modificationTime) {
    char fields[fieldsRoom];
    const int fieldLength =
        std::snprintf(fields, sizeof fields, "%lld %llo", static_cast<long long>(length),
                      static_cast<unsigned long long>(modificationTime));
    std::vector<uint8_t> payload(name.begin(), name.end());
    payload.push_back(0);
    payload.insert(payload.end(), fields, fields + fieldLength);
    payload.push_back(0);
    // A 100-byte name, a 4-digit length and an 11-digit time make 118 bytes with separators, so
    // 128 are sent. A name over sentFileName's limit could be cut here.
    payload.resize(payload.size() <= static_cast<size_t>(ymodemShortBlock) ? ymodemShortBlock
                                                                           : ymodemLongBlock,
                   0);
    return payload;
}
