#pragma once

#include <cstdint>

#include "util/monotonic_clock.h"

// A monotonic clock for tests: it stands where the test put it and moves only when told.
class FakeMonotonicClock : public MonotonicClock {
public:
    FakeMonotonicClock() = default;
    explicit FakeMonotonicClock(int64_t start) : current(start) {}

    int64_t milliseconds() override { return current; }
    void advance(int64_t milliseconds) { current += milliseconds; }

    int64_t current = 0;
};
