// Where a team's threads start on Windows (platform/threads_win32.cpp): on
// other processors than the caller's, but none is left bound to one. A
// thread reads its own affinity as what SetThreadAffinityMask gives back
// when it sets the same mask again.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/threads.h"

namespace {

struct Masks {
    DWORD_PTR allowed = 0;
    std::atomic<unsigned> calls{0};
    std::atomic<unsigned> bound{0};  // threads whose mask was not the process's
};

void CheckMask(void* context) {
    Masks& masks = *static_cast<Masks*>(context);
    const DWORD_PTR before = SetThreadAffinityMask(GetCurrentThread(), masks.allowed);
    if (before != masks.allowed) masks.bound.fetch_add(1);
    masks.calls.fetch_add(1);
}

TEST(ThreadTeam, LeavesNoThreadBoundToOneProcessor) {
    DWORD_PTR allowed = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system));
    for (unsigned threads : {2u, 3u, 9u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Masks masks;
        masks.allowed = allowed;
        {
            ThreadTeam team(threads);
            team.Run(CheckMask, &masks);
        }
        EXPECT_EQ(masks.calls.load(), threads);
        EXPECT_EQ(masks.bound.load(), 0u);
    }
}

}  // namespace
