#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/gnu_options.h"
#include "tests/unit/app/command_line.h"

// answerGnuOption on a command line of words (the program's name put before them), with what it
// writes kept.
class GnuOptionAnswerTest : public ::testing::Test {
protected:
    std::optional<int> answer(std::vector<std::string> words) {
        return answerGnuOption(readCommandLine(std::move(words)), out_, err_);
    }

    // A bad value's complaint as the program writes it.
    static std::string complaintText(const std::string& complaint) {
        return "quirno: " + complaint + "\nTry 'quirno --help' for more information.\n";
    }

    std::ostringstream out_;
    std::ostringstream err_;
};
