#pragma once

#include <string>
#include <vector>

// Sends files by YMODEM over the instrument's end of the line with lrzsz's sb (1K blocks), and
// returns when sb has ended; false when sb could not be run or reported a failed transfer.
bool sendByYmodem(int lineFd, const std::vector<std::string>& files);
