#include "platform/console.h"
#include "platform/memory_display.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// A fresh 80x25 colour console on a memory display for every test.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.attach(display);
        screen.setTextMode(text_modes::colour80x25);
    }

    // Characters of columns left..right of a screen row.
    std::string text(int row, int left = 1, int right = 80) const {
        return screen.rowText(row).substr(static_cast<size_t>(left - 1),
                                          static_cast<size_t>(right - left + 1));
    }

    MemoryDisplay display;
    Console screen;
};

TEST_F(ConsoleTest, WritesWrapsAtTheWindowEdgeAndScrollsTheWindowOnly) {
    screen.putText("above");
    screen.window(11, 3, 15, 5);
    screen.putText("abcdefghijklmnopqrst");
    // 20 characters in a 5x3 window: the fourth row pushed the first out, and the wrap after
    // the last column left the cursor on a fresh bottom row.
    EXPECT_EQ(text(3, 11, 15), "klmno");
    EXPECT_EQ(text(4, 11, 15), "pqrst");
    EXPECT_EQ(text(5, 11, 15), "     ");
    EXPECT_EQ(screen.whereX(), 1);
    EXPECT_EQ(screen.whereY(), 3);
    EXPECT_EQ(text(1, 1, 5), "above");
    EXPECT_EQ(text(3, 10, 10), " ");
    EXPECT_EQ(text(3, 16, 16), " ");
    EXPECT_EQ(text(6, 11, 15), "     ");
}

TEST_F(ConsoleTest, CarriageReturnLineFeedAndBackspaceAtTheEdges) {
    struct Case {
        const char* name;
        std::string_view output;
        int x;
        int y;
        std::string_view row1;
        std::string_view row2;
    };
    const Case cases[] = {
        {"CR goes to the first column", "abc\rX", 2, 1, "Xbc  ", "     "},
        {"LF keeps the column", "ab\nc", 4, 2, "ab   ", "  c  "},
        {"BS stops at the first column", "a\b\b\bX", 2, 1, "X    ", "     "},
        {"BS overwrites nothing", "abc\b", 3, 1, "abc  ", "     "},
        {"LF on the last row scrolls", "a\n\n\nb", 3, 3, "     ", "     "},
        {"bell and NUL are glyphs", "\a\0"sv, 3, 1, "\a\0   "sv, "     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.window(1, 1, 80, 25);
        screen.clearWindow();
        screen.window(1, 1, 5, 3);
        screen.putText(reinterpret_cast<const uint8_t*>(c.output.data()), c.output.size());
        EXPECT_EQ(screen.whereX(), c.x);
        EXPECT_EQ(screen.whereY(), c.y);
        EXPECT_EQ(text(1, 1, 5), c.row1);
        EXPECT_EQ(text(2, 1, 5), c.row2);
    }
}

} // namespace
