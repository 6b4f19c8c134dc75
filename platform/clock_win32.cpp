// The local calendar on Windows: the C runtime's localtime, whose result
// lives in a buffer of the calling thread.
#include "platform/clock.h"

bool SystemLocalCalendar(time_t t, std::tm& local) {
    const std::tm* result = std::localtime(&t);
    if (result == nullptr) return false;
    local = *result;
    return true;
}
