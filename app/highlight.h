#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/extended_pattern.h"

// Received text drawn in colours the user asks for where it matches: --highlight=PATTERN=COLOUR.

struct HighlightRule {
    std::string pattern;
    ExtendedPattern expression;
    // A pattern without any of the expression's special characters, found as plain bytes.
    bool literal = false;
    uint8_t colour = 0; // 0 to 15
};

// The rules of the run, in the order given; none unless the command line gives them.
extern std::vector<HighlightRule> highlightRules;

// PATTERN=COLOUR, split at the last '=': a POSIX extended regular expression and one of the
// sixteen colour names (black blue green cyan red magenta brown lightgray darkgray lightblue
// lightgreen lightcyan lightred lightmagenta yellow white). False, with the reason in
// complaint, for a bad pattern or colour.
bool parseHighlightRule(const std::string& value, HighlightRule& rule, std::string& complaint);

constexpr uint8_t noHighlight = 0xFF;

// The colour of each byte of a line (or of its start) by the rules: where the matches of two
// rules overlap, the rule given first wins; noHighlight where none matches.
void colourMatches(const std::vector<HighlightRule>& rules, const uint8_t* line, size_t length,
                   uint8_t* colours);
