// Threads natively: std::thread.
#include "platform/threads.h"

#include <sched.h>

#include <thread>
#include <vector>

// The processors this process may run on (fewer than the machine's under
// taskset or a container's limit), else the machine's.
unsigned ProcessorThreads() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    const unsigned threads = std::thread::hardware_concurrency();
    return threads > 0 ? threads : 1;
}

void RunOnThreads(unsigned threads, void (*work)(void* context), void* context) {
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work, context);
        } catch (...) {
            break;  // no more threads: the ones there (and this one) do the rest
        }
    }
    work(context);
    for (std::thread& helper : helpers) helper.join();
}
