#include "tools/quirno_sim_instrument.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr const char* identity = "QUIRNO-SIM simulated meter, serial 0001, firmware 1.0";
constexpr const char* helpLines[] = {
    "ID        identity of the instrument",       "READ      one reading",
    "LOG n     n readings at full speed",         "DUMP n    n bytes counting through 0 to 255",
    "SEND      the files of --ymodem, by YMODEM", "HELP      this list",
};

uint32_t xorshift(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string trimmed(const std::string& text) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

} // namespace

FloodSource::FloodSource(uint32_t seed) : state(seed == 0 ? 1 : seed) {}

FloodSource::FloodSource(std::string bytes) : pattern(std::move(bytes)) {}

char FloodSource::next() {
    if (!pattern.empty()) {
        char byte = pattern[position];
        position = (position + 1) % pattern.size();
        return byte;
    }
    return static_cast<char>(xorshift(state) >> 24);
}

SimInstrument::SimInstrument(uint32_t seed) : readingState(seed == 0 ? 1 : seed) {}

void SimInstrument::receive(std::string_view bytes) {
    for (char byte : bytes) {
        switch (byte) {
        case '\r':
            pending += "\r\n";
            execute(trimmed(line));
            line.clear();
            break;
        case '\n': // the LF of a CR LF line end
            break;
        case '\b':
        case '\x7F':
            pending += byte;
            if (!line.empty()) {
                line.pop_back();
            }
            break;
        default:
            pending += byte;
            if (line.size() < maxLine) {
                line += byte;
            }
        }
    }
}

void SimInstrument::startFlood(FloodSource source, int64_t count) {
    flood = std::move(source);
    floodLeft = std::max<int64_t>(count, 0);
}

void SimInstrument::reset() {
    line.clear();
    pending.clear();
    floodLeft = 0;
    logLinesLeft = 0;
    dumpBytesLeft = 0;
    afterLongAnswer.clear();
    sendRequested = false;
}

int64_t SimInstrument::countArgument(const std::string& text) {
    std::string digits = trimmed(text);
    if (digits.empty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return -1;
    }
    int64_t count = std::stoll(digits);
    return count <= maxCount ? count : -1;
}

std::string SimInstrument::reading() {
    // Around 1.2345 V, a little different each time.
    double volts = 1.2345 + (static_cast<int>(xorshift(readingState) % 2001) - 1000) * 1e-5;
    char text[32];
    std::snprintf(text, sizeof text, "%+.4E V\r\n", volts);
    return text;
}

void SimInstrument::execute(const std::string& commandLine) {
    std::string word = upper(commandLine.substr(0, commandLine.find(' ')));
    std::string argument =
        commandLine.find(' ') == std::string::npos ? "" : commandLine.substr(commandLine.find(' '));
    if (word.empty()) {
        // Only the prompt.
    } else if (word == "ID" && argument.empty()) {
        pending += std::string(identity) + "\r\n";
    } else if (word == "READ" && argument.empty()) {
        pending += reading();
    } else if (word == "HELP" && argument.empty()) {
        for (const char* help : helpLines) {
            pending += std::string(help) + "\r\n";
        }
    } else if (word == "SEND" && argument.empty()) {
        if (!sendAvailable) {
            pending += "ERROR: no files to send (start quirno-sim with --ymodem FILE)\r\n";
        } else {
            pending += "Sending by YMODEM: start the receive now (Ctrl-PgDn)\r\n";
            sendRequested = true;
            return; // the prompt follows the transfer
        }
    } else if (word == "LOG" || word == "DUMP") {
        int64_t count = countArgument(argument);
        if (count < 0) {
            pending += "ERROR: " + word + " needs a count from 0 to 1000000000\r\n";
        } else {
            (word == "LOG" ? logLinesLeft : dumpBytesLeft) = count;
            dumpNext = 0;
            // Reading lines end in CR LF already; a dump does not.
            afterLongAnswer = word == "LOG" ? "> " : "\r\n> ";
            return;
        }
    } else {
        pending += "ERROR: unknown command, HELP lists the commands\r\n";
    }
    pending += "> ";
}

bool SimInstrument::takeSendRequest() {
    bool requested = sendRequested && pending.empty();
    if (requested) {
        sendRequested = false;
    }
    return requested;
}

void SimInstrument::sendFinished() {
    pending += "\r\n> ";
}

bool SimInstrument::hasOutput() const {
    return floodLeft > 0 || !pending.empty() || logLinesLeft > 0 || dumpBytesLeft > 0 ||
           !afterLongAnswer.empty();
}

std::string SimInstrument::takeOutput(std::size_t maxBytes) {
    std::string out;
    while (out.size() < maxBytes) {
        if (floodLeft > 0) {
            out += flood.next();
            --floodLeft;
        } else if (!pending.empty()) {
            std::size_t piece = std::min(maxBytes - out.size(), pending.size());
            out.append(pending, 0, piece);
            pending.erase(0, piece);
        } else if (logLinesLeft > 0) {
            pending = reading();
            --logLinesLeft;
        } else if (dumpBytesLeft > 0) {
            out += static_cast<char>(dumpNext++);
            --dumpBytesLeft;
        } else if (!afterLongAnswer.empty()) {
            pending.swap(afterLongAnswer);
        } else {
            break;
        }
    }
    return out;
}
