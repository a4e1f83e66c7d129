#include "app/highlight_pattern.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Sizes stop growing past the limit, so that no count overflows.
constexpr uint64_t tooLarge = patternSizeLimit + 1;

uint64_t capped(uint64_t size) {
    return std::min(size, tooLarge);
}

// The end of the bracket expression that starts at pattern[at] ('['): the index past its ']',
// or the pattern's length when it has none (the compiler then refuses it). A backslash in it
// is an ordinary character; ']' first (after any '^') is one too, and [:name:], [=c=] and
// [.c.] may hold one.
size_t bracketEnd(const std::string& pattern, size_t at) {
    size_t i = at + 1;
    if (i < pattern.size() && pattern[i] == '^') {
        ++i;
    }
    if (i < pattern.size() && pattern[i] == ']') {
        ++i;
    }
    while (i < pattern.size() && pattern[i] != ']') {
        const char kind = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '[' && (kind == ':' || kind == '=' || kind == '.')) {
            const size_t close = pattern.find(std::string{kind, ']'}, i + 2);
            if (close == std::string::npos) {
                return pattern.size();
            }
            i = close + 2;
        } else {
            ++i;
        }
    }
    return i < pattern.size() ? i + 1 : pattern.size();
}

// The count a bound {m}, {m,} or {m,n} at pattern[at] ('{') stands for at most (m + 1 for
// {m,}), and the index past it; false when no bound starts there.
bool readBound(const std::string& pattern, size_t at, uint64_t& count, size_t& next) {
    uint64_t numbers[2] = {0, 0};
    bool digits[2] = {false, false};
    bool comma = false;
    size_t i = at + 1;
    for (; i < pattern.size() && pattern[i] != '}'; ++i) {
        const char c = pattern[i];
        if (c == ',' && !comma) {
            comma = true;
        } else if (c >= '0' && c <= '9') {
            numbers[comma] = capped(numbers[comma] * 10 + static_cast<uint64_t>(c - '0'));
            digits[comma] = true;
        } else {
            return false;
        }
    }
    if (i == pattern.size() || !digits[0]) {
        return false;
    }
    count = !comma ? numbers[0] : digits[1] ? std::max(numbers[0], numbers[1]) : numbers[0] + 1;
    next = i + 1;
    return true;
}

} // namespace

bool acceptablePattern(const std::string& pattern, std::string& reason) {
    // Per open group: its items so far, over all its branches; the pattern is the outermost.
    std::vector<uint64_t> groups{0};
    // The size of the item just read, which a bound that follows multiplies.
    uint64_t last = 0;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        uint64_t item = 1;
        size_t next = i + 1;
        uint64_t count = 0;
        if (c == '\\' && i + 1 < pattern.size()) {
            const char escaped = pattern[i + 1];
            if (escaped >= '1' && escaped <= '9') {
                reason = std::string("a back-reference (\\") + escaped +
                         ") is no part of an extended regular expression";
                return false;
            }
            next = i + 2;
        } else if (c == '[') {
            next = bracketEnd(pattern, i);
        } else if (c == '(') {
            groups.push_back(0);
            last = 0;
            i = next;
            continue;
        } else if (c == ')' && groups.size() > 1) {
            item = groups.back();
            groups.pop_back();
        } else if (c == '{' && last > 0 && readBound(pattern, i, count, next)) {
            // The item is there once already.
            groups.back() = capped(groups.back() + last * (std::max<uint64_t>(count, 1) - 1));
            last = capped(last * std::max<uint64_t>(count, 1));
            i = next;
            continue;
        } else if (c == '|' || c == '^' || c == '$' || c == '*' || c == '+' || c == '?') {
            // An alternation, anchor or unbounded repetition adds no item.
            item = 0;
        }
        groups.back() = capped(groups.back() + item);
        if (item > 0) {
            last = item;
        } else if (c != '*' && c != '+' && c != '?') {
            last = 0;
        }
        i = next;
    }
    uint64_t size = 0;
    for (uint64_t group : groups) {
        size = capped(size + group);
    }
    if (size > patternSizeLimit) {
        reason = "too large: more than " + std::to_string(patternSizeLimit) +
                 " items with its counted repetitions written out";
        return false;
    }
    return true;
}
