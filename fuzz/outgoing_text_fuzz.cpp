// Fuzz target for what shapes outgoing text: arbitrary bytes as a typed line (byte escapes), as
// a line-end map list, and through the parsed map. A decoded line is never longer than the
// typed one; a malformed escape lies inside the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/byte_escapes.h"
#include "app/line_end_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const EscapeDecoding decoded = decodeEscapes(text);
    if (decoded.ok ? decoded.bytes.size() > text.size()
                   : decoded.start + decoded.length > text.size() || decoded.length == 0) {
        std::abort();
    }
    LineEndMap map;
    std::string badName;
    if (parseLineEndMap(text, map, badName)) {
        std::string out;
        map.apply(text, out);
        if (out.size() > 2 * text.size()) {
            std::abort();
        }
    }
    return 0;
}
