// Where a thread team's helpers start, the same on every system: the
// processors are numbered 0 to limit - 1, and allowed(cpu) tells whether
// the process may use one (count of them may).
#pragma once

// The processor that helper number helper (1 on) of a team made on
// processor from starts on: the helper-th of the allowed processors counted
// from from, which comes again after the last of them, so that the helpers
// spread over all of them and the maker's. -1 where that is from itself, or
// where from is not one of them or there are fewer than two.
template <class Allowed>
int HelperProcessor(int from, unsigned helper, int count, int limit, Allowed allowed) {
    if (from < 0 || from >= limit || count < 2 || !allowed(from)) return -1;
    const int place = static_cast<int>(helper % static_cast<unsigned>(count));
    if (place == 0) return -1;
    for (int step = 1, passed = 0; step < limit; ++step) {
        const int cpu = (from + step) % limit;
        if (allowed(cpu) && ++passed == place) return cpu;
    }
    return -1;
}
