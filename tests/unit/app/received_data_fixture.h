#pragma once

#include <string>

#include "app/received_data.h"
#include "tests/unit/app/data_log_fixture.h"

// A wall clock that stands where the test puts it.
class FakeWallClock : public WallClock {
public:
    WallTime now() override { return current; }
    WallTime current{2027, 1, 2, 12, 34, 56, 789};
};

// The data log's fixture with COM1 open, the received data's options at their start and the
// fake wall clock in place; batches arrive through the loopback service and the main loop's
// receiveBatch.
class ReceivedDataTest : public DataLogTest {
protected:
    void SetUp() override {
        DataLogTest::SetUp();
        resetReceivedData();
        terminal.port.open(0, 9600, 'N', 8, 1);
        returnToDataScreen();
        console().clearWindow();
    }
    void TearDown() override {
        resetReceivedData();
        DataLogTest::TearDown();
    }

    // The options in force from the start, as the command line would put them.
    void start(const ReceivedDataOptions& options) {
        receivedDataOptions = options;
        startReceivedData(&wall_);
    }

    // One batch, after the service's clock has moved on by milliseconds.
    void arrive(const std::string& bytes, int64_t milliseconds = 0) {
        serial_.advance(milliseconds);
        serial_.receive(0, bytes);
        ASSERT_TRUE(receiveBatch());
    }

    // What was scripted to arrive (receiveAt) before the service's clock has moved on by
    // milliseconds, read as one batch then, as after a popup closes.
    void readHeld(int64_t milliseconds) {
        serial_.advance(milliseconds);
        ASSERT_TRUE(receiveBatch());
    }

    static std::string row(int y) {
        std::string text = console().rowText(y);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    FakeWallClock wall_;
};
