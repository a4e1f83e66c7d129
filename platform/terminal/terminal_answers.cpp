#include "platform/terminal/terminal_answers.h"

#include <cstddef>

const std::string_view terminalQuestions = "\x1b[?1036$p"
                                           "\x1b[?1039$p"
                                           "\x1bP$q q\x1b\\"
                                           "\x1b[c";

const std::string_view altModeQuestions = "\x1b[?1036$p"
                                          "\x1b[?1039$p"
                                          "\x1b[c";

namespace {

// Digits at position, as a number (-1 for none); position moves past them.
int numberAt(std::string_view input, size_t& position) {
    int value = -1;
    while (position < input.size() && input[position] >= '0' && input[position] <= '9' &&
           value < 100000) {
        value = (value < 0 ? 0 : value * 10) + (input[position] - '0');
        ++position;
    }
    return value;
}

bool takes(std::string_view input, size_t& position, std::string_view text) {
    if (input.substr(position, text.size()) != text) {
        return false;
    }
    position += text.size();
    return true;
}

} // namespace

TerminalAnswers readTerminalAnswers(std::string_view input) {
    TerminalAnswers answers;
    for (size_t start = input.find('\x1b'); start != std::string_view::npos;
         start = input.find('\x1b', start + 1)) {
        size_t at = start + 1;
        if (takes(input, at, "[?")) {
            const int first = numberAt(input, at);
            size_t report = at;
            if (takes(input, report, ";")) {
                // CSI ? mode ; value $ y
                const int value = numberAt(input, report);
                if (takes(input, report, "$y") && value >= 0) {
                    if (first == 1036) {
                        answers.metaSendsEscape = value;
                    } else if (first == 1039) {
                        answers.altSendsEscape = value;
                    }
                    continue;
                }
            }
            // CSI ? attributes c
            while (at < input.size() &&
                   ((input[at] >= '0' && input[at] <= '9') || input[at] == ';')) {
                ++at;
            }
            if (first >= 0 && takes(input, at, "c")) {
                answers.complete = true;
            }
        } else if (takes(input, at, "P1$r")) {
            // DCS 1 $ r style SP q ST
            const int style = numberAt(input, at);
            if (style >= 0 && takes(input, at, " q")) {
                answers.cursorStyle = style;
            }
        }
    }
    return answers;
}
