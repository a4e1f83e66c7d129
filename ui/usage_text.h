#pragma once

#include <iostream>

// The version and usage text shown when a start fails. Written after the terminal has been given
// back, so it goes to standard output as plain lines.
void printUsage(std::ostream& out = std::cout);
