#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The byte entry of line mode: in a typed line \xNN (two hex digits of either case), \r, \n,
// \t and \\ stand for those bytes, and the ASCII control names in capitals between angle
// brackets (<NUL> to <US>, <DEL>) for theirs. A backslash not followed by one of these is
// malformed; an angle bracket that does not close a known name is a plain character.
struct EscapeDecoding {
    std::string bytes;     // the line as it goes out, when ok
    bool ok = true;        // no malformed escape
    std::size_t start = 0; // where the first malformed escape stands in the text, and its length
    std::size_t length = 0;
};

EscapeDecoding decodeEscapes(std::string_view text);
