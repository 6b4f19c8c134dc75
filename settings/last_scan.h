// The last-scan registry: LastScan.dat in the start directory keeps, for every
// in-box that gave games, the local time at which its last such scan ended.
#pragma once

#include <cstdint>

// A local calendar time: nine signed 32-bit fields, stored in this order.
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

constexpr int LAST_SCAN_RECORD_SIZE = 292;  // 36 time bytes and a 256-byte path
constexpr int LAST_SCAN_PATH_SIZE = 256;

struct QuendalState;
class ShellServices;

// 1 when LastScan.dat holds a record for state.prefs.inBoxPath (letter case
// ignored); state.lastScanTime then holds its time. 0 otherwise. Its year
// field is cleared at every call.
int LoadLastScan(QuendalState& state);

// Stores the clock's current local time as the last scan time of
// state.prefs.inBoxPath, updating its record or appending a new one (the
// record is written before the count). Its only failure report is a message.
void SaveLastScan(QuendalState& state, ShellServices& shell);
