/*
 * Turns the text given to the options for outgoing data into settings in ProgramOptions::outgoing.
 * The public parsers share the OptionParser signature, so the option table can hold pointers to
 * them. Those that take a value pass it, with the field to fill, to a helper for times, line ends,
 * maps or the wait character. A helper returns true once the field is set, or false with the
 * reason in complaint. Nothing is sent or put in force here; only the record changes.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/byte_escapes.h"
#include "app/long_options.h"

namespace {

// The longest delay or wait an option takes: a minute.
constexpr long maxMilliseconds = 60000;

// Accepts digits only, so an empty value, a sign, a space or a unit such as "5ms" is refused,
// although strtol alone would let some of these through. The result is left as it was on failure,
// and value must not be null.
bool parseMilliseconds(const char* name, const char* value, int32_t& result,
                       std::string& complaint) {
    const std::string_view text = value;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
    // strtol sets errno on overflow but never clears it, so an ERANGE left by an earlier call
    // would refuse a good number.
    errno = 0;
    const long number = digits ? std::strtol(value, nullptr, 10) : -1;
    // "60000" passes and "60001" does not; a number too long for long is caught by ERANGE.
    if (!digits || errno == ERANGE || number > maxMilliseconds) {
        complaint = std::string("invalid time '") + value + "' for '" + name +
                    "': milliseconds from 0 to " + std::to_string(maxMilliseconds);
        return false;
    }
    result = static_cast<int32_t>(number);
    return true;
}

// The match is exact and case-sensitive: "crlf" gives the two bytes CR LF, while "CRLF" is refused
// and leaves lineEnd alone.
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

// One byte: a character (its CP437 byte), or one escape of line mode's byte entry (\x06, <ACK>).
bool parseWaitCharacter(const char* value, int& character, std::string& complaint) {
    std::string bytes;
    // Converted before the escapes are decoded, so that the length test below counts CP437 bytes:
    // an é that takes two bytes in UTF-8 is one here, 0x82. On failure the converter has already
    // written the complaint.
    if (!optionTextToCp437("--tx-wait", value, bytes, complaint)) {
        return false;
    }
    const EscapeDecoding decoded = decodeEscapes(bytes);
    if (!decoded.ok || decoded.bytes.size() != 1) {
        complaint = std::string("invalid character '") + value +
                    "' for '--tx-wait': one character, or an escape such as \\x3E or <ACK>";
        return false;
    }
    // Goes through uint8_t because char may be signed: 0x82 would otherwise become -126, and a
    // negative waitCharacter means that there is no wait.
    character = static_cast<uint8_t>(decoded.bytes[0]);
    return true;
}

// The name serves only the complaint, which quotes the one item that parseLineEndMap reported as
// unknown, not the whole list.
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

// Takes no value and cannot fail, so the value and the complaint stay unnamed.
bool parseLineModeOption(const char*, ProgramOptions& options, std::string&) {
    options.outgoing.lineMode = true;
    return true;
}

bool parseEchoOption(const char*, ProgramOptions& options, std::string&) {
    options.outgoing.echo = true;
    return true;
}

bool parseLineEndOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseLineEnd(value, options.outgoing.lineEnd, complaint);
}

bool parseOmapOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseMap("--omap", value, options.outgoing.outputMap, complaint);
}

bool parseImapOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseMap("--imap", value, options.outgoing.inputMap, complaint);
}

bool parseTxCharDelayOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseMilliseconds("--tx-char-delay", value, options.outgoing.pacing.charDelayMs,
                             complaint);
}

bool parseTxLineDelayOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseMilliseconds("--tx-line-delay", value, options.outgoing.pacing.lineDelayMs,
                             complaint);
}

bool parseTxWaitOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseWaitCharacter(value, options.outgoing.pacing.waitCharacter, complaint);
}

// A timeout of 0 does not mean waiting for ever: PacedSender then has the wait end at the moment
// it begins.
bool parseTxWaitTimeoutOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseMilliseconds("--tx-wait-timeout", value, options.outgoing.pacing.waitTimeoutMs,
                             complaint);
}
