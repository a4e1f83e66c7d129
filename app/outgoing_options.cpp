#include "app/outgoing_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/byte_escapes.h"

namespace {

// The longest delay or wait an option takes: a minute.
constexpr long maxMilliseconds = 60000;

enum class Name { lineMode, lineEnd, echo, omap, imap, charDelay, lineDelay, wait, waitTimeout };

struct Option {
    const char* text;
    Name name;
    bool takesValue;
};

constexpr Option options[] = {
    {"--line-mode", Name::lineMode, false},
    {"--line-end", Name::lineEnd, true},
    {"--echo", Name::echo, false},
    {"--omap", Name::omap, true},
    {"--imap", Name::imap, true},
    {"--tx-char-delay", Name::charDelay, true},
    {"--tx-line-delay", Name::lineDelay, true},
    {"--tx-wait", Name::wait, true},
    {"--tx-wait-timeout", Name::waitTimeout, true},
};

// The option that argument is, alone or with "=VALUE"; null for none.
const Option* optionOf(const char* argument) {
    for (const auto& option : options) {
        const std::size_t length = std::strlen(option.text);
        if (std::strncmp(argument, option.text, length) == 0 &&
            (argument[length] == '\0' || argument[length] == '=')) {
            return &option;
        }
    }
    return nullptr;
}

bool parseMilliseconds(const char* name, const char* value, int32_t& result,
                       std::string& complaint) {
    const std::string_view text = value;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
    errno = 0;
    const long number = digits ? std::strtol(value, nullptr, 10) : -1;
    if (!digits || errno == ERANGE || number > maxMilliseconds) {
        complaint = std::string("invalid time '") + value + "' for '" + name +
                    "': milliseconds from 0 to " + std::to_string(maxMilliseconds);
        return false;
    }
    result = static_cast<int32_t>(number);
    return true;
}

bool parseLineEnd(const char* value, std::string& lineEnd, std::string& complaint) {
    constexpr struct {
        const char* name;
        const char* bytes;
    } ends[] = {{"cr", "\r"}, {"lf", "\n"}, {"crlf", "\r\n"}};
    for (const auto& end : ends) {
        if (std::strcmp(value, end.name) == 0) {
            lineEnd = end.bytes;
            return true;
        }
    }
    complaint = std::string("invalid argument '") + value +
                "' for '--line-end'\nValid arguments are: 'cr' 'lf' 'crlf'";
    return false;
}

// One byte: a character, or one escape of line mode's byte entry (\x06, <ACK>).
bool parseWaitCharacter(const char* value, int& character, std::string& complaint) {
    const EscapeDecoding decoded = decodeEscapes(value);
    if (!decoded.ok || decoded.bytes.size() != 1) {
        complaint = std::string("invalid character '") + value +
                    "' for '--tx-wait': one character, or an escape such as \\x3E or <ACK>";
        return false;
    }
    character = static_cast<uint8_t>(decoded.bytes[0]);
    return true;
}

bool parseMap(const char* name, const char* value, LineEndMap& map, std::string& complaint) {
    std::string badName;
    if (parseLineEndMap(value, map, badName)) {
        return true;
    }
    complaint = std::string("unknown map '") + badName + "' in '" + name +
                "'\nValid maps are: 'crlf' 'lfcrlf' 'lfcr' 'igncr' 'ignlf' 'bsdel' 'delbs'";
    return false;
}

} // namespace

bool isOutgoingOption(const char* argument) {
    return argument != nullptr && optionOf(argument) != nullptr;
}

bool parseOutgoingOption(const char* argument, OutgoingSettings& settings, std::string& complaint) {
    const Option* option = optionOf(argument);
    const char* equals = std::strchr(argument, '=');
    if (option->takesValue != (equals != nullptr)) {
        complaint = std::string("option '") + option->text +
                    (option->takesValue ? "' requires an argument" : "' doesn't allow an argument");
        return false;
    }
    const char* value = equals != nullptr ? equals + 1 : "";
    switch (option->name) {
    case Name::lineMode:
        settings.lineMode = true;
        return true;
    case Name::echo:
        settings.echo = true;
        return true;
    case Name::lineEnd:
        return parseLineEnd(value, settings.lineEnd, complaint);
    case Name::omap:
        return parseMap(option->text, value, settings.outputMap, complaint);
    case Name::imap:
        return parseMap(option->text, value, settings.inputMap, complaint);
    case Name::charDelay:
        return parseMilliseconds(option->text, value, settings.pacing.charDelayMs, complaint);
    case Name::lineDelay:
        return parseMilliseconds(option->text, value, settings.pacing.lineDelayMs, complaint);
    case Name::wait:
        return parseWaitCharacter(value, settings.pacing.waitCharacter, complaint);
    case Name::waitTimeout:
        return parseMilliseconds(option->text, value, settings.pacing.waitTimeoutMs, complaint);
    }
    return false;
}
