#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "app/program_options.h"

// An environment variable set for a scope and put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* saved = std::getenv(name)) {
            saved_ = saved;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// argv as main receives it: the program's name first.
class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {
        pointers_.push_back("quirno");
        for (const std::string& word : words_) {
            pointers_.push_back(word.c_str());
        }
    }
    int count() const { return static_cast<int>(pointers_.size()); }
    const char* const* arguments() const { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<const char*> pointers_;
};

// The reading of a command line with configHome as $XDG_CONFIG_HOME (by default a folder that
// is not there, so that no profiles file of the machine's user takes part).
inline OptionsReading readCommandLine(std::vector<std::string> words,
                                      const char* configHome = "/nonexistent/quirno-tests") {
    const ScopedVariable variable("XDG_CONFIG_HOME", configHome);
    const CommandLine line(std::move(words));
    return readProgramOptions(line.count(), line.arguments());
}

// The record of a good command line.
inline ProgramOptions optionsOf(std::vector<std::string> words) {
    OptionsReading reading = readCommandLine(std::move(words));
    EXPECT_EQ(reading.error, "");
    return std::move(reading.options);
}
