/*
 * Turns the option values for timestamps, logging and highlighting into fields of ProgramOptions.
 * The outer functions share one signature, and false means that the option is refused with the
 * reason in complaint. Those that take no value ignore it and return true. The helpers above them
 * do the checking of format words, gaps and highlight rules.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/long_options.h"

namespace {

struct FormatWord {
    const char* text;
    StampFormat format;
};

constexpr FormatWord formatWords[] = {{"time", StampFormat::time},
                                      {"iso", StampFormat::iso},
                                      {"elapsed", StampFormat::elapsed},
                                      {"delta", StampFormat::delta}};

bool parseFormat(const char* value, StampFormat& format, std::string& complaint) {
    for (const FormatWord& word : formatWords) {
        // The whole word must match, case included, so "ISO" or "el" is refused; format is written
        // only on a match.
        if (std::strcmp(value, word.text) == 0) {
            format = word.format;
            return true;
        }
    }
    complaint =
        std::string("invalid argument '") + value + "' for '--timestamps'\nValid arguments are:";
    for (const FormatWord& word : formatWords) {
        complaint += std::string(" '") + word.text + "'";
    }
    return false;
}

// Milliseconds from 1 to a day, plain decimal digits.
bool parseGap(const char* value, int32_t& gap, std::string& complaint) {
    const std::string text = value;
    // strtoll would also take leading blanks and a sign, as in " 5" or "+5"; this test refuses
    // them, and empty text too.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    // strtoll sets errno on overflow but never clears it, so an ERANGE left from an earlier call
    // would refuse a good value.
    errno = 0;
    const long long milliseconds = digits ? std::strtoll(value, nullptr, 10) : 0;
    if (!digits || errno == ERANGE || milliseconds < 1 || milliseconds > 86400000) {
        complaint =
            "invalid gap '" + text + "' for '--timestamp-gap': milliseconds from 1 to 86400000";
        return false;
    }
    // The cast loses nothing, as the upper bound of 86400000 fits in 32 bits.
    gap = static_cast<int32_t>(milliseconds);
    return true;
}

// The rule of PATTERN=COLOUR with the pattern's characters as the CP437 bytes the line has for
// them (received text is CP437: a degree sign is 0xF8); a complaint names them as given.
bool parseHighlightInCp437(const char* value, HighlightRule& rule, std::string& complaint) {
    std::string bytes;
    if (!optionTextToCp437("--highlight", value, bytes, complaint)) {
        return false;
    }
    if (parseHighlightRule(bytes, rule, complaint)) {
        return true;
    }
    // This second parse serves only its complaint, and given is thrown away. Should the text as
    // given parse after all, the complaint about the converted bytes stays.
    HighlightRule given;
    std::string asGiven;
    if (!parseHighlightRule(value, given, asGiven)) {
        complaint = asGiven;
    }
    return false;
}

} // namespace

bool parseTimestampsOption(const char* value, ProgramOptions& options, std::string& complaint) {
    // Stamps go on with or without a format; value is null when none was given.
    options.received.screenStamps = 1;
    if (value == nullptr) {
        // The default format, also over a profile's.
        options.received.stampFormat = ReceivedDataOptions().stampFormat;
        return true;
    }
    return parseFormat(value, options.received.stampFormat, complaint);
}

bool parseTimestampGapOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseGap(value, options.received.hexGapMilliseconds, complaint);
}

bool parseLogTimestampsOption(const char*, ProgramOptions& options, std::string&) {
    options.received.logStamps = 1;
    return true;
}

bool parseLogOption(const char* value, ProgramOptions& options, std::string& complaint) {
    // The name is stored first and checked in place, so it stays in options even when the check
    // returns false.
    options.log.name = value;
    return checkLogNameFields(options.log.name, complaint);
}

bool parseLogAppendOption(const char*, ProgramOptions& options, std::string&) {
    options.log.append = true;
    return true;
}

bool parseLogSplitOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseLogSplit(value, options.log.split, complaint);
}

bool parseHighlightOption(const char* value, ProgramOptions& options, std::string& complaint) {
    HighlightRule rule;
    if (!parseHighlightInCp437(value, rule, complaint)) {
        return false;
    }
    // Only a rule that parsed in full is added. Appending keeps the order given, by which
    // colourMatches settles overlaps.
    options.highlights.push_back(std::move(rule));
    return true;
}
