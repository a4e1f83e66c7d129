#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/quirno_sim_instrument.h"

// What to send once the first peer has opened the terminal.
struct SimFlood {
    FloodSource source{1};
    int64_t bytes = 0;
};

// The instrument's end of the line: a pseudo-terminal master. A peer opens its slave, may close
// it and open it again; the master stays, so the slave's name stays valid for the whole run.
class SimLink {
public:
    SimLink() = default;
    ~SimLink();
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    bool open(std::string& error);
    const std::string& slaveName() const { return slave_; }
    // PATH becomes a symbolic link to the slave; a stale link there is replaced, anything else
    // is left alone and refused.
    bool makeLink(const std::string& path, std::string& error);

    // Commands on run's control descriptor, one byte each; any other byte, or its end, stops.
    // Unplugging closes the master, so that the peer sees a hang-up as a USB adapter pulled
    // out gives it, and removes the link; plugging in makes a new pseudo-terminal and points
    // the link at it.
    static constexpr char unplugCommand = 'u';
    static constexpr char plugInCommand = 'p';

    // The files that SEND gives to the YMODEM sender.
    void setSendFiles(std::vector<std::string> files) { sendFiles_ = std::move(files); }

    // Serves the instrument until the control descriptor says stop.
    void run(SimInstrument& instrument, int controlFd, std::optional<SimFlood> flood);

private:
    // False when the command read from controlFd is to stop.
    bool obey(int controlFd, SimInstrument& instrument);
    void removeLink();
    // No peer holds the slave open: the master then reports a hang-up.
    bool peerAbsent();
    void waitForPeer(int controlFd);

    int master_ = -1;
    std::string slave_;
    std::string linkPath_;
    std::vector<std::string> sendFiles_;
};
