/*
 * Splits the text of a profiles file into profiles and their settings, and stops at the first line
 * whose layout is wrong. parseProfiles cuts the text into lines and numbers them; readLine files
 * each one, a bracketed line opening a new profile and a setting going to the profile opened last.
 * A fault comes back as the text readLine returns, and parseProfiles pairs it with the line's
 * number, leaving the profiles read before it in the result.
 */
#include "app/profiles_file.h"

namespace {

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // The search from the end can't fail: the test above found a character to keep.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 text is accepted; without the cast a signed char would
        // make them negative and below 0x20.
        if ((code < 0x20 && c != '\t') || code == 0x7F) {
            return true;
        }
    }
    return false;
}

// Reads one line into profiles; the fault, or empty.
std::string readLine(std::string_view text, int number, std::vector<Profile>& profiles) {
    if (hasControlCharacter(text)) {
        return "a control character in the line";
    }
    text = trimmed(text);
    if (text.empty() || text.front() == '#') {
        return {};
    }
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        // The first ']' must be the last character, so "[a", "[a] x" and "[a]]" are all turned
        // away.
        if (close == std::string_view::npos || close + 1 != text.size()) {
            return "a profile's line is \"[name]\" and nothing more";
        }
        const std::string_view name = trimmed(text.substr(1, close - 1));
        if (!isProfileName(name)) {
            return "'" + std::string(name) +
                   "' is no profile name: use letters, digits, '.', '_' and '-'";
        }
        for (const Profile& profile : profiles) {
            if (profile.name == name) {
                return "profile '" + std::string(name) + "' was begun already at line " +
                       std::to_string(profile.line);
            }
        }
        profiles.push_back({std::string(name), number, {}});
        return {};
    }
    ProfileLine setting;
    setting.line = number;
    // The first '=' splits the line: "port = COM1=/dev/ttyS0" gives the value "COM1=/dev/ttyS0".
    // Without one, substr takes the whole text as the name.
    const std::size_t equals = text.find('=');
    setting.name = trimmed(text.substr(0, equals));
    if (equals != std::string_view::npos) {
        // Keeps "name =", an empty value, apart from a bare "name".
        setting.hasValue = true;
        setting.value = trimmed(text.substr(equals + 1));
    }
    if (setting.name.empty()) {
        return "an option's name is missing before '='";
    }
    if (profiles.empty()) {
        return "'" + setting.name + "' stands before the first [profile] line";
    }
    profiles.back().settings.push_back(std::move(setting));
    return {};
}

} // namespace

bool isProfileName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

ProfilesText parseProfiles(std::string_view text) {
    ProfilesText result;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // A file written on DOS or Windows ends its lines in CR LF.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++number;
        std::string error = readLine(line, number, result.profiles);
        if (!error.empty()) {
            result.errorLine = number;
            result.error = std::move(error);
            return result;
        }
        // Steps over the newline; after a last line without one this passes text.size() and ends
        // the loop.
        start = end + 1;
    }
    return result;
}
