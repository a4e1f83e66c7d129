#pragma once

#include <string>
#include <string_view>

// The names typed into the file-name prompts (script, log, text file, YMODEM send). A prompt's
// text is CP437 bytes, which its field shows one glyph a byte; the file it names is the one whose
// name shows the same characters in the terminal's locale (screenModel.localeCharacters). The
// messages about that file name it as typed. Names that come as bytes (the command line, script
// lines, options, received headers) are paths already and never pass through here.
std::string pathOfTypedName(std::string_view typed);

// A path as a prompt's initial text; empty when the prompt cannot show it so that it gives back
// the same path.
std::string typedNameOfPath(std::string_view path);

// A path (or a text that holds one) as a window shows it: in its characters where CP437 has them
// all, its bytes otherwise.
std::string shownName(std::string_view path);
