#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The line-end maps of --omap (what goes to the line) and --imap (what the screen shows of what
// came): each name of the comma-separated list changes one byte wherever it stands.
//   crlf   CR becomes CR LF        lfcrlf LF becomes CR LF       lfcr   LF becomes CR
//   igncr  CR is dropped           ignlf  LF is dropped
//   bsdel  BS becomes DEL          delbs  DEL becomes BS
// Dropping wins over changing; a byte is mapped once, never the bytes a map made.
struct LineEndMap {
    uint16_t rules = 0;

    bool empty() const { return rules == 0; }
    // Appends the mapped bytes to out.
    void apply(std::string_view bytes, std::string& out) const;
};

// False, with the unknown name in badName, when the list holds a name that is none of these
// (an empty list or an empty name included).
bool parseLineEndMap(std::string_view list, LineEndMap& map, std::string& badName);
