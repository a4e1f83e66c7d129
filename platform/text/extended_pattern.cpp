#include "platform/text/extended_pattern.h"

#include <regex.h>

struct ExtendedPattern::Compiled {
    regex_t expression{};
    bool ready = false;
    // The text with a NUL after it: the matching reads only up to the length it is given, but
    // checkers of the C library's calls take the text for a C string.
    std::string text;
    ~Compiled() {
        if (ready) {
            regfree(&expression);
        }
    }
};

bool ExtendedPattern::compile(const std::string& pattern, std::string& error) {
    auto compiled = std::make_shared<Compiled>();
    const int status = regcomp(&compiled->expression, pattern.c_str(), REG_EXTENDED);
    if (status != 0) {
        char reason[256];
        regerror(status, &compiled->expression, reason, sizeof reason);
        error = reason;
        compiled_.reset();
        return false;
    }
    compiled->ready = true;
    compiled_ = std::move(compiled);
    return true;
}

bool ExtendedPattern::find(const uint8_t* text, size_t length, size_t from, size_t& start,
                           size_t& end) const {
    if (!compiled_ || from > length) {
        return false;
    }
    std::string& terminated = compiled_->text;
    terminated.assign(reinterpret_cast<const char*>(text), length);
    regmatch_t match[1];
    match[0].rm_so = static_cast<regoff_t>(from);
    match[0].rm_eo = static_cast<regoff_t>(length);
    const int flags = REG_STARTEND | (from > 0 ? REG_NOTBOL : 0);
    if (regexec(&compiled_->expression, terminated.c_str(), 1, match, flags) != 0) {
        return false;
    }
    start = static_cast<size_t>(match[0].rm_so);
    end = static_cast<size_t>(match[0].rm_eo);
    return true;
}
