#pragma once

#include <cstdint>

#include "util/clock.h"

// A time source for tests: now() gives whatever the test put there; nothing moves by itself.
class FakeTimeSource : public TimeSource {
public:
    FakeTimeSource() = default;
    explicit FakeTimeSource(const TimeStamp& start) : current(start) {}

    TimeStamp now() override {
        ++nowCalls;
        return current;
    }
    void set(const TimeStamp& moment) override { current = moment; }

    // Moves the time on (or back, for a negative count) by a number of hundredths of a second.
    void advance(int32_t hundredths) { current = current + TimeStamp(hundredths, 0); }

    TimeStamp current;
    int nowCalls = 0;
};
