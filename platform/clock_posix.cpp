// The local calendar on POSIX systems: localtime_r, which any thread may call.
#include "platform/clock.h"

bool SystemLocalCalendar(time_t t, std::tm& local) { return localtime_r(&t, &local) != nullptr; }
