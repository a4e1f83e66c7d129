/*
 * Folds the fields into one count of milliseconds since 1970, adds the signed shift there, and
 * splits the sum back into fields, so carries across months and leap years need no code of their
 * own.
 */
#include "util/wall_time.h"

#include <chrono>

WallTime WallTime::shiftedBy(int64_t milliseconds) const {
    using namespace std::chrono;
    // Members and the parameter hide the chrono types of the same name, hence the full
    // qualification.
    const sys_days date = year_month_day{std::chrono::year{this->year},
                                         std::chrono::month{static_cast<unsigned>(this->month)},
                                         std::chrono::day{static_cast<unsigned>(dayOfMonth)}};
    const std::chrono::milliseconds moment = date.time_since_epoch() + hours{hour} +
                                             minutes{minute} + seconds{second} +
                                             std::chrono::milliseconds{millisecond + milliseconds};
    // Rounding down keeps the time of day non-negative before 1970: a moment of -1 ms gives day -1
    // and 23:59:59.999.
    const days day = floor<days>(moment);
    const year_month_day shifted{sys_days{day}};
    const hh_mm_ss<std::chrono::milliseconds> clock{moment - day};
    WallTime result;
    result.year = static_cast<int16_t>(static_cast<int>(shifted.year()));
    result.month = static_cast<int16_t>(static_cast<unsigned>(shifted.month()));
    result.dayOfMonth = static_cast<int16_t>(static_cast<unsigned>(shifted.day()));
    result.hour = static_cast<int16_t>(clock.hours().count());
    result.minute = static_cast<int16_t>(clock.minutes().count());
    result.second = static_cast<int16_t>(clock.seconds().count());
    result.millisecond = static_cast<int16_t>(clock.subseconds().count());
    return result;
}
