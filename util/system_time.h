#pragma once

#include <cstdint>

// The machine's local date and time as the PC's clock holds them: no time zone and no
// daylight-saving rule is applied to them anywhere in the program after this point.

struct SystemDate {
    int16_t year = 0;
    int16_t month = 1; // 1 to 12
    int16_t dayOfMonth = 1;
};

struct SystemTimeOfDay {
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;
    int16_t hundredths = 0;
};

// Reads and sets the local date and time. The machine's own is platform's localSystemTime(),
// which the program entry hands to the Clock; tests give the clock their own.
class SystemTimeService {
public:
    virtual ~SystemTimeService() = default;
    virtual SystemDate readDate() = 0;
    virtual SystemTimeOfDay readTime() = 0;
    // 1 when the system took the new value, 0 when it refused it (no right to set the clock,
    // or a date or time it cannot represent).
    virtual bool setDate(const SystemDate& date) = 0;
    virtual bool setTime(const SystemTimeOfDay& time) = 0;
};
