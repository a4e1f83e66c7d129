#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimOptions {
    std::string linkPath;   // --link PATH: a symbolic link to the pty's slave, removed at exit
    int64_t floodBytes = 0; // --flood BYTES: sent at full speed once a peer is connected
    uint32_t seed = 1;      // --seed N: the flood's pseudo-random stream
    std::string floodFile;  // --flood-file F: the flood cycles through this file instead
    std::vector<std::string> ymodemFiles; // --ymodem FILE (again for more): sent on SEND
    bool echo = true;                     // --no-echo: nothing received is sent back
    int64_t lineWindowMs = 0; // --line-window MS: only lines that arrive whole within MS
    int64_t busyMs = 0;       // --busy MS: deaf for MS after each line, then the answer
    bool help = false;
};

// False, with a message in error, for an option it does not know or a value it cannot take.
bool parseSimOptions(int argc, const char* const* argv, SimOptions& options, std::string& error);

extern const char* const simUsage;
