// Runs the YMODEM send on the terminal it was started on, as a sender for ymodem_receive_tool:
// the interop tests and the benchmark put it where lrzsz's sb would be.
//
//   ymodem_send_tool [--escape-after BYTES] FILE...
//
// Standard input must be a terminal (a pseudo-terminal slave): it is opened again as COM1
// through this machine's serial service, as the program opens its port. Standard output is that
// terminal too, so everything the tool reports goes to standard error: every status message as
// "status: TEXT", then "result: R" (0 completed, -1 failed, -2 aborted) and "BPS:N", the file
// bytes per second from the first header to the last EOT acknowledged. Exit status 0 when the batch
// completed, 1 when it failed or was aborted, 2 when the set-up failed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "platform/terminal/queue_keyboard.h"
#include "serial/serial_port.h"

int main(int argc, char** argv) {
    long escapeAfter = -1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--escape-after" && i + 1 < argc) {
            escapeAfter = std::atol(argv[++i]);
        } else {
            files.push_back(argument);
        }
    }
    const char* terminal = ttyname(STDIN_FILENO);
    if (files.empty() || terminal == nullptr) {
        std::fprintf(stderr, "usage: ymodem_send_tool [--escape-after BYTES] FILE... "
                             "(standard input a terminal)\n");
        return 2;
    }
    installSerialService(posixSerialService());
    ComPort port;
    const std::string option = std::string("/COM1=") + terminal;
    if (!parsePortPathOption(option.c_str()) || port.open(0, 115200, 'N', 8, 1) != 1) {
        std::fprintf(stderr, "cannot open %s\n", terminal);
        return 2;
    }
    QueueKeyboard keys;
    installKeyboard(keys);
    bool escaped = false;
    // The transfer as sb measures its own: from the first header to the last EOT acknowledged,
    // without the wait for the receiver's first request and the end of the batch.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> firstHeader;
    Clock::time_point lastEnd{};
    auto status = [&](const char* text) {
        std::fprintf(stderr, "status: %s\n", text);
        const std::string message = text;
        if (message.starts_with("Sending ") && !firstHeader) {
            firstHeader = Clock::now();
        }
        if (message.starts_with("End of file ")) {
            lastEnd = Clock::now();
        }
    };
    auto progress = [&](const TransferProgress& state) {
        if (escapeAfter >= 0 && !escaped && state.bytesReceived >= escapeAfter) {
            escaped = true;
            keys.push(27);
        }
    };
    const int16_t result = port.sendYmodem(files, status, progress);
    const double seconds =
        firstHeader ? std::chrono::duration<double>(lastEnd - *firstHeader).count() : 0.0;
    long long bytes = 0;
    for (const std::string& file : files) {
        struct stat info {};
        bytes += stat(file.c_str(), &info) == 0 ? info.st_size : 0;
    }
    std::fprintf(stderr, "result: %d\nBPS:%lld\n", result,
                 seconds > 0 ? static_cast<long long>(static_cast<double>(bytes) / seconds) : 0);
    port.close();
    return result == 0 ? 0 : 1;
}
