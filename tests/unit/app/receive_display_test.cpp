#include "app/receive_display.h"

#include "tests/unit/app/terminal_fixture.h"

namespace {

using ReceiveDisplayTest = TerminalTest;

// A long HEX batch skips the rows that would scroll away; the screen must end exactly as if
// every digit pair had been drawn.
TEST_F(ReceiveDisplayTest, ALongHexBatchEndsAsIfEveryPairWereDrawn) {
    struct Case {
        int rows;
        int x;
        int y;
        size_t bytes;
    };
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
            bytes[i] = static_cast<uint8_t>(i * 37 + i / 256);
        }
        std::string digits;
        for (uint8_t byte : bytes) {
            static const char hex[] = "0123456789ABCDEF";
            digits += hex[byte >> 4];
            digits += hex[byte & 15];
        }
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
        const std::vector<Cell> expected = console().frame().cells;
        const ScreenInfo expectedInfo = console().readScreenInfo();

        prepare();
        drawReceivedBytes(bytes.data(), bytes.size(), true);
        EXPECT_TRUE(console().frame().cells == expected);
        EXPECT_EQ(console().readScreenInfo().cursorX, expectedInfo.cursorX);
        EXPECT_EQ(console().readScreenInfo().cursorY, expectedInfo.cursorY);
    }
}

} // namespace
