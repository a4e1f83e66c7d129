#pragma once

#include <string_view>

// What a terminal answers when the session asks at its start: the Esc-prefixed Alt modes
// (DECRQM), the cursor style (DECRQSS) and, last, its device attributes, which every terminal
// answers, so their arrival ends the wait.
struct TerminalAnswers {
    // DECRQM values: 0 not known, 1 set, 2 reset, 3 always set, 4 always reset; -1 no answer.
    int metaSendsEscape = -1; // mode 1036
    int altSendsEscape = -1;  // mode 1039
    // The DECSCUSR number of the cursor style in use; -1 no answer.
    int cursorStyle = -1;
    bool complete = false;
};

// The questions, in the order the answers come back.
extern const std::string_view terminalQuestions;
// The Alt modes alone, asked again after a request to change them.
extern const std::string_view altModeQuestions;

// Reads the answers out of everything the terminal sent since the questions.
TerminalAnswers readTerminalAnswers(std::string_view input);
