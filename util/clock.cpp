#include "util/clock.h"

Clock::Clock() : Clock(localSystemTime()) {}

Clock::Clock(SystemTimeService& systemTime) : system(systemTime) {}

TimeStamp Clock::now() {
    const SystemDate first = system.readDate();
    SystemTimeOfDay time = system.readTime();
    const SystemDate second = system.readDate();
    if (second.dayOfMonth != first.dayOfMonth) {
        time = system.readTime();
    }
    return TimeStamp(second.year, second.month, second.dayOfMonth, time.hour, time.minute,
                     time.second, time.hundredths);
}

void Clock::set(const TimeStamp& moment) {
    system.setTime({0, moment.minute(), moment.second(), moment.hundredths()});
    system.setDate({static_cast<int16_t>(moment.year()), moment.month(), moment.dayOfMonth()});
    system.setTime({moment.hour(), moment.minute(), moment.second(), moment.hundredths()});
}
