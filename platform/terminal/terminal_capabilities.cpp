#include "platform/terminal/terminal_capabilities.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <string>
#include <string_view>

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Emulators that show the 16 colours with SGR 90-97 and take DECSCUSR, whatever their terminfo
// entry claims.
constexpr std::string_view modernEmulators[] = {
    "xterm",     "tmux",  "rxvt-unicode", "vte",     "gnome",   "konsole",
    "alacritty", "kitty", "foot",         "wezterm", "contour", "iterm",
};

} // namespace

TerminalCapabilities capabilitiesFor(const char* term, const char* colorTerm) {
    using Caps = TerminalCapabilities;
    const std::string_view name = term ? term : "";
    Caps caps;
    caps.shiftF1F2AsF11F12 = startsWith(name, "rxvt");
    const bool dec = startsWith(name, "vt") && name.size() > 2 && name[2] >= '0' && name[2] <= '9';
    if (name.empty() || name == "dumb" || dec || endsWith(name, "-m") ||
        name.find("mono") != std::string_view::npos) {
        caps.colours = Caps::Colours::none;
        caps.cursorStyle = Caps::CursorStyle::none;
        caps.fullScreen = name != "dumb";
        caps.decGraphics = !name.empty(); // no TERM: plain ANSI
        caps.answersQueries = false;
        return caps;
    }
    if (startsWith(name, "linux")) {
        // The console has no alternate screen and its own cursor control.
        caps.colours = Caps::Colours::eight;
        caps.alternateScreen = false;
        caps.cursorStyle = Caps::CursorStyle::linuxConsole;
        caps.shiftF1F2AsF11F12 = true;
        caps.answersQueries = false;
        return caps;
    }
    for (std::string_view emulator : modernEmulators) {
        if (startsWith(name, emulator)) {
            return caps;
        }
    }
    // screen, rxvt, ansi and the unknown: bold for the bright colours, no cursor shapes.
    const bool manyColours = name.find("256color") != std::string_view::npos ||
                             name.find("direct") != std::string_view::npos ||
                             (colorTerm && *colorTerm);
    caps.colours = manyColours ? Caps::Colours::sixteen : Caps::Colours::eight;
    caps.cursorStyle = Caps::CursorStyle::none;
    return caps;
}

bool localeUsesUtf8() {
    // Asked once and put back: the rest of the program runs in the C locale.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string kept = previous ? previous : "C";
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        // A locale that is not installed here still names the terminal's character set.
        const char* names[] = {std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")};
        for (const char* name : names) {
            if (name != nullptr && *name != '\0') {
                const std::string_view text = name;
                return text.find("UTF-8") != std::string_view::npos ||
                       text.find("utf8") != std::string_view::npos;
            }
        }
        return false;
    }
    const std::string_view codeset = nl_langinfo(CODESET);
    const bool utf8 = codeset == "UTF-8" || codeset == "utf8";
    std::setlocale(LC_CTYPE, kept.c_str());
    return utf8;
}
