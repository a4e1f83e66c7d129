/*
 * Reads and sets the machine's real-time clock in local time. A reading goes from the clock
 * through the broken-down local time into the program's own fields, with full years and months
 * from 1. A change goes the other way: the current local time is broken down, the date or the time
 * of day in it is replaced, and setRealTime turns the result back into seconds. The wall clock
 * alone keeps state between calls, the last second it broke down.
 */
#include "platform/time/system_time.h"

#include <ctime>

namespace {

struct timespec currentRealTime() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

struct tm localBreakdown(time_t seconds) {
    struct tm local {};
    localtime_r(&seconds, &local);
    return local;
}

// Refuses a date or time that mktime would have to move (30 February, a time skipped by a
// daylight-saving change), as the PC's clock refuses it.
bool setRealTime(struct tm& local, long nanoseconds) {
    // mktime rewrites its argument in place, so the request is kept for comparison: 30 February
    // 2023 comes back as 2 March, the month differs and the date is refused.
    const struct tm wanted = local;
    // Lets mktime find out whether daylight saving holds on the new date. The flag of today's
    // breakdown could be wrong there and move the hour, which the comparison would refuse.
    local.tm_isdst = -1;
    const time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1) || local.tm_year != wanted.tm_year ||
        local.tm_mon != wanted.tm_mon || local.tm_mday != wanted.tm_mday ||
        local.tm_hour != wanted.tm_hour || local.tm_min != wanted.tm_min ||
        local.tm_sec != wanted.tm_sec) {
        return false;
    }
    const struct timespec target { seconds, nanoseconds };
    // The system refuses this to a process without the privilege to set the clock; the caller then
    // gets false.
    return clock_settime(CLOCK_REALTIME, &target) == 0;
}

class LocalSystemTime final : public SystemTimeService {
public:
    SystemDate readDate() override {
        const struct tm local = localBreakdown(currentRealTime().tv_sec);
        return {static_cast<int16_t>(local.tm_year + 1900), static_cast<int16_t>(local.tm_mon + 1),
                static_cast<int16_t>(local.tm_mday)};
    }

    SystemTimeOfDay readTime() override {
        // One reading serves both the seconds and the hundredths, so they belong to the same
        // moment.
        const struct timespec now = currentRealTime();
        const struct tm local = localBreakdown(now.tv_sec);
        return {static_cast<int16_t>(local.tm_hour), static_cast<int16_t>(local.tm_min),
                static_cast<int16_t>(local.tm_sec), static_cast<int16_t>(now.tv_nsec / 10000000)};
    }

    // The date changes and the time of day stays.
    bool setDate(const SystemDate& date) override {
        const struct timespec now = currentRealTime();
        struct tm local = localBreakdown(now.tv_sec);
        // Only a rough range check: 31 April passes here, and setRealTime refuses it because
        // mktime moves it to 1 May.
        if (date.month < 1 || date.month > 12 || date.dayOfMonth < 1 || date.dayOfMonth > 31) {
            return false;
        }
        local.tm_year = date.year - 1900;
        local.tm_mon = date.month - 1;
        local.tm_mday = date.dayOfMonth;
        return setRealTime(local, now.tv_nsec);
    }

    // The time of day changes and the date stays.
    bool setTime(const SystemTimeOfDay& time) override {
        if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 ||
            time.second < 0 || time.second > 59 || time.hundredths < 0 || time.hundredths > 99) {
            return false;
        }
        struct tm local = localBreakdown(currentRealTime().tv_sec);
        local.tm_hour = time.hour;
        local.tm_min = time.minute;
        local.tm_sec = time.second;
        return setRealTime(local, static_cast<long>(time.hundredths) * 10000000L);
    }
};

// The broken-down local time is computed once a second at most: a busy line reads the clock for
// every batch.
class LocalWallClock final : public WallClock {
public:
    WallTime now() override {
        const struct timespec now = currentRealTime();
        // Compares for inequality, so a clock set back is broken down afresh too.
        if (now.tv_sec != brokenDownSecond_) {
            const struct tm local = localBreakdown(now.tv_sec);
            brokenDown_ = {static_cast<int16_t>(local.tm_year + 1900),
                           static_cast<int16_t>(local.tm_mon + 1),
                           static_cast<int16_t>(local.tm_mday),
                           static_cast<int16_t>(local.tm_hour),
                           static_cast<int16_t>(local.tm_min),
                           static_cast<int16_t>(local.tm_sec),
                           0};
            brokenDownSecond_ = now.tv_sec;
        }
        // The milliseconds go into a copy; 999,999,999 nanoseconds give 999.
        WallTime moment = brokenDown_;
        moment.millisecond = static_cast<int16_t>(now.tv_nsec / 1000000);
        return moment;
    }

private:
    time_t brokenDownSecond_ = -1;
    WallTime brokenDown_;
};

} // namespace

WallClock& localWallClock() {
    static LocalWallClock clock;
    return clock;
}

SystemTimeService& localSystemTime() {
    static LocalSystemTime service;
    return service;
}
