/*
 * Converts between seconds since 1970, local calendar fields and the zone offset, using the C
 * library's time zone rules.
 */
#include "platform/sys/clock.h"

#include <ctime>

namespace rv::sys {

LocalTime localNow() { return localTimeOf(std::time(nullptr)); }

LocalTime localTimeOf(long long secondsSinceEpoch) {
    const std::time_t t = std::time_t(secondsSinceEpoch);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return LocalTime{};
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int utcOffsetMinutes(const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // -1 lets mktime decide whether daylight saving applies at that date, so the offset follows
    // the season.
    tm.tm_isdst = -1;
    const std::time_t at = std::mktime(&tm);
    std::tm local{};
    // A time that cannot be converted gives offset 0.
    if (at == std::time_t(-1) || !::localtime_r(&at, &local)) return 0;
    return int(local.tm_gmtoff / 60);
}

}  // namespace rv::sys
