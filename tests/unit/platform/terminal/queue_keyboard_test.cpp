#include <gtest/gtest.h>

#include "platform/terminal/queue_keyboard.h"

namespace {

TEST(QueueKeyboardTest, GivesCodesInOrderThenEscapeWithoutWaiting) {
    QueueKeyboard keys;
    keys.pushText("a\r");
    keys.pushExtended(0x3B);
    EXPECT_TRUE(keys.keyWaiting());
    EXPECT_EQ(keys.readKey(), 'a');
    EXPECT_EQ(keys.readKey(), 13);
    EXPECT_EQ(keys.readKey(), 0);
    EXPECT_EQ(keys.readKey(), 0x3B);
    EXPECT_FALSE(keys.keyWaiting());
    EXPECT_EQ(keys.emptyReads, 0);
    // A test that reads more keys than it gave ends on Esc, and can tell that it did.
    EXPECT_EQ(keys.readKey(), 27);
    EXPECT_EQ(keys.emptyReads, 1);
}

} // namespace
