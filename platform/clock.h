// The clock services of the platform: the system's calendar time and its
// local broken-down form. The one call that differs between the systems,
// the local calendar of a time, is chosen once in the build
// (clock_posix.cpp natively, clock_win32.cpp for Windows).
#pragma once

#include <cstdint>
#include <ctime>

// A local calendar time: nine signed 32-bit fields, stored in this order
// (LastScan.dat keeps it as 36 bytes).
struct BrokenDownTime {
    int32_t seconds;    // 0-59
    int32_t minutes;    // 0-59
    int32_t hours;      // 0-23
    int32_t monthDay;   // 1-31
    int32_t month;      // 0-11, 0 = January
    int32_t year;       // year minus 1900
    int32_t weekDay;    // 0-6, 0 = Sunday
    int32_t yearDay;    // 0-365, 0 = 1 January
    int32_t daylight;   // 1 when daylight-saving time was in force
};
static_assert(sizeof(BrokenDownTime) == 36, "scanTime is 36 bytes on disk");

// The system clock's calendar time.
time_t SystemTime();

// The local broken-down form of a calendar time; all fields 0 when the
// system cannot give one.
BrokenDownTime LocalTime(time_t t);

// The system's local calendar of t into local; false when it has none. The
// platform half of LocalTime.
bool SystemLocalCalendar(time_t t, std::tm& local);
