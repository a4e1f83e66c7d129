#pragma once

// What the terminal can show, decided from its TERM name (and COLORTERM, which colour terminals
// set) without a terminfo library: the few things the renderer needs.
struct TerminalCapabilities {
    enum class Colours { none, eight, sixteen };
    enum class CursorStyle { none, decscusr, linuxConsole };

    Colours colours = Colours::sixteen;
    // ?1049: entered at start, left at exit so the shell's screen comes back.
    bool alternateScreen = true;
    CursorStyle cursorStyle = CursorStyle::decscusr;
    // The Linux console and rxvt: Shift-F1 and Shift-F2 send what elsewhere is F11 and F12.
    bool shiftF1F2AsF11F12 = false;
    // Answers DEC questions (modes, settings, device attributes) without showing them.
    bool answersQueries = true;
    // Output in UTF-8; otherwise in 7 bits (the locale's character set is no UTF-8), the box
    // lines from DEC's special graphics where the terminal has them.
    bool utf8 = true;
    bool decGraphics = true;
    // False for TERM=dumb, which cannot place the cursor: no full screen is possible there.
    bool fullScreen = true;
};

TerminalCapabilities capabilitiesFor(const char* term, const char* colorTerm);

// True when the locale the environment names (LC_ALL, LC_CTYPE, LANG) writes UTF-8.
bool localeUsesUtf8();
