/*
 * Turns the command line into SimOptions and holds the usage text. parseSimOptions walks the
 * arguments once and stops at the first one it cannot take, leaving in options what it had stored
 * before that. A repeated option overrides the earlier one, except --ymodem, which adds to its
 * list. Whether options make sense together is not checked here: --flood-file without --flood is
 * accepted.
 */
#include "tools/quirno_sim_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

const char* const simUsage =
    "usage: quirno-sim [--link PATH] [--flood BYTES [--seed N | --flood-file F]] [--ymodem "
    "FILE]...\n"
    "A simulated measuring instrument on a pseudo-terminal. Prints the terminal's name, then\n"
    "echoes what it receives and answers ID (or *IDN?), READ, LOG n, DUMP n, SEND and HELP\n"
    "(each ended by CR).\n"
    "  --link PATH        make PATH a symbolic link to the terminal (removed at exit)\n"
    "  --flood BYTES      send BYTES bytes at full speed once a peer has opened the terminal\n"
    "  --seed N           the flood is a pseudo-random stream from N (default 1)\n"
    "  --flood-file F     the flood repeats the bytes of file F instead\n"
    "  --ymodem FILE      SEND sends FILE by YMODEM (1K blocks, with lrzsz's sb); repeat the\n"
    "                     option for a batch of several files\n"
    "  --no-echo          send nothing of what is received back\n"
    "  --line-window MS   answer a line only when it arrives whole within MS of its first\n"
    "                     byte (a line typed key by key is dropped)\n"
    "  --busy MS          busy for MS after each line before its answer and prompt come;\n"
    "                     what comes meanwhile is lost\n"
    "SIGUSR1 unplugs the line (the terminal sees a hang-up, the link goes), SIGUSR2 plugs it\n"
    "in again on a new pseudo-terminal, with the link made anew.\n";

namespace {

// Accepts plain decimal digits up to limit, and leaves value untouched on failure. The first
// character must be a digit because strtoull itself would skip blanks and accept a sign, turning
// -1 into a huge number.
bool parseNumber(const char* text, uint64_t limit, uint64_t& value) {
    if (text == nullptr || !std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for one of this call.
    errno = 0;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    // The test of end refuses trailing text: for 10k, parsing stops at the k.
    if (errno != 0 || *end != '\0' || parsed > limit) {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace

bool parseSimOptions(int argc, const char* const* argv, SimOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Looks one argument ahead, and is null after the last one. Options without a value are
        // handled before it matters.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t number = 0;
        if (option == "--help" || option == "-h") {
            // Parsing goes on after this, so a bad option later in the line still fails instead of
            // showing the help.
            options.help = true;
            continue;
        }
        if (option == "--no-echo") {
            options.echo = false;
            continue;
        }
        // An unknown word at the end of the line arrives here as well, since it has no value
        // either; hence the two causes in the message.
        if (value == nullptr) {
            error = option + ": unknown option, or its value is missing";
            return false;
        }
        // Each branch tests the name and the value together, so a known option with a bad value
        // falls through to the last else. --seed 4294967296 is one above UINT32_MAX and ends
        // there, while 4294967295 is stored. The limits also make the casts below lossless.
        if (option == "--link" && value[0] != '\0') {
            options.linkPath = value;
        } else if (option == "--flood" && parseNumber(value, INT64_MAX, number)) {
            options.floodBytes = static_cast<int64_t>(number);
        } else if (option == "--seed" && parseNumber(value, UINT32_MAX, number)) {
            options.seed = static_cast<uint32_t>(number);
        } else if (option == "--flood-file" && value[0] != '\0') {
            options.floodFile = value;
        } else if (option == "--line-window" && parseNumber(value, 3600000, number)) {
            // At most 3600000 ms, which is one hour. The same limit for --busy keeps the wait
            // within the int that poll takes as its timeout.
            options.lineWindowMs = static_cast<int64_t>(number);
        } else if (option == "--busy" && parseNumber(value, 3600000, number)) {
            options.busyMs = static_cast<int64_t>(number);
        } else if (option == "--ymodem" && value[0] != '\0') {
            options.ymodemFiles.emplace_back(value);
        } else {
            error = option + " " + value + ": unknown option or a value it cannot take";
            return false;
        }
        // Steps over the value just used: in --seed 7 --no-echo, i goes from 1 to 3.
        ++i;
    }
    return true;
}
