#pragma once

#include <string>

// Where the program's own files (settings file, ALT-Fn scripts) can live.

// The running executable's real path (symbolic links resolved), or empty when the system does
// not tell.
std::string runningExecutablePath();

// A regular file (or a link to one) of that path exists.
bool fileExists(const std::string& path);
// The program may create files in the directory ("" is the current directory).
bool directoryWritable(const std::string& directory);

// The per-user configuration directory of the program: $XDG_CONFIG_HOME/<name> when that
// variable holds an absolute path, else $HOME/.config/<name>; created when missing. Empty when
// neither is known or the directory cannot be made.
std::string userConfigDirectory(const std::string& programName);
// The same directory's path, neither made nor looked for; empty when neither variable is known.
std::string userConfigPath(const std::string& programName);
