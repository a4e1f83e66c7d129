/*
 * Reads the values of the options for the serial line and of --alt, with one parse function for
 * each option. Each returns true after storing its value in options, or false with a complaint.
 * Fixed words go through lookUp and its tables, while the baud rates are parsed as a rising list.
 * A refused word leaves options as it was, but a refused rate list may leave its first rates
 * behind.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/long_options.h"

namespace {

// Values are held as int so that one lookUp serves all the tables; the callers turn them back into
// the enum or bool they stand for.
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

// Matches the whole word, case included. On a miss found keeps its value and the complaint lists
// the table, so "fast" for --flow ends in "Valid arguments are: 'none' 'rtscts' 'xonxoff'".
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
    // strtoll alone would skip leading blanks, take a sign and stop at the first other character,
    // so " 9600", "+9600" and "9600x" are caught here.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good rate.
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
        // At the last rate comma is npos, and the huge length makes substr take the rest. A
        // closing comma, as in "9600,", leaves an empty text that parseRate refuses.
        if (!parseRate(list.substr(start, comma - start), rate, complaint)) {
            return false;
        }
        // Equal does not count as rising, so "9600,9600" is refused as well as "9600,300".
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

// --dtr and --rts: the line's level at every open, and that the option named it.
bool parseSwitch(const char* name, const char* value, uint16_t line, bool& level,
                 LineControl& control, std::string& complaint) {
    int found = 0;
    if (!lookUp(name, value, switchWords, found, complaint)) {
        return false;
    }
    level = found != 0;
    // Marks the line as named, so that an explicit "off" can be told from a level no option set.
    control.linesGiven |= line;
    return true;
}

} // namespace

bool parseFlowOption(const char* value, ProgramOptions& options, std::string& complaint) {
    int found = 0;
    if (!lookUp("--flow", value, flowWords, found, complaint)) {
        return false;
    }
    options.line.flow = static_cast<SerialFlow>(found);
    return true;
}

bool parseDtrOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseSwitch("--dtr", value, serialModemDtr, options.line.dtr, options.line, complaint);
}

bool parseRtsOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseSwitch("--rts", value, serialModemRts, options.line.rts, options.line, complaint);
}

bool parseBaudRatesOption(const char* value, ProgramOptions& options, std::string& complaint) {
    return parseRates(value, options.line.baudRates, complaint);
}

bool parseAltOption(const char* value, ProgramOptions& options, std::string& complaint) {
    int found = 0;
    if (!lookUp("--alt", value, altWords, found, complaint)) {
        return false;
    }
    options.alt = static_cast<AltOption>(found);
    return true;
}
