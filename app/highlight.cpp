/*
 * Parses highlight rules and works out the colour of each byte of a line from them.
 * parseHighlightRule fills a rule's pattern, colour number, literal flag and compiled expression.
 * colourMatches then steps through the matches of each rule with nextMatch, which uses a plain
 * byte search for literal patterns and the expression for the others.
 */
#include "app/highlight.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/highlight_pattern.h"

std::vector<HighlightRule> highlightRules;

namespace {

// A name's position is the colour number stored in the rule, "black" being 0 and "white" 15, so
// the order must not change.
constexpr const char* colourNames[16] = {"black",    "blue",         "green",      "cyan",
                                         "red",      "magenta",      "brown",      "lightgray",
                                         "darkgray", "lightblue",    "lightgreen", "lightcyan",
                                         "lightred", "lightmagenta", "yellow",     "white"};

bool isLiteral(const std::string& pattern) {
    return pattern.find_first_of(".[]()*+?{}|^$\\") == std::string::npos;
}

// The next match of rule in line[from, length), as [start, end); false when there is none.
bool nextMatch(const HighlightRule& rule, const uint8_t* line, size_t length, size_t from,
               size_t& start, size_t& end) {
    if (!rule.literal) {
        return rule.expression.find(line, length, from, start, end);
    }
    // The view covers the line from its start, not from the search position, so the offsets found
    // are offsets in the line.
    const std::string_view text(reinterpret_cast<const char*>(line), length);
    const size_t at = text.find(rule.pattern, from);
    if (at == std::string_view::npos) {
        return false;
    }
    start = at;
    end = at + rule.pattern.size();
    return true;
}

} // namespace

bool parseHighlightRule(const std::string& value, HighlightRule& rule, std::string& complaint) {
    // Splitting at the last '=' lets a pattern hold one: "a=b=red" gives the pattern "a=b" and the
    // colour "red". An '=' at position 0 would leave an empty pattern and is refused.
    const size_t equals = value.rfind('=');
    if (equals == std::string::npos || equals == 0) {
        complaint = "'--highlight=" + value + "' needs PATTERN=COLOUR";
        return false;
    }
    rule.pattern = value.substr(0, equals);
    const std::string colour = value.substr(equals + 1);
    const auto* found = std::find(std::begin(colourNames), std::end(colourNames), colour);
    if (found == std::end(colourNames)) {
        complaint =
            "invalid colour '" + colour + "' in '--highlight=" + value + "'\nValid colours are:";
        for (const char* name : colourNames) {
            complaint += std::string(" '") + name + "'";
        }
        return false;
    }
    rule.colour = static_cast<uint8_t>(found - std::begin(colourNames));
    rule.literal = isLiteral(rule.pattern);
    std::string error;
    // The size check comes first, so a refused pattern is never compiled: "a{300}" counts as 300
    // items, over the limit of 256.
    if (!acceptablePattern(rule.pattern, error) || !rule.expression.compile(rule.pattern, error)) {
        complaint = "invalid pattern '" + rule.pattern + "' in '--highlight': " + error;
        return false;
    }
    return true;
}

void colourMatches(const std::vector<HighlightRule>& rules, const uint8_t* line, size_t length,
                   uint8_t* colours) {
    std::fill(colours, colours + length, noHighlight);
    for (const HighlightRule& rule : rules) {
        size_t from = 0;
        size_t start = 0;
        size_t end = 0;
        while (from <= length && nextMatch(rule, line, length, from, start, end)) {
            for (size_t i = start; i < end; ++i) {
                // Only unpainted bytes take a colour. With "abc" in blue before "cd" in red, the
                // line "abcd" gets 1, 1, 1, 4.
                if (colours[i] == noHighlight) {
                    colours[i] = rule.colour;
                }
            }
            // An empty match colours nothing; the search goes on past it.
            from = end > start ? end : end + 1;
        }
    }
}
