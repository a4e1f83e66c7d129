#pragma once

#include "util/system_time.h"
#include "util/time_stamp.h"

// Where the current date and time come from (util/monotonic_clock.h says which waits use it).
// Code that waits by it compares now() with a deadline on each pass of the main loop; tests give
// it a time source of their own.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // The base gives the stamp (0, 0).
    virtual TimeStamp now() { return TimeStamp(); }
    // The base does nothing.
    virtual void set(const TimeStamp&) {}
};

// The local date and time of a system time service: the program entry gives it the machine's
// (localSystemTime()), tests their own.
class Clock : public TimeSource {
public:
    explicit Clock(SystemTimeService& system);
    ~Clock() override = default;

    // Date, time, date again; when the day changed between the two date reads the time is read
    // again, so a reading across midnight carries the new date with a time after midnight.
    TimeStamp now() override;
    // Time to hour 0 with the stamp's minutes, seconds and hundredths, then the date, then the
    // full time. Refusals by the system are ignored.
    void set(const TimeStamp& moment) override;

private:
    SystemTimeService& system_;
};
