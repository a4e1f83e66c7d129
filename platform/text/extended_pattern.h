#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A POSIX extended regular expression, matched byte by byte (the program keeps the C
// locale's character handling), NUL bytes and all.
class ExtendedPattern {
public:
    // False, with the system's reason in error, when pattern is no valid expression.
    bool compile(const std::string& pattern, std::string& error);

    // The first match in text[from, length): its start and end. ^ matches only at the text's
    // start (from 0), $ at length.
    bool find(const uint8_t* text, size_t length, size_t from, size_t& start, size_t& end) const;

private:
    struct Compiled;
    std::shared_ptr<Compiled> compiled_;
};
