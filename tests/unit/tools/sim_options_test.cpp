/*
 * Checks the command-line parser from both sides: one full command line whose values must all
 * arrive in SimOptions, and a table of bad ones that must each be refused with an error text.
 */
#include <gtest/gtest.h>
#include <vector>

#include "tools/quirno_sim_options.h"

namespace {

bool parse(std::vector<const char*> words, SimOptions& options, std::string& error) {
    // The parser gets its words as main would, with the program name in slot 0.
    words.insert(words.begin(), "quirno-sim");
    return parseSimOptions(static_cast<int>(words.size()), words.data(), options, error);
}

TEST(SimOptions, TakesEveryOption) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--link", "/tmp/l", "--flood", "700000", "--seed", "4294967295",
                       "--flood-file", "data.bin", "--ymodem", "a.csv", "--ymodem", "b.csv"},
                      options, error))
        << error;
    EXPECT_EQ(options.linkPath, "/tmp/l");
    EXPECT_EQ(options.floodBytes, 700000);
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.floodFile, "data.bin");
    EXPECT_EQ(options.ymodemFiles, (std::vector<std::string>{"a.csv", "b.csv"}));
}

TEST(SimOptions, RefusesWhatItCannotTake) {
    // 4294967296 is one above the 32-bit maximum accepted in the test before; a lone --link or
    // --flood-file lacks its value.
    const std::vector<std::vector<const char*>> cases = {
        {"--link"},
        {"--link", ""},
        {"--flood", "-5"},
        {"--flood", "12x"},
        {"--seed", "4294967296"},
        {"--flood", ""},
        {"--bogus", "1"},
        {"extra"},
        {"--flood-file"},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words[0]);
        SimOptions options;
        std::string error;
        EXPECT_FALSE(parse(words, options, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
