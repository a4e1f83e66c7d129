#pragma once

#include <string>

#include "app/outgoing.h"

// The options of what goes out and how it is shown: --line-mode, --line-end=cr|lf|crlf,
// --echo, --omap=LIST, --imap=LIST, --tx-char-delay=MS, --tx-line-delay=MS, --tx-wait=CHAR and
// --tx-wait-timeout=MS. Like the line options they are checked before the screen starts (a bad
// one ends the run with status 2) and put in force then; start-up passes over them.
bool isOutgoingOption(const char* argument);
// Takes one of them into settings; false, with the reason in complaint, for a bad value.
bool parseOutgoingOption(const char* argument, OutgoingSettings& settings, std::string& complaint);
