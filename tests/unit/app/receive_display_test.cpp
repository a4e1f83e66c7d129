/*
 * Compares drawReceivedBytes on long batches with a plain reference drawing. Each case prepares a
 * screen, writes the complete text through the console and keeps the cells and cursor, then
 * prepares the same screen again and passes the raw bytes to drawReceivedBytes. Both preparations
 * must be identical, old text included, so that a row wrongly left untouched shows up as a
 * difference. The input comes from fixed formulas and seeds, so a failing case can be repeated.
 */
#include "app/receive_display.h"
#include "tests/unit/app/terminal_fixture.h"

namespace {

using ReceiveDisplayTest = TerminalTest;

// Advances the caller's state, with unsigned overflow serving as the modulus of 2^32. The result
// is taken from bits 16 to 23 because the low bits of such a generator repeat after very short
// periods.
uint8_t next(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
}

// A long HEX batch skips the rows that would scroll away; the screen must end exactly as if
// every digit pair had been drawn.
TEST_F(ReceiveDisplayTest, ALongHexBatchEndsAsIfEveryPairWereDrawn) {
    struct Case {
        int rows;
        int x;
        int y;
        size_t bytes;
    };
    // With 25 rows the data area is 24 rows of 40 pairs, or 960 bytes, so the first cases lie just
    // below and at one full screen, then one row beyond it and a byte more. Starting in an even
    // column, such as 2 or 80, splits a pair across the right edge.
    const Case cases[] = {
        {25, 1, 1, 959},    {25, 1, 1, 960},    {25, 1, 1, 1000},   {25, 1, 1, 1001},
        {25, 37, 24, 999},  {25, 80, 24, 1500}, {25, 2, 12, 32000}, {50, 79, 3, 2047},
        {50, 1, 49, 32000}, {25, 5, 5, 1041},   {25, 5, 5, 1042},   {25, 5, 5, 1043},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, cursor " + std::to_string(c.x) + "," +
                     std::to_string(c.y) + ", " + std::to_string(c.bytes) + " bytes");
        std::vector<uint8_t> bytes(c.bytes);
        for (size_t i = 0; i < bytes.size(); ++i) {
            // 37 is odd, so 256 bytes in a row are all different, and i / 256 shifts each further
            // block: byte 0 is 0 and byte 256 is 1. A misplaced row therefore does not look like
            // the right one.
            bytes[i] = static_cast<uint8_t>(i * 37 + i / 256);
        }
        std::string digits;
        for (uint8_t byte : bytes) {
            static const char hex[] = "0123456789ABCDEF";
            digits += hex[byte >> 4];
            digits += hex[byte & 15];
        }
        // The old text is written before the window shuts out the bottom row. The cursor is set
        // after the window because its position counts from there, and the attribute comes last so
        // that only the batch gets it.
        auto prepare = [&] {
            console().setTextMode(c.rows == 50 ? text_modes::colour80x50 : 3);
            screenRows = static_cast<int16_t>(c.rows);
            console().putText("old text on the screen\r\nand more of it");
            console().window(1, 1, 80, c.rows - 1);
            console().gotoXY(c.x, c.y);
            console().textAttr(0x1E);
        };
        prepare();
        console().putText(digits.c_str());
        // Kept in a vector of its own, because the second preparation overwrites the screen.
        const std::vector<Cell> expected = console().frame().cells;
        const ScreenInfo expectedInfo = console().readScreenInfo();

        prepare();
        drawReceivedBytes(bytes.data(), bytes.size(), true);
        EXPECT_TRUE(console().frame().cells == expected);
        EXPECT_EQ(console().readScreenInfo().cursorX, expectedInfo.cursorX);
        EXPECT_EQ(console().readScreenInfo().cursorY, expectedInfo.cursorY);
    }
}

// A long text batch starts drawing at a late CR; the screen must end as if every byte had been
// drawn (0 and 7 as blanks), whatever mix of CR, LF, BS and long lines it holds.
TEST_F(ReceiveDisplayTest, ALongTextBatchEndsAsIfEveryByteWereDrawn) {
    struct Case {
        const char* name;
        // The seed is passed by value, so next changes only the local copy and every start
        // position gets the same text for the same seed.
        std::string (*make)(uint32_t seed);
    };
    const Case cases[] = {
        {"random bytes",
         [](uint32_t seed) {
             std::string text;
             // As long as the largest single read of the main loop, with about 125 of each byte
             // value on average, control codes included.
             for (int i = 0; i < 32000; ++i) {
                 text += static_cast<char>(next(seed));
             }
             return text;
         }},
        {"CR LF lines",
         [](uint32_t seed) {
             std::string text;
             while (text.size() < 20000) {
                 text += "reading " + std::to_string(next(seed)) + " V\r\n";
             }
             return text;
         }},
        {"LF without CR",
         [](uint32_t seed) {
             std::string text;
             while (text.size() < 9000) {
                 // LF keeps the column, so the lines run down in steps and wrap at the right edge.
                 // This batch has no CR at all from which drawing could start late.
                 text += std::string(next(seed) % 30, 'x') + "\n";
             }
             return text;
         }},
        {"CR without LF",
         [](uint32_t seed) {
             std::string text;
             while (text.size() < 9000) {
                 // Up to 89 characters before a CR. A line of 85 fills one row and puts 5 on the
                 // next, so the CR returns to the start of the second row; shorter lines can
                 // overwrite each other.
                 text += std::string(next(seed) % 90, 'o') + "\r";
             }
             return text;
         }},
        {"long wrapping lines, BS, bells and NULs",
         [](uint32_t seed) {
             std::string text;
             while (text.size() < 30000) {
                 const uint8_t choice = next(seed);
                 // Of the 256 possible values, 20 give a CR and 201 give a run of 55 to 255 equal
                 // letters, which can fill more than three rows. The explicit length 2 keeps the
                 // NUL after the bell.
                 text += choice < 20   ? "\r"
                         : choice < 40 ? "\b\b\b"
                         : choice < 50 ? std::string("\a\0", 2)
                         : choice < 55 ? "\n"
                                       : std::string(choice, static_cast<char>('A' + choice % 26));
             }
             return text;
         }},
    };
    // Rows 24 and 49 are the last data rows, where the next line feed scrolls at once. Column 80
    // makes the text wrap after a single character.
    const struct {
        int rows;
        int x;
        int y;
    } starts[] = {{25, 1, 1}, {25, 40, 24}, {25, 80, 12}, {50, 3, 49}};
    for (const Case& c : cases) {
        for (const auto& start : starts) {
            for (uint32_t seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(start.rows) +
                             " rows, cursor " + std::to_string(start.x) + "," +
                             std::to_string(start.y) + ", seed " + std::to_string(seed));
                const std::string text = c.make(seed);
                std::string shown = text;
                for (char& byte : shown) {
                    byte = byte == 0 || byte == 7 ? ' ' : byte;
                }
                auto prepare = [&] {
                    console().setTextMode(start.rows == 50 ? text_modes::colour80x50 : 3);
                    console().putText("old text on the screen\r\nand more of it");
                    console().window(1, 1, 80, start.rows - 1);
                    console().gotoXY(start.x, start.y);
                    console().textAttr(0x2A);
                };
                prepare();
                console().putText(reinterpret_cast<const uint8_t*>(shown.data()), shown.size());
                const std::vector<Cell> expected = console().frame().cells;
                const ScreenInfo expectedInfo = console().readScreenInfo();

                prepare();
                // Gets the original bytes, not the blanked copy, so the function has to turn 0 and
                // 7 into blanks itself.
                drawReceivedBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                  false);
                EXPECT_TRUE(console().frame().cells == expected);
                EXPECT_EQ(console().readScreenInfo().cursorX, expectedInfo.cursorX);
                EXPECT_EQ(console().readScreenInfo().cursorY, expectedInfo.cursorY);
            }
        }
    }
}

} // namespace
