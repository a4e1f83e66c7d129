/*
 * Checks how typed characters turn into history entries and how the ring of ten slots is reordered
 * when a line is repeated. Characters pass through noteTypedKey, which collects them in
 * terminal.typedLine until a CR ends the line; one test calls rememberLine directly instead. The
 * entries are read back from terminal.commandHistory by walking backwards from historyHead. As
 * this state is global, it is reset around each test and before each table case.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/command_history.h"
#include "state/terminal_state.h"

namespace {

using Lines = std::vector<std::string>;

class CommandHistoryTest : public ::testing::Test {
protected:
    // The reset after the test matters as much as this one: terminal outlives the test, and
    // leftover lines would show up in whichever test runs next.
    void SetUp() override { resetTerminalState(); }
    void TearDown() override { resetTerminalState(); }

    static void type(const std::string& keys) {
        for (char key : keys) {
            noteTypedKey(static_cast<uint8_t>(key));
        }
    }

    // Every slot in time order, newest first, as editHistoryLine walks them with Up.
    static Lines newestFirst() {
        // The result has one element per slot, with an empty string for an unused one, so its
        // front is the slot just before historyHead even when that slot is empty.
        Lines lines;
        int16_t slot = terminal.historyHead;
        for (int16_t i = 0; i < TerminalState::historySize; ++i) {
            // One step back in the ring. From slot 0 this is (0 + 10 - 1) % 10 = 9; subtracting
            // without the added size would give -1.
            slot = static_cast<int16_t>((slot + TerminalState::historySize - 1) %
                                        TerminalState::historySize);
            lines.emplace_back(terminal.commandHistory[slot].text());
        }
        return lines;
    }

    // The non-empty entries, newest first.
    static Lines entries() {
        Lines lines;
        for (const std::string& line : newestFirst()) {
            if (!line.empty()) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Builds keys rather than stored lines: numbered(1, 3) is "L1\rL2\rL3\r", so each line is
    // entered by its own CR.
    static std::string numbered(int first, int last) {
        std::string keys;
        for (int n = first; n <= last; ++n) {
            keys += "L" + std::to_string(n) + "\r";
        }
        return keys;
    }
    static Lines numberedNewestFirst(std::initializer_list<int> numbers) {
        Lines lines;
        for (int n : numbers) {
            lines.push_back("L" + std::to_string(n));
        }
        return lines;
    }
};

TEST_F(CommandHistoryTest, TypedKeysBecomeEntries) {
    const std::string sixty(60, 'x');
    struct Case {
        const char* name;
        std::string keys;
        Lines expected;
    };
    // In "\b\bA\b\bB\r" the first two backspaces meet an empty line, the third removes A, the
    // fourth meets an empty line again, and B is stored. The Esc case is split into two literals
    // because a hex escape takes in following hex digits and would swallow the B. In the two long
    // cases both lines are 47 characters once cut, so the second counts as a repeat.
    const Case cases[] = {
        {"a repeated line moves to newest without a copy", "ABC\rDEF\rABC\r", {"ABC", "DEF"}},
        {"CR alone stores nothing", "\r\r", {}},
        {"BS removes the last character", "ABX\bC\r", {"ABC"}},
        {"BS on an empty line does nothing", "\b\bA\b\bB\r", {"B"}},
        {"Esc leaves the line alone",
         "A\x1b"
         "B\r",
         {"AB"}},
        {"control characters are kept", "A\tB\x03\r", {"A\tB\x03"}},
        {"entries are told apart by case", "abc\rABC\r", {"ABC", "abc"}},
        {"a long line is cut to 47", sixty + "\r", {std::string(47, 'x')}},
        {"the cut is compared, not the typed text",
         sixty + "\r" + std::string(47, 'x') + "\r",
         {std::string(47, 'x')}},
        {"an unfinished line is not stored", "A\rB", {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTerminalState();
        type(c.keys);
        EXPECT_EQ(entries(), c.expected);
    }
}

// Slots 0..9 hold L1..L10 after ten lines, L11..L13 overwrite slots 0..2 after thirteen.
TEST_F(CommandHistoryTest, RingKeepsTenDistinctLinesInOrder) {
    struct Case {
        const char* name;
        int typedBefore;
        std::string repeat;
        Lines expected;
    };
    // A repeated line changes place and the others keep their order. Storing it at historyHead
    // like a new line would overwrite the oldest: repeating L5 in a full ring would lose L1 and
    // leave L5 twice. After thirteen lines the ring holds L4 to L13 with historyHead at 3, so L12
    // sits in slot 1 and the entries older than it run through slot 0 on to slot 9.
    const Case cases[] = {
        {"the eleventh line replaces the first", 10, "L11\r",
         numberedNewestFirst({11, 10, 9, 8, 7, 6, 5, 4, 3, 2})},
        {"repeating the oldest makes it newest", 10, "L1\r",
         numberedNewestFirst({1, 10, 9, 8, 7, 6, 5, 4, 3, 2})},
        {"repeating a middle entry loses no line", 10, "L5\r",
         numberedNewestFirst({5, 10, 9, 8, 7, 6, 4, 3, 2, 1})},
        {"repeating the newest changes nothing", 10, "L10\r",
         numberedNewestFirst({10, 9, 8, 7, 6, 5, 4, 3, 2, 1})},
        {"the second oldest, next to the overwritten slot", 10, "L2\r",
         numberedNewestFirst({2, 10, 9, 8, 7, 6, 5, 4, 3, 1})},
        {"the move wraps from slot 0 to slot 9", 13, "L12\r",
         numberedNewestFirst({12, 13, 11, 10, 9, 8, 7, 6, 5, 4})},
        {"a ring not yet full", 3, "L1\r", numberedNewestFirst({1, 3, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTerminalState();
        type(numbered(1, c.typedBefore));
        type(c.repeat);
        EXPECT_EQ(entries(), c.expected);
    }
}

TEST_F(CommandHistoryTest, RememberLineCutsTypedLineAndStoresNothingWhenEmpty) {
    // Setting typedLine directly bypasses noteTypedKey, so the cut from 60 to 47 characters has to
    // come from rememberLine itself.
    terminal.typedLine = String(std::string(60, 'q').c_str());
    rememberLine();
    // rememberLine shortens typedLine in place and does not clear it; the head moves from 0 to 1
    // because one entry was stored.
    EXPECT_EQ(terminal.typedLine.length(), historyEntryLength);
    EXPECT_EQ(terminal.historyHead, 1);

    terminal.typedLine = "";
    // An empty line must not take a slot. The head stays at 1, so the slot before it still holds
    // the 47 characters.
    rememberLine();
    EXPECT_EQ(terminal.historyHead, 1);
    EXPECT_EQ(newestFirst().front(), std::string(47, 'q'));
}

} // namespace
