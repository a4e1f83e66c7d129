/*
 * Reads and sets the date and time through separate service calls, ordered so that midnight cannot
 * split them.
 */
#include "util/clock.h"

Clock::Clock(SystemTimeService& systemTime) : system_(systemTime) {}

TimeStamp Clock::now() {
    const SystemDate first = system_.readDate();
    SystemTimeOfDay time = system_.readTime();
    const SystemDate second = system_.readDate();
    if (second.dayOfMonth != first.dayOfMonth) {
        time = system_.readTime();
    }
    return TimeStamp(second.year, second.month, second.dayOfMonth, time.hour, time.minute,
                     time.second, time.hundredths);
}

void Clock::set(const TimeStamp& moment) {
    // With the hour at 0, midnight is at least 23 hours away, so the date set next cannot roll
    // over before the real hour follows.
    system_.setTime({0, moment.minute(), moment.second(), moment.hundredths()});
    system_.setDate({static_cast<int16_t>(moment.year()), moment.month(), moment.dayOfMonth()});
    system_.setTime({moment.hour(), moment.minute(), moment.second(), moment.hundredths()});
}
