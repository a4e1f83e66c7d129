/*
 * Starts child processes on pseudo-terminals and carries bytes between two of them. A caller opens
 * a terminal, starts a command on its slave path or on an open descriptor, and later collects the
 * wait status, which also reaps the child. Both ways of starting share one fork-and-exec routine.
 * A relay runs two copying threads over the two masters, and they share one stop flag that its
 * destructor sets before joining them.
 */
#include "tests/e2e/ymodem_pty.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal openPseudoTerminal() {
    PseudoTerminal terminal;
    terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0) {
        std::perror("pseudo-terminal");
        std::exit(2);
    }
    terminal.slave = ptsname(terminal.master);
    return terminal;
}

namespace {

pid_t start(int descriptor, bool controlling, std::vector<char*> command,
            const std::string& logPath) {
    pid_t child = fork();
    // A failed fork leaves here too, handing the caller -1; everything below runs in the child.
    if (child != 0) {
        return child;
    }
    if (controlling) {
        // Only a session leader without a controlling terminal can take one, so the new session
        // comes first.
        setsid();
        ioctl(descriptor, TIOCSCTTY, 0);
    }
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(descriptor, STDIN_FILENO);
    dup2(descriptor, STDOUT_FILENO);
    if (log >= 0) {
        dup2(log, STDERR_FILENO);
    }
    // The masters and the other side's descriptors stay with the tool alone.
    close_range(STDERR_FILENO + 1, ~0U, 0);
    command.push_back(nullptr);
    execvp(command[0], command.data());
    std::perror("exec");
    _exit(127);
}

} // namespace

pid_t startOnTerminal(const std::string& path, std::vector<char*> command,
                      const std::string& logPath) {
    int terminal = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (terminal < 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
    // Raw from the start, as a serial line is: with the terminal's default echo the receiver's
    // first request could come back to it before the command sets its own modes.
    termios raw{};
    if (tcgetattr(terminal, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(terminal, TCSANOW, &raw);
    }
    pid_t child = start(terminal, true, std::move(command), logPath);
    // The child has its own copies; one kept here would hide the child's end from the master.
    close(terminal);
    return child;
}

pid_t startOnDescriptor(int descriptor, std::vector<char*> command, const std::string& logPath) {
    return start(descriptor, false, std::move(command), logPath);
}

int waitForExit(pid_t child, int seconds) {
    int status = 0;
    // Polls every 10 ms, so 10 seconds means 1000 tries; a child still running after them is
    // killed, and the blocking wait reaps it.
    for (int tries = 0; tries < seconds * 100; ++tries) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return status;
}

Relay::Relay(int senderMaster, int receiverMaster)
    : sender_(senderMaster), receiver_(receiverMaster) {
    // Without this a write to a full line would block, and the destructor's join with it.
    fcntl(sender_, F_SETFL, O_NONBLOCK);
    fcntl(receiver_, F_SETFL, O_NONBLOCK);
    toReceiver_ = std::thread([this] { copy(sender_, receiver_, true); });
    toSender_ = std::thread([this] { copy(receiver_, sender_, false); });
}

Relay::~Relay() {
    stopping_ = true;
    toReceiver_.join();
    toSender_.join();
}

void Relay::copy(int from, int to, bool fromSender) {
    std::vector<char> buffer(65536);
    while (!stopping_) {
        pollfd ready{from, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) {
            continue;
        }
        ssize_t count = read(from, buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // On Linux a master read fails with EIO once the last open slave is closed, so an error
        // here ends the direction as end of file does.
        if (count <= 0) {
            break;
        }
        // A side that stopped reading must not hold the relay up once it is told to stop.
        for (ssize_t done = 0; done < count && !stopping_;) {
            ssize_t written = write(to, buffer.data() + done, static_cast<size_t>(count - done));
            if (written < 0 && errno == EAGAIN) {
                pollfd room{to, POLLOUT, 0};
                poll(&room, 1, 50);
            } else if (written < 0 && errno != EINTR) {
                return;
            }
            done += written > 0 ? written : 0;
        }
    }
    if (fromSender && !stopping_) {
        // The number stays valid for the other thread; the master behind it is closed.
        int nothing = open("/dev/null", O_RDWR);
        // The other thread then reads end of file from /dev/null and stops as well.
        dup2(nothing, receiver_);
        close(nothing);
    }
}
