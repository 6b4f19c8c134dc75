// Where a team's threads start (platform/threads_posix.cpp): on other
// processors than the caller's, but none is left bound to one.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/threads.h"

namespace {

// Each of a team's threads may run on every processor the process may use,
// with all of them or with two (as under taskset -c 0-1), and a team larger
// than them still works.
struct Masks {
    std::mutex lock;
    std::vector<cpu_set_t> seen;
};

void RecordMask(void* context) {
    Masks& masks = *static_cast<Masks*>(context);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    pthread_getaffinity_np(pthread_self(), sizeof mask, &mask);
    std::lock_guard<std::mutex> held(masks.lock);
    masks.seen.push_back(mask);
}

TEST(ThreadTeam, LeavesNoThreadBoundToOneProcessor) {
    cpu_set_t whole;
    ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
    cpu_set_t two;  // the first two processors of the process, as taskset -c 0-1 gives
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &whole)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    for (const cpu_set_t* allowed : {&whole, &two}) {
        ASSERT_EQ(sched_setaffinity(0, sizeof *allowed, allowed), 0);
        for (unsigned threads : {2u, 3u, 2u * static_cast<unsigned>(CPU_COUNT(allowed)) + 1u}) {
            SCOPED_TRACE(std::to_string(CPU_COUNT(allowed)) + " processors, " + std::to_string(threads) + " threads");
            Masks masks;
            {
                ThreadTeam team(threads);
                team.Run(RecordMask, &masks);
            }
            ASSERT_EQ(masks.seen.size(), threads);
            for (const cpu_set_t& mask : masks.seen) EXPECT_TRUE(CPU_EQUAL(&mask, allowed));
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof whole, &whole), 0);
}

}  // namespace
