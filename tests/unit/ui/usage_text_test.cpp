/*
 * Holds the usage screen to its exact text in one comparison: printUsage writes into a string
 * stream and the captured text must equal the expected string. The adjacent literals join into one
 * string, so a changed blank, a missing line feed or a moved line fails the test.
 */
#include <gtest/gtest.h>
#include <sstream>

#include "ui/usage_text.h"

namespace {

TEST(UsageTextTest, IsWrittenLineForLine) {
    std::ostringstream out;
    printUsage(out);
    EXPECT_EQ(out.str(),
              "QUIRNO Version 2.25\n"
              "QUIRNO serial terminal for measuring instruments, MIT licence\n"
              "\n"
              "USAGE:  QUIRNO [drive:][path][filename.ext] [/?] [/M] [/25] [/43] [/50] [/$..]\n"
              "\n"
              "        drive:  - drive containing QUIRNO script file\n"
              "          path  - DOS directory path to QUIRNO script file\n"
              "  filename.ext  - file name and extension of QUIRNO script file to run\n"
              "            /?  - This message\n"
              "            /M  - Monochrome screen\n"
              "           /25  - Color 25 lines\n"
              "    /43 or /50  - EGA/VGA 43 or 50 lines\n"
              "          /$..  - QUIRNO script file command\n"
              "                    e.g. '/$B' sends a <BREAK>\n"
              "\n");
}

} // namespace
