/*
 * Connects a simulated instrument to a pseudo-terminal with one poll loop. Bytes read from the
 * master go to the instrument's receive, and its output waits in unsent until the master accepts
 * it. A second descriptor brings one-byte commands that unplug the line, plug it in or end the
 * loop. open has to succeed before makeLink, which points the link at the slave name that open
 * stored; master_ is -1 while the line is unplugged.
 */
#include "tools/quirno_sim_link.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "tools/quirno_sim_sender.h"

namespace {

// The most output taken from the instrument at once. More is fetched only when unsent is empty, so
// a long flood is made at the pace of the reader.
constexpr std::size_t writeChunk = 64 * 1024;
// How often the absence of a peer is looked at again: a hung-up master polls readable at once,
// so it cannot be waited on.
constexpr int peerCheckMilliseconds = 50;

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SimLink::~SimLink() {
    removeLink();
    if (master_ >= 0) {
        ::close(master_);
    }
}

void SimLink::removeLink() {
    if (!linkPath_.empty()) {
        char target[4096];
        ssize_t length = readlink(linkPath_.c_str(), target, sizeof target - 1);
        // The link is removed only while it still points at this slave, so one that has since been
        // redirected elsewhere stays. readlink adds no terminating null, hence the explicit
        // length. linkPath_ is kept, because obey needs it to make the link again.
        if (length >= 0 && std::string(target, static_cast<std::size_t>(length)) == slave_) {
            unlink(linkPath_.c_str());
        }
    }
}

bool SimLink::open(std::string& error) {
    // Non-blocking, so that a peer that does not read cannot stall the loop in write and keep it
    // from its control commands.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const char* name = nullptr;
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        (name = ptsname(master_)) == nullptr) {
        error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    slave_ = name;
    // Raw from the start, so a peer that never sets the line up does not echo the instrument's
    // output back into it. Opening and closing the slave once also puts the master in the
    // hung-up state that tells "no peer" until one opens it.
    int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    termios line{};
    tcgetattr(fd, &line);
    cfmakeraw(&line);
    tcsetattr(fd, TCSANOW, &line);
    ::close(fd);
    return true;
}

bool SimLink::makeLink(const std::string& path, std::string& error) {
    struct stat existing {};
    // lstat looks at the link itself, so a link whose target is gone is still found and replaced;
    // stat would report it as missing and symlink would then fail.
    if (lstat(path.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            error = path + " exists and is not a symbolic link";
            return false;
        }
        unlink(path.c_str());
    }
    if (symlink(slave_.c_str(), path.c_str()) != 0) {
        error = "cannot link " + path + ": " + std::strerror(errno);
        return false;
    }
    linkPath_ = path;
    return true;
}

// poll reports POLLHUP without being asked, so no events are requested, and the zero timeout makes
// this a mere look.
bool SimLink::peerAbsent() {
    pollfd state{master_, 0, 0};
    return poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0;
}

void SimLink::waitForPeer(int controlFd) {
    pollfd control{controlFd, POLLIN, 0};
    while (peerAbsent()) {
        // Only a timeout leads to another look for the peer. A waiting command ends the wait but
        // is left unread, so callers cannot take the return as proof that a peer is there.
        if (poll(&control, 1, peerCheckMilliseconds) != 0) {
            return;
        }
    }
}

// Reads exactly one byte, so commands that have piled up are obeyed one per round. Unplugging an
// unplugged line, or plugging in a plugged one, changes nothing and still returns true.
bool SimLink::obey(int controlFd, SimInstrument& instrument) {
    char command = 0;
    if (::read(controlFd, &command, 1) != 1) {
        return false;
    }
    if (command == unplugCommand && master_ >= 0) {
        // Has to come while slave_ still names the terminal the link points to; the next open
        // overwrites it.
        removeLink();
        ::close(master_);
        master_ = -1;
        instrument.reset();
    } else if (command == plugInCommand && master_ < 0) {
        // A pseudo-terminal that cannot be made leaves the line unplugged.
        std::string error;
        if (open(error) && !linkPath_.empty()) {
            makeLink(linkPath_, error);
        }
    } else if (command != unplugCommand && command != plugInCommand) {
        return false;
    }
    return true;
}

void SimLink::run(SimInstrument& instrument, int controlFd, std::optional<SimFlood> flood) {
    char buffer[4096];
    std::string unsent;
    for (;;) {
        if (master_ < 0) {
            unsent.clear();
            pollfd control{controlFd, POLLIN, 0};
            if (poll(&control, 1, -1) < 0 && errno == EINTR) {
                continue;
            }
            if (!obey(controlFd, instrument)) {
                return;
            }
            continue;
        }
        // Output meant for a peer that has left is dropped in both places, the instrument and
        // unsent, so the next peer does not receive the tail of an old answer.
        if (peerAbsent()) {
            instrument.reset();
            unsent.clear();
            waitForPeer(controlFd);
        }
        // Asked again because waitForPeer may have returned for a command. Resetting the optional
        // keeps later peers from getting the flood again.
        if (flood && !peerAbsent()) {
            instrument.startFlood(std::move(flood->source), flood->bytes);
            flood.reset();
        }
        // The instrument checks only its own pending_; the announcement may still sit in unsent,
        // and the sender's data must not overtake it. Commands wait until the transfer ends, and
        // the prompt follows whether or not it succeeded.
        if (unsent.empty() && instrument.takeSendRequest()) {
            // The answer to SEND is out; the line is the sender's until it ends.
            sendByYmodem(master_, sendFiles_);
            instrument.sendFinished();
        }
        instrument.tick(nowMs());
        if (unsent.empty() && instrument.hasOutput()) {
            unsent = instrument.takeOutput(writeChunk);
        }
        // POLLOUT is requested only with something to send; an idle master is nearly always
        // writable, and poll would return at once, over and over.
        pollfd watched[2] = {
            {master_, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0},
            {controlFd, POLLIN, 0}};
        const int64_t untilTick = instrument.msUntilTick(nowMs());
        if (poll(watched, 2, static_cast<int>(untilTick)) < 0 && errno != EINTR) {
            return;
        }
        // Commands go first and restart the round, since obey may have closed the master that
        // watched[0] refers to. A hang-up of the control descriptor lands here too: its read
        // yields no byte, and the loop ends.
        if (watched[1].revents != 0) {
            if (!obey(controlFd, instrument)) {
                return;
            }
            continue;
        }
        if ((watched[0].revents & POLLHUP) != 0) {
            continue;
        }
        if ((watched[0].revents & POLLIN) != 0) {
            ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got > 0) {
                instrument.receive(std::string_view(buffer, static_cast<std::size_t>(got)),
                                   nowMs());
            }
        }
        if ((watched[0].revents & POLLOUT) != 0 && !unsent.empty()) {
            ssize_t done = ::write(master_, unsent.data(), unsent.size());
            if (done > 0) {
                // The master may take only part of the data; the rest stays at the front for the
                // next round.
                unsent.erase(0, static_cast<std::size_t>(done));
            }
        }
    }
}
