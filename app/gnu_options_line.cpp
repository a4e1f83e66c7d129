#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/gnu_options.h"

namespace {

struct Word {
    const char* text;
    int value;
};

constexpr Word flowWords[] = {{"none", static_cast<int>(SerialFlow::none)},
                              {"rtscts", static_cast<int>(SerialFlow::rtsCts)},
                              {"xonxoff", static_cast<int>(SerialFlow::xonXoff)}};
constexpr Word switchWords[] = {{"on", 1}, {"off", 0}};

constexpr Word altWords[] = {{"auto", static_cast<int>(AltOption::automatic)},
                             {"escape", static_cast<int>(AltOption::escape)},
                             {"8bit", static_cast<int>(AltOption::eightBit)}};

constexpr const char* lineOptionNames[] = {"--flow", "--dtr", "--rts", "--baud-rates"};

// Whether argument is the option name alone or with "=VALUE" after it.
bool isOptionNamed(const char* argument, const char* name) {
    const std::size_t length = std::strlen(name);
    return std::strncmp(argument, name, length) == 0 &&
           (argument[length] == '\0' || argument[length] == '=');
}

// The option's name when argument is a line option; null otherwise.
const char* lineOptionName(const char* argument) {
    for (const char* name : lineOptionNames) {
        if (isOptionNamed(argument, name)) {
            return name;
        }
    }
    return nullptr;
}

// The value after "=", or null (with the complaint) when there is none.
const char* optionValue(const char* argument, const char* name, std::string& complaint) {
    const char* equals = std::strchr(argument, '=');
    if (equals == nullptr) {
        complaint = std::string("option '") + name + "' requires an argument";
        return nullptr;
    }
    return equals + 1;
}

template <std::size_t count>
bool lookUp(const char* name, const char* value, const Word (&words)[count], int& found,
            std::string& complaint) {
    for (const Word& word : words) {
        if (std::strcmp(value, word.text) == 0) {
            found = word.value;
            return true;
        }
    }
    complaint =
        std::string("invalid argument '") + value + "' for '" + name + "'\nValid arguments are:";
    for (const Word& word : words) {
        complaint += std::string(" '") + word.text + "'";
    }
    return false;
}

// Plain decimal digits, nothing else, and within the rates the serial service can take.
bool parseRate(const std::string& text, int32_t& rate, std::string& complaint) {
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    errno = 0;
    const long long value = digits ? std::strtoll(text.c_str(), nullptr, 10) : 0;
    if (!digits || errno == ERANGE || value < 1 || value > serialFastestBaud) {
        complaint = "invalid rate '" + text + "' in '--baud-rates': a rate is a number from 1 to " +
                    std::to_string(serialFastestBaud);
        return false;
    }
    rate = static_cast<int32_t>(value);
    return true;
}

bool parseRates(const char* value, std::vector<int32_t>& rates, std::string& complaint) {
    rates.clear();
    if (*value == '\0') {
        complaint = "'--baud-rates' needs at least one rate";
        return false;
    }
    const std::string list = value;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        int32_t rate = 0;
        if (!parseRate(list.substr(start, comma - start), rate, complaint)) {
            return false;
        }
        if (!rates.empty() && rate <= rates.back()) {
            complaint = "the rates of '--baud-rates' must rise: " + std::to_string(rate) +
                        " follows " + std::to_string(rates.back());
            return false;
        }
        rates.push_back(rate);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

} // namespace

bool isLineOption(const char* argument) {
    return argument != nullptr && lineOptionName(argument) != nullptr;
}

bool parseLineOption(const char* argument, LineControl& control, std::string& complaint) {
    const char* name = lineOptionName(argument);
    const char* value = optionValue(argument, name, complaint);
    if (value == nullptr) {
        return false;
    }
    int found = 0;
    if (std::strcmp(name, "--flow") == 0) {
        if (!lookUp(name, value, flowWords, found, complaint)) {
            return false;
        }
        control.flow = static_cast<SerialFlow>(found);
    } else if (std::strcmp(name, "--dtr") == 0 || std::strcmp(name, "--rts") == 0) {
        if (!lookUp(name, value, switchWords, found, complaint)) {
            return false;
        }
        const bool dtr = std::strcmp(name, "--dtr") == 0;
        (dtr ? control.dtr : control.rts) = found != 0;
        control.linesGiven |= dtr ? serialModemDtr : serialModemRts;
    } else {
        return parseRates(value, control.baudRates, complaint);
    }
    return true;
}

bool isAltOption(const char* argument) {
    return argument != nullptr && isOptionNamed(argument, "--alt");
}

bool parseAltOption(const char* argument, AltOption& alt, std::string& complaint) {
    const char* value = optionValue(argument, "--alt", complaint);
    int found = 0;
    if (value == nullptr || !lookUp("--alt", value, altWords, found, complaint)) {
        return false;
    }
    alt = static_cast<AltOption>(found);
    return true;
}
