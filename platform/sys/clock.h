#pragma once
// The host's clock in local time. The program reads it only through the
// run-time state's clock, so tests can fix "now".
namespace rv::sys {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

LocalTime localNow();

// The local time of a moment given in seconds since 1970 (UTC), as file
// times are.
LocalTime localTimeOf(long long secondsSinceEpoch);

// Minutes east of UTC of this machine's time zone at the local time `t`
// (-180 in Brasilia), for the date lines of mail headers.
int utcOffsetMinutes(const LocalTime& t);

}  // namespace rv::sys
