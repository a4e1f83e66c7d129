#pragma once

#include <string>

#include "app/key_commands.h"
#include "app/line_mode.h"
#include "app/main_loop.h"
#include "app/outgoing.h"
#include "app/shown_bytes.h"
#include "tests/unit/app/terminal_fixture.h"

// The terminal with what goes out back at the start (settings, queue, echo, input row), and
// keys typed into it a pass each.
class OutgoingTest : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        resetOutgoing();
        resetShownBytes();
        resetLineMode();
    }
    void TearDown() override {
        resetOutgoing();
        resetLineMode();
        TerminalTest::TearDown();
    }

    void type(const std::string& text) {
        keys_.pushText(text.c_str());
        while (keys_.keyWaiting()) {
            runPass();
        }
    }
    void press(int scanCode) {
        keys_.pushExtended(scanCode);
        runPass();
    }
};
