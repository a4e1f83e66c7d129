// quirno-sim: a simulated measuring instrument on a pseudo-terminal, for the demo and the tests.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <unistd.h>

#include "tools/quirno_sim_link.h"
#include "tools/quirno_sim_options.h"

namespace {

// Signals become commands to the link (SimLink::run's control descriptor).
int controlPipe[2] = {-1, -1};

// Runs inside signal handlers, so it is limited to write, which is async-signal-safe. The real
// work happens later in SimLink::obey, outside the handler.
void command(char byte) {
    (void)!write(controlPipe[1], &byte, 1);
}
void requestStop(int) {
    // The value 1 is neither unplugCommand nor plugInCommand, and obey takes any such byte as the
    // order to stop.
    command(1);
}
void requestUnplug(int) {
    command(SimLink::unplugCommand);
}
void requestPlugIn(int) {
    command(SimLink::plugInCommand);
}

void handle(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

// Returns true with flood left empty when no flood is wanted; false means that the flood file gave
// no bytes.
bool loadFlood(const SimOptions& options, std::optional<SimFlood>& flood) {
    if (options.floodBytes <= 0) {
        return true;
    }
    flood = SimFlood{FloodSource(options.seed), options.floodBytes};
    if (!options.floodFile.empty()) {
        std::ifstream file(options.floodFile, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Catches a file that could not be opened, which sets the fail state without end of file.
        // The iterators read from the buffer directly and leave the stream's state alone.
        if (!file.good() && !file.eof()) {
            return false;
        }
        // An empty pattern would make FloodSource fall back to its pseudo-random stream, so the
        // flood would not be what was asked for.
        if (bytes.empty()) {
            return false;
        }
        flood->source = FloodSource(std::move(bytes));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!parseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quirno-sim: %s\n%s", error.c_str(), simUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(simUsage, stdout);
        return 0;
    }
    std::optional<SimFlood> flood;
    if (!loadFlood(options, flood)) {
        std::fprintf(stderr, "quirno-sim: cannot read %s, or it is empty\n",
                     options.floodFile.c_str());
        return 1;
    }
    // The pipe has to exist before the handlers are installed, as they write to it.
    if (pipe(controlPipe) != 0) {
        std::perror("quirno-sim: pipe");
        return 1;
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        handle(signal, requestStop);
    }
    handle(SIGUSR1, requestUnplug);
    handle(SIGUSR2, requestPlugIn);
    ::signal(SIGPIPE, SIG_IGN);

    SimLink link;
    if (!link.open(error) ||
        (!options.linkPath.empty() && !link.makeLink(options.linkPath, error))) {
        std::fprintf(stderr, "quirno-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", link.slaveName().c_str());
    // Output to a pipe is buffered, so without the flush a program waiting for the name would get
    // nothing while run is busy. By now the link and the signal handlers are in place, so the
    // reader may use both at once.
    std::fflush(stdout);

    SimInstrument instrument(options.seed);
    instrument.setSendAvailable(!options.ymodemFiles.empty());
    instrument.setEcho(options.echo);
    instrument.setLineWindow(options.lineWindowMs);
    instrument.setBusyTime(options.busyMs);
    link.setSendFiles(options.ymodemFiles);
    // Returns after a stop command; leaving main then runs the destructor of link, which removes
    // the symbolic link.
    link.run(instrument, controlPipe[0], std::move(flood));
    return 0;
}
