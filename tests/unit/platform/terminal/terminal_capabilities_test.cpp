/*
 * Checks, as one table, how capabilitiesFor turns the TERM and COLORTERM values into colours,
 * alternate screen, cursor style and function key handling. Both values are passed in as
 * arguments, so the test neither reads nor changes the environment.
 */
#include <gtest/gtest.h>

#include "platform/terminal/terminal_capabilities.h"

namespace {

TEST(TerminalCapabilitiesTest, DecidedFromTheTerminalName) {
    using Caps = TerminalCapabilities;
    using Colours = Caps::Colours;
    using Cursor = Caps::CursorStyle;
    struct Case {
        const char* term;
        const char* colorTerm;
        Colours colours;
        bool alternateScreen;
        Cursor cursor;
        // Shift-F1 and Shift-F2 send the codes of F11 and F12.
        bool shiftF1F2AsF11F12 = false;
    };
    // Close names can differ: "xterm-mono" gets neither the colours nor the cursor style of
    // "xterm", and "rxvt" gets less than "rxvt-unicode-256color". For "screen", either a
    // "-256color" ending or a COLORTERM of "truecolor" raises eight colours to sixteen. A missing
    // TERM gives the same result as "dumb".
    const Case cases[] = {
        {"xterm-256color", nullptr, Colours::sixteen, true, Cursor::decscusr},
        {"xterm", nullptr, Colours::sixteen, true, Cursor::decscusr},
        {"tmux-256color", nullptr, Colours::sixteen, true, Cursor::decscusr},
        {"rxvt-unicode-256color", nullptr, Colours::sixteen, true, Cursor::decscusr, true},
        {"vte-256color", nullptr, Colours::sixteen, true, Cursor::decscusr},
        {"linux", nullptr, Colours::eight, false, Cursor::linuxConsole, true},
        {"screen", nullptr, Colours::eight, true, Cursor::none},
        {"screen-256color", nullptr, Colours::sixteen, true, Cursor::none},
        {"screen", "truecolor", Colours::sixteen, true, Cursor::none},
        {"rxvt", nullptr, Colours::eight, true, Cursor::none, true},
        {"xterm-mono", nullptr, Colours::none, true, Cursor::none},
        {"vt220", nullptr, Colours::none, true, Cursor::none},
        {"dumb", nullptr, Colours::none, true, Cursor::none},
        {nullptr, nullptr, Colours::none, true, Cursor::none},
    };
    for (const Case& c : cases) {
        // The last case has a null name, which cannot be printed as a string, so the trace needs a
        // text of its own.
        SCOPED_TRACE(c.term ? c.term : "(no TERM)");
        const Caps caps = capabilitiesFor(c.term, c.colorTerm);
        EXPECT_EQ(caps.colours, c.colours);
        EXPECT_EQ(caps.alternateScreen, c.alternateScreen);
        EXPECT_EQ(caps.cursorStyle, c.cursor);
        EXPECT_EQ(caps.shiftF1F2AsF11F12, c.shiftF1F2AsF11F12);
    }
}

} // namespace
