/*
 * Checks that TestDoubles puts back the display, keyboard, serial service, speaker and pause
 * function it replaced, both when it is destroyed and on restore(). These are program-wide, so
 * each test takes a Seams snapshot first and compares the later state with it. The doubles are
 * declared before the installer that points at them, so they outlive it.
 */
#include <gtest/gtest.h>

#include "platform/serial/loopback_serial.h"
#include "platform/terminal/memory_display.h"
#include "platform/terminal/queue_keyboard.h"
#include "tests/unit/support/test_doubles.h"

namespace {

void quietPause(int32_t) {}
void otherPause(int32_t) {}

// Where every seam points, to compare before and after.
struct Seams {
    // The initialisers read the seams as they are at construction, so each Seams() is a new
    // snapshot. Comparing two of them compares pointers: the same object must be back, not an
    // equal one.
    Display* display = &console().attachedDisplay();
    Keyboard* keys = &keyboard();
    SerialService* serial = &serialService();
    Speaker* tones = &speaker();
    PauseFunction pause = installedPause();
    friend bool operator==(const Seams&, const Seams&) = default;
};

struct Doubles {
    MemoryDisplay display;
    QueueKeyboard keys;
    LoopbackSerialService serial;
    RecordingSpeaker tones;
};

TEST(TestDoubles, EverySeamIsBackAsItWasWhenTheInstallerGoes) {
    const Seams before;
    Doubles first;
    Doubles second;
    {
        TestDoubles outer;
        outer.install(first.display)
            .install(first.keys)
            .install(first.serial)
            .install(first.tones)
            .install(quietPause);
        // Taken with outer's doubles in place: this, not before, is what inner has to put back.
        const Seams outerSeams;
        EXPECT_EQ(outerSeams.display, &first.display);
        EXPECT_EQ(outerSeams.keys, &first.keys);
        EXPECT_EQ(outerSeams.serial, &first.serial);
        EXPECT_EQ(outerSeams.tones, &first.tones);
        EXPECT_EQ(outerSeams.pause, &quietPause);
        {
            TestDoubles inner;
            inner.install(second.display)
                .install(second.keys)
                .install(second.serial)
                .install(second.tones)
                .install(otherPause);
        }
        EXPECT_TRUE(Seams() == outerSeams) << "an inner installer puts back the outer's doubles";
    }
    EXPECT_TRUE(Seams() == before);
}

// A fixture whose SetUp runs again before its TearDown installs twice on one seam; what goes
// back is still what was there before the first install, and a restore forgets it.
TEST(TestDoubles, ASecondInstallKeepsTheFirstPredecessor) {
    const Seams before;
    Doubles first;
    Doubles second;
    TestDoubles doubles;
    doubles.install(first.keys).install(quietPause);
    doubles.install(second.keys).install(otherPause);
    doubles.restore();
    EXPECT_TRUE(Seams() == before);

    doubles.install(first.display);
    // Installed past doubles, which forgot its keyboard entry in the restore above; the next
    // restore puts back the display only.
    installKeyboard(second.keys);
    doubles.restore();
    EXPECT_EQ(&console().attachedDisplay(), before.display);
    EXPECT_EQ(&keyboard(), &second.keys) << "a seam it never installed on is left alone";
    // second.keys dies with this test, so the program-wide keyboard must be pointed away from it
    // by hand.
    installKeyboard(*before.keys);
}

} // namespace
