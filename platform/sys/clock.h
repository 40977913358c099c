#pragma once
// The host's clock in local time. The program reads it only through the
// run-time state's clock, so tests can fix "now".
namespace rv::sys {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

LocalTime localNow();

}  // namespace rv::sys
