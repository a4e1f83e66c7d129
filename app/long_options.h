#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "app/program_options.h"

// The options with two hyphens, one entry each: how it is spelt, whether it takes a value, what
// it does to the record, and its lines in --help. The command line and the profiles file are
// both read through this table, so an option added here works in a profile too.

enum class OptionValue { none, required, optional };

// Where an option may stand: answers and the choice of profile belong to the command line.
enum class OptionPlace { anywhere, commandLine };

// Takes the option's value (null when none was given) into options; false, with the reason in
// complaint, for a bad one.
using OptionParser = bool (*)(const char* value, ProgramOptions& options, std::string& complaint);

struct LongOption {
    const char* name; // without the hyphens
    OptionValue value;
    OptionPlace place;
    // OptionAction::start for a setting; any other ends the reading there and is answered.
    OptionAction action;
    // Null for an answer.
    OptionParser parse;
    // What --help shows: the option as written and its description, lines ended by '\n'
    // (both null for an option described with the one before it).
    const char* synopsis;
    const char* description;
};

std::span<const LongOption> longOptions();

// The entry of that name; null for none.
const LongOption* findLongOption(std::string_view name);

// A value's characters, in the locale's character set, as the CP437 bytes the line has for them
// (typed, `é` goes out as 0x82); false, naming the character and the option, for one CP437 lacks.
bool optionTextToCp437(const char* option, const char* value, std::string& bytes,
                       std::string& complaint);

// The lines --help gives the long options, in the table's order.
void printLongOptionHelp(std::ostream& out);

// The parsers of the line options (gnu_options_line.cpp) and of --port (gnu_options.cpp).
bool parseFlowOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseDtrOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseRtsOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseBaudRatesOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parsePortOption(const char* value, ProgramOptions& options, std::string& complaint);
// The received data's options (gnu_options_receive.cpp).
bool parseTimestampsOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseTimestampGapOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseLogTimestampsOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseLogOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseLogAppendOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseLogSplitOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseHighlightOption(const char* value, ProgramOptions& options, std::string& complaint);
// --alt (gnu_options_line.cpp).
bool parseAltOption(const char* value, ProgramOptions& options, std::string& complaint);
// What goes out and how it is shown (outgoing_options.cpp).
bool parseLineModeOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseLineEndOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseEchoOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseOmapOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseImapOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseTxCharDelayOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseTxLineDelayOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseTxWaitOption(const char* value, ProgramOptions& options, std::string& complaint);
bool parseTxWaitTimeoutOption(const char* value, ProgramOptions& options, std::string& complaint);
