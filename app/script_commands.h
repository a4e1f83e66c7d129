#pragma once

#include <cstdint>

#include "util/string.h"

// Pieces the script engine's files share.

// A `$` command line, its comment already cut and trailing white space trimmed: dispatches on
// its second character.
void runScriptCommand(const String& command);

// Decimal text as the script arguments are read: leading white space skipped, an optional sign,
// digits up to the first other character (none give 0). The value wraps to 16 or 32 bits.
int16_t scriptNumber(const char* text);
int32_t scriptLongNumber(const char* text);

// The script field redrawn between leaveDataScreen and returnToDataScreen. With no script
// running this also drops a pending wait.
void redrawScriptField();
