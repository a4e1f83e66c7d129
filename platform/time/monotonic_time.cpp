/*
 * Supplies one shared millisecond clock, counted from steady_clock's own epoch, so only the
 * difference between two readings has a meaning.
 */
#include "platform/time/monotonic_time.h"

#include <chrono>

namespace {

class SteadyClock final : public MonotonicClock {
public:
    int64_t milliseconds() override {
        using namespace std::chrono;
        return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

MonotonicClock& systemMonotonicClock() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static SteadyClock clock;
    return clock;
}
