/*
 * Reads a comma-separated list of map names into a set of bits and rewrites bytes by it.
 * parseLineEndMap sets one bit of rules for each name, and apply tests those bits for each byte,
 * in an order that decides between rules for the same byte.
 */
#include "app/line_end_map.h"

namespace {

// Each rule is a separate bit, so "crlf,igncr" gives 1 + 8 = 9.
enum Rule : uint16_t {
    crToCrLf = 1,
    lfToCrLf = 2,
    lfToCr = 4,
    dropCr = 8,
    dropLf = 16,
    bsToDel = 32,
    delToBs = 64,
};

constexpr struct {
    const char* name;
    Rule rule;
} ruleNames[] = {{"crlf", crToCrLf}, {"lfcrlf", lfToCrLf}, {"lfcr", lfToCr},  {"igncr", dropCr},
                 {"ignlf", dropLf},  {"bsdel", bsToDel},   {"delbs", delToBs}};

constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char bs = '\b';
constexpr char del = 0x7F;

} // namespace

void LineEndMap::apply(std::string_view bytes, std::string& out) const {
    for (const char byte : bytes) {
        if (byte == cr && (rules & dropCr) != 0) {
            continue;
        }
        if (byte == lf && (rules & dropLf) != 0) {
            continue;
        }
        // Tested before lfToCr, so with both LF rules set an LF becomes CR LF.
        if ((byte == cr && (rules & crToCrLf) != 0) || (byte == lf && (rules & lfToCrLf) != 0)) {
            out += cr;
            out += lf;
        } else if (byte == lf && (rules & lfToCr) != 0) {
            out += cr;
        } else if (byte == bs && (rules & bsToDel) != 0) {
            out += del;
        } else if (byte == del && (rules & delToBs) != 0) {
            out += bs;
        } else {
            out += byte;
        }
    }
}

bool parseLineEndMap(std::string_view list, LineEndMap& map, std::string& badName) {
    // Starts from no rules, so a repeated call replaces the map; after a failure the names before
    // the bad one remain set.
    map.rules = 0;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        // Without a further comma the length exceeds what is left, and substr stops at the end.
        const std::string_view name = list.substr(start, comma - start);
        bool known = false;
        for (const auto& entry : ruleNames) {
            if (name == entry.name) {
                map.rules |= entry.rule;
                known = true;
            }
        }
        if (!known) {
            badName = std::string(name);
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        start = comma + 1;
    }
}
