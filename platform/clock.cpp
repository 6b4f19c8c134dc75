// The clock services: the calendar time and its local broken-down form.
#include "platform/clock.h"

time_t SystemTime() { return std::time(nullptr); }

BrokenDownTime LocalTime(time_t t) {
    std::tm local{};
    if (!SystemLocalCalendar(t, local)) local = std::tm{};
    BrokenDownTime out;
    out.seconds = local.tm_sec;
    out.minutes = local.tm_min;
    out.hours = local.tm_hour;
    out.monthDay = local.tm_mday;
    out.month = local.tm_mon;
    out.year = local.tm_year;
    out.weekDay = local.tm_wday;
    out.yearDay = local.tm_yday;
    out.daylight = local.tm_isdst > 0 ? 1 : 0;
    return out;
}
