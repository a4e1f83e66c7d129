// Runs the YMODEM receive against a real sender, for the interop tests and the benchmark.
//
//   ymodem_receive_tool [--dir DIR] [--direct] [--receiver-command "COMMAND ARGS"] [--ack-only]
//                       [--escape-after BYTES] [--signal-after BYTES SIGNAL] [--checksum]
//                       [--sender-log FILE] -- SENDER ARGS...
//
// By default the sender and the receive each get the slave of a pseudo-terminal of their own,
// a relay copies bytes between the two masters, and the receive runs on a ComPort that opens its
// slave through this machine's serial service. With --direct the sender gets a slave and the
// engine reads and writes its master itself. With --receiver-command that command receives in
// place of the engine, on the same kind of line. With --ack-only a receiver that keeps nothing
// and checks nothing answers every block at once from a plain blocking read of its slave: what
// the relayed line itself allows, the limit of any receiver on it.
//
// Prints every status message as "status: TEXT", then "result: R" (0 completed, -1 failed,
// -2 aborted) or "receiver: exit N", and "sender: exit N" or "sender: signal N". Exit status 0
// once all have ended, 2 when the set-up failed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "platform/terminal/queue_keyboard.h"
#include "serial/serial_port.h"
#include "serial/ymodem_port_line.h"
#include "serial/ymodem_receive.h"
#include "tests/e2e/ymodem_pty.h"
#include "tests/e2e/ymodem_test_lines.h"

namespace {

// A receive of the largest test file takes seconds; once it has ended, the sender has either
// finished or seen the cancel, and takes no longer than its 15 s wait for the batch's end.
constexpr int receiverSeconds = 300;
constexpr int senderSeconds = 30;

struct Options {
    std::string directory;
    bool direct = false;
    std::string receiverCommand;
    bool ackOnly = false;
    long escapeAfter = -1;
    long signalAfter = -1;
    int signalNumber = 0;
    bool checksum = false;
    std::string senderLog = "/dev/null";
    std::vector<char*> sender;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: ymodem_receive_tool [--dir DIR] [--direct] [--receiver-command "
                 "COMMAND] [--ack-only] [--escape-after N] [--signal-after N SIGNAL] [--checksum] "
                 "[--sender-log FILE] -- SENDER...\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    auto next = [&] {
        if (i + 1 >= argc) {
            usage();
        }
        return argv[++i];
    };
    for (; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--") {
            options.sender.assign(argv + i + 1, argv + argc);
            break;
        }
        if (argument == "--dir") {
            options.directory = next();
        } else if (argument == "--direct") {
            options.direct = true;
        } else if (argument == "--receiver-command") {
            options.receiverCommand = next();
        } else if (argument == "--ack-only") {
            options.ackOnly = true;
        } else if (argument == "--escape-after") {
            options.escapeAfter = std::atol(next());
        } else if (argument == "--signal-after") {
            options.signalAfter = std::atol(next());
            options.signalNumber = std::atoi(next());
        } else if (argument == "--checksum") {
            options.checksum = true;
        } else if (argument == "--sender-log") {
            options.senderLog = next();
        } else {
            usage();
        }
    }
    if (options.sender.empty()) {
        usage();
    }
    return options;
}

std::vector<char*> words(std::string& text) {
    std::vector<char*> result;
    for (char* word = std::strtok(text.data(), " "); word; word = std::strtok(nullptr, " ")) {
        result.push_back(word);
    }
    return result;
}

void printStatus(const char* who, int status) {
    if (WIFSIGNALED(status)) {
        std::printf("%s: signal %d\n", who, WTERMSIG(status));
    } else {
        std::printf("%s: exit %d\n", who, WEXITSTATUS(status));
    }
}

// The engine on the given line, or on the port itself when there is no line.
int16_t receive(const Options& options, ComPort* port, YmodemLine* line, pid_t sender) {
    QueueKeyboard keys;
    installKeyboard(keys);
    bool escaped = false;
    bool signalled = false;
    auto status = [](const char* text) { std::printf("status: %s\n", text); };
    auto progress = [&](const TransferProgress& state) {
        if (options.escapeAfter >= 0 && !escaped && state.bytesReceived >= options.escapeAfter) {
            escaped = true;
            keys.push(27);
        }
        if (options.signalAfter >= 0 && !signalled && state.bytesReceived >= options.signalAfter) {
            signalled = true;
            kill(sender, options.signalNumber);
        }
    };
    std::optional<YmodemPortLine> portLine;
    if (line == nullptr && options.checksum) {
        line = &portLine.emplace(*port);
    }
    std::optional<ChecksumForcingLine> forcing;
    if (options.checksum) {
        line = &forcing.emplace(*line);
    }
    return line ? receiveYmodemBatch(*line, serialService().clock(), status, progress)
                : port->receiveYmodem(status, progress);
}

// Reads exactly count bytes; false at the line's end.
bool readExactly(int fd, uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t got = ::read(fd, bytes, count);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

// YMODEM with CRC from the receiving end, every block ACKed as soon as it is whole, nothing
// written: 'C' for each file's header, NAK to the first EOT and ACK to the second, and the end at
// the empty header that closes the batch.
int ackOnlyReceive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    if (fd < 0 || tcgetattr(fd, &raw) != 0) {
        return -1;
    }
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    constexpr uint8_t soh = 1, stx = 2, eot = 4, ack = 6, nak = 21, can = 24, crcRequest = 'C';
    auto answer = [fd](uint8_t byte) { return ::write(fd, &byte, 1) == 1; };
    bool header = true;
    bool firstEot = true;
    uint8_t block[2 + 1024 + 2];
    answer(crcRequest);
    for (;;) {
        uint8_t start = 0;
        if (!readExactly(fd, &start, 1) || start == can) {
            break;
        }
        if (start == eot) {
            answer(firstEot ? nak : ack);
            if (!firstEot) {
                answer(crcRequest);
                header = true;
            }
            firstEot = !firstEot;
            continue;
        }
        if (start != soh && start != stx) {
            continue;
        }
        const size_t size = start == stx ? 1024 : 128;
        if (!readExactly(fd, block, 2 + size + 2)) {
            break;
        }
        answer(ack);
        if (header) {
            if (block[2] == 0) {
                ::close(fd);
                return 0; // the empty header: the batch is over
            }
            answer(crcRequest);
            header = false;
        }
    }
    ::close(fd);
    return -1;
}

void receiveThroughRelay(Options& options, const PseudoTerminal& receiverSide, pid_t sender) {
    if (options.ackOnly) {
        std::printf("result: %d\n", ackOnlyReceive(receiverSide.slave));
        return;
    }
    if (!options.receiverCommand.empty()) {
        pid_t receiver = startOnTerminal(receiverSide.slave, words(options.receiverCommand),
                                         options.senderLog + ".receiver");
        printStatus("receiver", waitForExit(receiver, receiverSeconds));
        return;
    }
    ComPort port;
    std::string option = "/COM1=" + receiverSide.slave;
    if (!parsePortPathOption(option.c_str()) || port.open(0, 115200, 'N', 8, 1) != 1) {
        std::fprintf(stderr, "cannot open %s\n", receiverSide.slave.c_str());
        std::exit(2);
    }
    std::printf("result: %d\n", receive(options, &port, nullptr, sender));
}

void receiveDirectly(Options& options, int master, pid_t sender) {
    if (!options.receiverCommand.empty()) {
        pid_t receiver = startOnDescriptor(master, words(options.receiverCommand),
                                           options.senderLog + ".receiver");
        printStatus("receiver", waitForExit(receiver, receiverSeconds));
        return;
    }
    DescriptorLine line(master);
    std::printf("result: %d\n", receive(options, nullptr, &line, sender));
}

} // namespace

int main(int argc, char** argv) {
    installSerialService(posixSerialService());
    Options options = parse(argc, argv);
    // Fully buffered: a write per status message would be the slowest part of a fast transfer.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
        std::perror("chdir");
        return 2;
    }
    PseudoTerminal senderSide = openPseudoTerminal();
    pid_t sender = startOnTerminal(senderSide.slave, options.sender, options.senderLog);
    if (sender < 0) {
        std::perror("fork");
        return 2;
    }
    if (options.direct) {
        receiveDirectly(options, senderSide.master, sender);
        printStatus("sender", waitForExit(sender, senderSeconds));
        return 0;
    }
    PseudoTerminal receiverSide = openPseudoTerminal();
    Relay relay(senderSide.master, receiverSide.master);
    receiveThroughRelay(options, receiverSide, sender);
    printStatus("sender", waitForExit(sender, senderSeconds));
    return 0;
}
