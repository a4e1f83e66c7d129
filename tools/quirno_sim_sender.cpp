#include "tools/quirno_sim_sender.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

bool sendByYmodem(int lineFd, const std::vector<std::string>& files) {
    std::vector<const char*> arguments{"sb", "-k", "-q"};
    for (const std::string& file : files) {
        arguments.push_back(file.c_str());
    }
    arguments.push_back(nullptr);

    // sb expects a blocking line; the flag belongs to the open file, so it is put back after.
    const int flags = fcntl(lineFd, F_GETFL);
    fcntl(lineFd, F_SETFL, flags & ~O_NONBLOCK);
    const pid_t child = fork();
    if (child == 0) {
        // Its progress text must not reach the terminal the simulator was started from.
        int quiet = ::open("/dev/null", O_WRONLY);
        dup2(lineFd, STDIN_FILENO);
        dup2(lineFd, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp("sb", const_cast<char* const*>(arguments.data()));
        _exit(127);
    }
    int status = 0;
    bool sent = false;
    if (child > 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        sent = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    fcntl(lineFd, F_SETFL, flags);
    return sent;
}
