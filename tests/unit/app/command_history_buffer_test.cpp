/*
 * Runs the command buffer window on scripted keys and checks what it sends to the serial port, how
 * it reorders the history and what it leaves on the screen. Lines enter the history through
 * noteTypedKey, one character at a time with a CR after each line. Key codes are then queued,
 * because commandBuffer reads them before it returns. Results are read back from the global
 * terminal state, the fake port's written bytes and the screens recorded at key reads.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/command_history.h"
#include "state/terminal_state.h"
#include "tests/unit/ui/ui_screen_fixture.h"

namespace {

// Second codes of extended keys. A press is queued as the pair 0, up; without the 0 the same
// number would be the letter H, and down would be P.
constexpr int up = 0x48;
constexpr int down = 0x50;

using Lines = std::vector<std::string>;

class CommandBufferTest : public UiScreenTest {
protected:
    void SetUp() override {
        UiScreenTest::SetUp();
        ASSERT_EQ(terminal.port.open(0, 9600, 'N', 8, 1), 1);
    }

    static void typeLines(const Lines& lines) {
        for (const std::string& line : lines) {
            for (char key : line + "\r") {
                noteTypedKey(static_cast<uint8_t>(key));
            }
        }
    }

    // The non-empty entries, newest first.
    static Lines entries() {
        Lines lines;
        for (int16_t i = 1; i <= TerminalState::historySize; ++i) {
            // historyHead is the slot the next line will take, so i = 1 gives the newest. Adding
            // historySize first keeps the dividend from going negative: with head 0 and ten slots,
            // i = 1 gives slot 9.
            const int16_t slot =
                static_cast<int16_t>((terminal.historyHead + TerminalState::historySize - i) %
                                     TerminalState::historySize);
            if (terminal.commandHistory[slot].length() > 0) {
                lines.emplace_back(terminal.commandHistory[slot].text());
            }
        }
        return lines;
    }

    void press(const std::vector<int>& codes) {
        for (int code : codes) {
            keys_.push(code);
        }
    }
};

TEST_F(CommandBufferTest, PickedLineIsSentAgainAndBecomesNewest) {
    struct Case {
        const char* name;
        Lines typed;
        std::vector<int> keys;
        std::string sent;
        Lines expected;
    };
    // The window opens on the newest line. With GHI newest, two Ups pass DEF and reach ABC, which
    // is sent and moves to the front. With ABC alone in slot 0, Down lands on an empty slot, so CR
    // sends nothing and the history stays as it was. In the edited case code 8 removes the F of
    // DEF and Z takes its place.
    const Case cases[] = {
        {"CR sends the newest", {"ABC", "DEF"}, {'\r'}, "DEF\r", {"DEF", "ABC"}},
        {"Up picks an older line, which moves to newest",
         {"ABC", "DEF", "GHI"},
         {0, up, 0, up, '\r'},
         "ABC\r",
         {"ABC", "GHI", "DEF"}},
        {"Down from the newest wraps to the oldest slot, empty here",
         {"ABC"},
         {0, down, '\r'},
         "",
         {"ABC"}},
        {"an edited line is a new entry",
         {"ABC", "DEF"},
         {8, 'Z', '\r'},
         "DEZ\r",
         {"DEZ", "DEF", "ABC"}},
        {"CR on an empty history sends nothing", {}, {'\r'}, "", {}},
        {"Esc sends nothing", {"ABC"}, {27}, "", {"ABC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTerminalState();
        ASSERT_EQ(terminal.port.open(0, 9600, 'N', 8, 1), 1);
        typeLines(c.typed);
        press(c.keys);
        // Bytes up to this length belong to what was sent earlier, so the comparison below looks
        // only at the tail this case added.
        const std::string sentBefore = serial_.written(0);
        const std::vector<Cell> before = cells();

        commandBuffer();
        EXPECT_EQ(keys_.queued(), 0u);
        EXPECT_EQ(serial_.written(0).substr(sentBefore.size()), c.sent);
        EXPECT_EQ(entries(), c.expected);
        EXPECT_EQ(terminal.typedLine.length(), 0);
        // The window has to put back each cell it covered, whether it was left with CR or Esc.
        EXPECT_TRUE(differences(before, cells()).empty());
        expectDataScreenHandedBack();
    }
}

TEST_F(CommandBufferTest, WhatWasTypedBeforeUpIsDroppedOnlyWhenALineIsSent) {
    typeLines({"RUN"});
    // No CR follows, so PART stays in typedLine and is not yet a history entry.
    for (char key : std::string("PART")) {
        noteTypedKey(static_cast<uint8_t>(key));
    }
    keys_.push(27);
    commandBuffer();
    EXPECT_EQ(std::string(terminal.typedLine.text()), "PART");

    // The same window, now accepted: RUN is sent, the unfinished PART is dropped and does not
    // become an entry.
    keys_.push('\r');
    commandBuffer();
    EXPECT_EQ(serial_.written(0), "RUN\r");
    EXPECT_EQ(terminal.typedLine.length(), 0);
    EXPECT_EQ(entries(), (Lines{"RUN"}));
}

TEST_F(CommandBufferTest, WindowShowsTitleFooterAndNewestLine) {
    typeLines({"OLDER", "NEWEST"});
    keys_.push(27);
    commandBuffer();
    ASSERT_EQ(keys_.screens.size(), 1u);
    const std::vector<Cell>& shown = keys_.screens[0];
    // The window's top frame row. With 25 rows this is 12 - 3 = 9, the edit line is row 10 and the
    // footer row 11.
    const int top = screenRows / 2 - 3;
    EXPECT_EQ(textIn(shown, 15, top, 51), "\xc9" + std::string(16, '\xcd') + " Command Buffer " +
                                              std::string(17, '\xcd') + "\xbb");
    EXPECT_NE(textIn(shown, 15, top + 2, 51).find(" <ESC> to abort, <CR> to accept "),
              std::string::npos);
    // NEWEST and 41 blanks fill 47 columns, the length of the longest history entry.
    EXPECT_EQ(textIn(shown, 17, top + 1, 47), "NEWEST" + std::string(41, ' '));
}

} // namespace
