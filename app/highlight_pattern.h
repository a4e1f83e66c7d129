#pragma once

#include <cstddef>
#include <string>

// What the program takes of a highlight pattern beyond its syntax, which the expression's
// compiler checks: no back-reference (\1 to \9, which an extended regular expression has
// not, and whose matching can take exponential time), and no more than patternSizeLimit
// items with its counted repetitions written out (a{3} is aaa), so that matching a line of
// the longest length matched takes milliseconds, not seconds.

constexpr size_t patternSizeLimit = 256;

// False, with the reason in reason, when pattern holds a back-reference or is too large.
bool acceptablePattern(const std::string& pattern, std::string& reason);
