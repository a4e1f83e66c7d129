#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/serial/loopback_serial.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/memory_display.h"
#include "platform/terminal/queue_keyboard.h"
#include "platform/terminal/speaker.h"
#include "platform/time/pause.h"
#include "state/screen_model.h"
#include "state/terminal_state.h"
#include "tests/unit/support/fake_time_source.h"
#include "tests/unit/support/test_doubles.h"

// The terminal on an 80x25 colour screen with test backends: a memory display, a keyboard of
// the fixture's choosing, the loopback serial service with COM1 open, a recording speaker and a
// fake clock. Afterwards every service is back on the backend it had before.
template <class TestKeyboard> class TerminalBackendsTest : public ::testing::Test {
protected:
    static constexpr int16_t com1 = 0;

    void SetUp() override {
        resetTerminalState();
        resetScreenModel();
        doubles_.install(serial_).install(keys_).install(speakerRecord_).install(display_);
        console().setTextMode(text_modes::colour80x25);
        fillColourScheme(1);
        terminal.clock = &clock_;
        terminal.port.open(com1, 9600, 'N', 8, 1);
    }

    void TearDown() override {
        resetTerminalState();
        doubles_.restore();
    }

    MemoryDisplay display_;
    TestKeyboard keys_;
    LoopbackSerialService serial_;
    RecordingSpeaker speakerRecord_;
    FakeTimeSource clock_{TimeStamp(1995, 6, 15, 12, 0, 0, 0)};
    TestDoubles doubles_;
};

// The terminal as start-up leaves it, its data screen handed back, and pauses that only record
// their length.
template <class TestKeyboard>
class StartedTerminalTest : public TerminalBackendsTest<TestKeyboard> {
protected:
    void SetUp() override {
        TerminalBackendsTest<TestKeyboard>::SetUp();
        this->doubles_.install(recordPause);
        pauses().clear();
        savedCursorX = 1;
        savedCursorY = 1;
        returnToDataScreen();
    }

    static std::vector<int32_t>& pauses() {
        static std::vector<int32_t> lengths;
        return lengths;
    }
    static void recordPause(int32_t milliseconds) { pauses().push_back(milliseconds); }

    std::string written() { return this->serial_.written(this->com1); }

    // The characters of a screen row from column x on.
    static std::string textAt(int x, int y, int count) {
        return console().rowText(y).substr(static_cast<size_t>(x - 1), static_cast<size_t>(count));
    }
    static uint8_t attributeAt(int x, int y) { return console().cellAt(x, y).attribute; }
    static uint8_t attribute(int16_t foreground, int16_t background) {
        return static_cast<uint8_t>((foreground & 0x8F) | ((background & 0x07) << 4));
    }
    static std::string blank(int count) { return std::string(static_cast<size_t>(count), ' '); }
    // A port record as one text ("COM2 19200,E,7,1 open"), read field by field by value: the
    // record is packed, so its fields cannot be bound to references.
    static std::string describe(const PortSettings& settings) {
        const int16_t port = settings.port;
        const int32_t baud = settings.baud;
        const int16_t dataBits = settings.dataBits;
        const int16_t stopBits = settings.stopBits;
        const int16_t open = settings.open;
        return "COM" + std::to_string(port + 1) + " " + std::to_string(baud) + "," +
               std::string(1, settings.parity) + "," + std::to_string(dataBits) + "," +
               std::to_string(stopBits) + (open != 0 ? " open" : " closed");
    }
};

using TerminalTest = StartedTerminalTest<QueueKeyboard>;
