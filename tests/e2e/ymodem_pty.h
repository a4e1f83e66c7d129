#pragma once

// Pseudo-terminals and child processes for the YMODEM interop tool.

#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

struct PseudoTerminal {
    int master = -1;
    std::string slave;
};

// Exits the program when the system has none to give.
PseudoTerminal openPseudoTerminal();

// Runs the command with the terminal as its controlling terminal, standard input and output,
// and its standard error going to logPath. The descriptor is opened before the fork, so the
// other end never sees it closed before the command runs.
pid_t startOnTerminal(const std::string& path, std::vector<char*> command,
                      const std::string& logPath);
// The same on a descriptor already open (a master), which is not made the controlling terminal.
pid_t startOnDescriptor(int descriptor, std::vector<char*> command, const std::string& logPath);

// The wait status of the child, killing it once it has had the given time to end.
int waitForExit(pid_t child, int seconds);

// Copies bytes between the masters of two pseudo-terminals, one thread per direction, so that
// the sender and the receiver each sit on a slave of their own and the sender's terminal settings
// never reach the receiver's line. When the sender's side goes away the receiver's side is hung
// up as well, as an unplugged cable would be.
class Relay {
public:
    Relay(int senderMaster, int receiverMaster);
    ~Relay();

private:
    void copy(int from, int to, bool fromSender);

    int sender_;
    int receiver_;
    std::atomic<bool> stopping_{false};
    std::thread toReceiver_;
    std::thread toSender_;
};
