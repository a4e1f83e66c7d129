#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/serial/loopback_serial.h"
#include "serial/serial_port.h"
#include "tests/unit/support/test_doubles.h"

// A fresh loopback service for each test, and every message given to the error reporter.
class LoopbackPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        doubles_.install(service_);
        reported_.clear();
        ErrorReporter::handler = [](const char* message, int16_t code) -> int16_t {
            reported_.push_back(std::string(message) + " " + std::to_string(code));
            return 7;
        };
    }
    ~LoopbackPortTest() override { ErrorReporter::handler = nullptr; }

    static inline std::vector<std::string> reported_;
    LoopbackSerialService service_;
    // Puts the service back on destruction, not in TearDown: port objects of a derived fixture
    // are destroyed after TearDown, and close through the service they were opened with.
    TestDoubles doubles_;
};

// A port open on the loopback service. Its clock only moves in idle waits, so the clock after a
// call shows how long the call waited.
class OpenLoopbackPortTest : public LoopbackPortTest {
protected:
    void SetUp() override {
        LoopbackPortTest::SetUp();
        ASSERT_EQ(port_.open(0, 115200, 'N', 8, 1), 1);
    }
    int64_t now() { return service_.clock().milliseconds(); }

    ComPort port_;
};
