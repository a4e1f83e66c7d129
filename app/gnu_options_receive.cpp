#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/gnu_options.h"

namespace {

struct FormatWord {
    const char* text;
    StampFormat format;
};

constexpr FormatWord formatWords[] = {{"time", StampFormat::time},
                                      {"iso", StampFormat::iso},
                                      {"elapsed", StampFormat::elapsed},
                                      {"delta", StampFormat::delta}};

// Each option's name and whether it takes a value: always, never, or optionally.
enum class Value { required, none, optional };
struct Option {
    const char* name;
    Value value;
};

constexpr Option receiveOptions[] = {
    {"--timestamps", Value::optional}, {"--timestamp-gap", Value::required},
    {"--log-timestamps", Value::none}, {"--log", Value::required},
    {"--log-append", Value::none},     {"--log-split", Value::required}};

const Option* receiveOption(const char* argument) {
    for (const Option& option : receiveOptions) {
        const std::size_t length = std::strlen(option.name);
        if (std::strncmp(argument, option.name, length) == 0 &&
            (argument[length] == '\0' || argument[length] == '=')) {
            return &option;
        }
    }
    return nullptr;
}

bool parseFormat(const char* value, StampFormat& format, std::string& complaint) {
    for (const FormatWord& word : formatWords) {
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
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    errno = 0;
    const long long milliseconds = digits ? std::strtoll(value, nullptr, 10) : 0;
    if (!digits || errno == ERANGE || milliseconds < 1 || milliseconds > 86400000) {
        complaint =
            "invalid gap '" + text + "' for '--timestamp-gap': milliseconds from 1 to 86400000";
        return false;
    }
    gap = static_cast<int32_t>(milliseconds);
    return true;
}

} // namespace

bool isReceiveOption(const char* argument) {
    return argument != nullptr && receiveOption(argument) != nullptr;
}

bool parseReceiveOption(const char* argument, ReceivedDataOptions& options, LogOptions& log,
                        std::string& complaint) {
    const Option* option = receiveOption(argument);
    const char* equals = std::strchr(argument, '=');
    if (option->value == Value::required && equals == nullptr) {
        complaint = std::string("option '") + option->name + "' requires an argument";
        return false;
    }
    if (option->value == Value::none && equals != nullptr) {
        complaint = std::string("option '") + option->name + "' doesn't allow an argument";
        return false;
    }
    const char* value = equals != nullptr ? equals + 1 : nullptr;
    if (std::strcmp(option->name, "--timestamps") == 0) {
        options.screenStamps = 1;
        return value == nullptr || parseFormat(value, options.stampFormat, complaint);
    }
    if (std::strcmp(option->name, "--timestamp-gap") == 0) {
        return parseGap(value, options.hexGapMilliseconds, complaint);
    }
    if (std::strcmp(option->name, "--log") == 0) {
        log.name = value;
        return checkLogNameFields(log.name, complaint);
    }
    if (std::strcmp(option->name, "--log-append") == 0) {
        log.append = true;
        return true;
    }
    if (std::strcmp(option->name, "--log-split") == 0) {
        return parseLogSplit(value, log.split, complaint);
    }
    options.logStamps = 1;
    return true;
}
