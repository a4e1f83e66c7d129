/*
 * Plays a measuring instrument entirely in memory. Received bytes are edited into a line, a CR
 * turns the line into a command, and the answer collects in pending_ until takeOutput hands it
 * out. LOG and DUMP only set counters, from which takeOutput makes the data bit by bit, so a count
 * of a billion costs no memory. Time is known only from the nowMs of the caller, who has to call
 * tick for a delayed answer to appear when no more bytes arrive.
 */
#include "tools/quirno_sim_instrument.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr const char* identity = "QUIRNO-SIM simulated meter, serial 0001, firmware 1.0";
constexpr const char* helpLines[] = {
    "ID, *IDN? identity of the instrument",       "READ      one reading",
    "LOG n     n readings at full speed",         "DUMP n    n bytes counting through 0 to 255",
    "SEND      the files of --ymodem, by YMODEM", "HELP      this list",
};

// A state of 0 would stay 0 through all three shifts, which is why both seeded constructors turn
// seed 0 into 1.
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

// For text that is all blank, the forward search stops at end() and the backward one at begin(),
// so begin < end fails and the result is empty instead of a reversed range.
std::string trimmed(const std::string& text) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

} // namespace

FloodSource::FloodSource(uint32_t seed) : state_(seed == 0 ? 1 : seed) {}

FloodSource::FloodSource(std::string bytes) : pattern_(std::move(bytes)) {}

char FloodSource::next() {
    if (!pattern_.empty()) {
        char byte = pattern_[position_];
        position_ = (position_ + 1) % pattern_.size();
        return byte;
    }
    return static_cast<char>(xorshift(state_) >> 24);
}

SimInstrument::SimInstrument(uint32_t seed) : readingState_(seed == 0 ? 1 : seed) {}

void SimInstrument::receive(std::string_view bytes, int64_t nowMs) {
    for (char byte : bytes) {
        // A busy time that has run out is settled before the byte is looked at, so its answer
        // precedes the echo of this byte. All bytes of one call share nowMs, so whatever follows a
        // CR that starts a busy time is lost.
        tick(nowMs);
        if (busy_) {
            continue;
        }
        if (echo_ && byte != '\r' && byte != '\n') {
            pending_ += byte;
        }
        switch (byte) {
        case '\r': {
            if (echo_) {
                pending_ += "\r\n";
            }
            // With a window of 100 and a first byte at 1000, a CR at 1100 is answered and one at
            // 1101 gets neither answer nor prompt. An empty line skips the test, because
            // lineStartMs_ still belongs to an earlier line.
            const bool whole =
                lineWindowMs_ <= 0 || line_.empty() || nowMs - lineStartMs_ <= lineWindowMs_;
            if (whole && busyMs_ > 0) {
                busyLine_ = trimmed(line_);
                busy_ = true;
                busyUntilMs_ = nowMs + busyMs_;
            } else if (whole) {
                execute(trimmed(line_));
            }
            line_.clear();
            break;
        }
        case '\n': // the LF of a CR LF line end
            break;
        case '\b':
        case '\x7F':
            if (!line_.empty()) {
                line_.pop_back();
            }
            break;
        default:
            // Also true after backspaces have emptied the line, so the window then starts afresh.
            if (line_.empty()) {
                lineStartMs_ = nowMs;
            }
            // Bytes beyond maxLine are echoed but not kept; the CR then runs the first 256.
            if (line_.size() < maxLine) {
                line_ += byte;
            }
        }
    }
}

void SimInstrument::tick(int64_t nowMs) {
    if (busy_ && nowMs >= busyUntilMs_) {
        busy_ = false;
        execute(busyLine_);
    }
}

// With busyUntilMs_ at 500 this gives 80 at 420 and 0 at 510. The -1 for an idle instrument goes
// straight to poll in SimLink::run, where it means no time limit.
int64_t SimInstrument::msUntilTick(int64_t nowMs) const {
    return busy_ ? std::max<int64_t>(0, busyUntilMs_ - nowMs) : -1;
}

void SimInstrument::startFlood(FloodSource source, int64_t count) {
    flood_ = std::move(source);
    floodLeft_ = std::max<int64_t>(count, 0);
}

// The settings and the state of the readings survive, so the next peer gets the following
// readings, not the first ones again. busyLine_ may keep old text, which is not used while busy_
// is false.
void SimInstrument::reset() {
    line_.clear();
    busy_ = false;
    pending_.clear();
    floodLeft_ = 0;
    logLinesLeft_ = 0;
    dumpBytesLeft_ = 0;
    afterLongAnswer_.clear();
    sendRequested_ = false;
}

int64_t SimInstrument::countArgument(const std::string& text) {
    std::string digits = trimmed(text);
    // The limit of ten digits keeps std::stoll from overflowing: 9999999999 still fits and is then
    // refused by maxCount. Leading zeros count as digits, so 00000000001 is refused.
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
    double volts = 1.2345 + (static_cast<int>(xorshift(readingState_) % 2001) - 1000) * 1e-5;
    char text[32];
    std::snprintf(text, sizeof text, "%+.4E V\r\n", volts);
    return text;
}

// The argument keeps its leading space: "LOG 5" splits into "LOG" and " 5", and countArgument
// trims the rest. Commands without a count insist on an empty argument, so "READ 3" is answered as
// unknown.
void SimInstrument::execute(const std::string& commandLine) {
    std::string word = upper(commandLine.substr(0, commandLine.find(' ')));
    std::string argument =
        commandLine.find(' ') == std::string::npos ? "" : commandLine.substr(commandLine.find(' '));
    if (word.empty()) {
        // Only the prompt.
    } else if ((word == "ID" || word == "*IDN?") && argument.empty()) {
        pending_ += std::string(identity) + "\r\n";
    } else if (word == "READ" && argument.empty()) {
        pending_ += reading();
    } else if (word == "HELP" && argument.empty()) {
        for (const char* help : helpLines) {
            pending_ += std::string(help) + "\r\n";
        }
    } else if (word == "SEND" && argument.empty()) {
        if (!sendAvailable_) {
            pending_ += "ERROR: no files to send (start quirno-sim with --ymodem FILE)\r\n";
        } else {
            pending_ += "Sending by YMODEM: start the receive now (Ctrl-PgDn)\r\n";
            sendRequested_ = true;
            return; // the prompt follows the transfer
        }
    } else if (word == "LOG" || word == "DUMP") {
        int64_t count = countArgument(argument);
        if (count < 0) {
            pending_ += "ERROR: " + word + " needs a count from 0 to 1000000000\r\n";
        } else {
            (word == "LOG" ? logLinesLeft_ : dumpBytesLeft_) = count;
            dumpNext_ = 0;
            // Reading lines end in CR LF already; a dump does not.
            afterLongAnswer_ = word == "LOG" ? "> " : "\r\n> ";
            // No prompt is added here, since it would go out ahead of the data; it waits in
            // afterLongAnswer_. A count of 0 leaves just that text to send.
            return;
        }
    } else {
        pending_ += "ERROR: unknown command, HELP lists the commands\r\n";
    }
    pending_ += "> ";
}

bool SimInstrument::takeSendRequest() {
    // The request is held back until the announcement has left pending_, and is handed out once.
    bool requested = sendRequested_ && pending_.empty();
    if (requested) {
        sendRequested_ = false;
    }
    return requested;
}

void SimInstrument::sendFinished() {
    pending_ += "\r\n> ";
}

bool SimInstrument::hasOutput() const {
    return floodLeft_ > 0 || !pending_.empty() || logLinesLeft_ > 0 || dumpBytesLeft_ > 0 ||
           !afterLongAnswer_.empty();
}

// The order of the branches is the order on the line: flood, ready text, LOG readings, DUMP bytes,
// closing prompt. A reading passes through pending_, so one cut off by maxBytes goes on in the
// next call. hasOutput has to test the same five sources.
std::string SimInstrument::takeOutput(std::size_t maxBytes) {
    std::string out;
    while (out.size() < maxBytes) {
        if (floodLeft_ > 0) {
            out += flood_.next();
            --floodLeft_;
        } else if (!pending_.empty()) {
            std::size_t piece = std::min(maxBytes - out.size(), pending_.size());
            out.append(pending_, 0, piece);
            pending_.erase(0, piece);
        } else if (logLinesLeft_ > 0) {
            pending_ = reading();
            --logLinesLeft_;
        } else if (dumpBytesLeft_ > 0) {
            // The 8-bit counter wraps by itself: DUMP 300 sends 0 to 255 and then 0 to 43.
            out += static_cast<char>(dumpNext_++);
            --dumpBytesLeft_;
        } else if (!afterLongAnswer_.empty()) {
            // pending_ is empty in this branch, so the swap also clears afterLongAnswer_ and the
            // prompt goes out once.
            pending_.swap(afterLongAnswer_);
        } else {
            break;
        }
    }
    return out;
}
