// A team of threads kept for a run of calls: every call is made on each of
// its threads and the caller, and Run returns only when all of them have.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread_places.h"
#include "platform/threads.h"

namespace {

// Work shared as the message loop shares its parts: a counter of items
// taken, each item marked by the call that took it.
struct Items {
    std::vector<int> marks;
    std::atomic<size_t> next{0};
    std::atomic<unsigned> callers{0};
    int call = 0;
};

void TakeItems(void* context) {
    Items& items = *static_cast<Items*>(context);
    items.callers.fetch_add(1);
    for (size_t i; (i = items.next.fetch_add(1)) < items.marks.size();) items.marks[i] = items.call;
}

// Each call, made whole (Run) or in two halves (Start, then Wait), is
// whole when it returns: every item taken by it, on every thread of the
// team, the caller among them.
TEST(ThreadTeam, EachRunIsWholeBeforeItReturns) {
    for (bool halves : {false, true}) {
        for (unsigned threads : {0u, 1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(std::string(halves ? "Start and Wait, " : "Run, ") + std::to_string(threads));
            ThreadTeam team(threads);
            Items items;
            items.marks.assign(1000, 0);
            for (int call = 1; call <= 200; ++call) {
                items.call = call;
                items.next = 0;
                items.callers = 0;
                if (halves) {
                    team.Start(TakeItems, &items);
                    team.Wait();
                } else {
                    team.Run(TakeItems, &items);
                }
                for (int mark : items.marks) ASSERT_EQ(mark, call);
                ASSERT_EQ(items.callers.load(), threads > 1 ? threads : 1u);
            }
            team.Wait();  // nothing started: returns at once
        }
    }
}

// As TakeItems, but the team's own threads take their time over the first
// item they take, and the caller begins only once one of them has: the
// call lasts longer than the caller waits for it without sleeping.
std::thread::id CALLER;
std::atomic<bool> HELPER_TOOK{false};

void TakeItemsSlowly(void* context) {
    Items& items = *static_cast<Items*>(context);
    items.callers.fetch_add(1);
    const bool caller = std::this_thread::get_id() == CALLER;
    if (caller) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!HELPER_TOOK && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    bool first = !caller;
    for (size_t i; (i = items.next.fetch_add(1)) < items.marks.size();) {
        if (first) {
            HELPER_TOOK = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        first = false;
        items.marks[i] = items.call;
    }
}

// Calls that come after a pause, when the team's threads have gone to
// sleep, and calls that take long, for which the caller sleeps: each is
// whole when Wait returns, on every thread.
// Where each helper starts: the helper-th allowed processor after the
// maker's, the maker's own one coming after the last (and then no move).
TEST(ThreadTeam, HelpersStartOnTheAllowedProcessorsInTurn) {
    struct Case {
        const char* name;
        unsigned allowed;  // a bit for each of processors 0 to 7
        int from;
        std::vector<int> expected;  // for helpers 1, 2, ...
    };
    const Case cases[] = {
        {"two, made on the first", 0x3, 0, {1, -1, 1, -1}},
        {"two, made on the second", 0x3, 1, {0, -1, 0}},
        {"four with gaps, counted on past the last", 0x6A, 3, {5, 6, 1, -1, 5}},
        {"one alone", 0x4, 2, {-1, -1}},
        {"made on one it may not use", 0x3, 4, {-1, -1}},
        {"processor unknown", 0x3, -1, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int count = 0;
        for (unsigned bits = c.allowed; bits != 0; bits &= bits - 1) ++count;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const unsigned helper = static_cast<unsigned>(i + 1);
            EXPECT_EQ(HelperProcessor(c.from, helper, count, 8, [&](int cpu) { return (c.allowed >> cpu & 1) != 0; }),
                      c.expected[i])
                << "helper " << helper;
        }
    }
}

TEST(ThreadTeam, CallsAfterAPauseAndLongCallsAreWhole) {
    for (unsigned threads : {2u, 3u}) {
        SCOPED_TRACE(threads);
        CALLER = std::this_thread::get_id();
        ThreadTeam team(threads);
        Items items;
        items.marks.assign(64, 0);
        for (int call = 1; call <= 12; ++call) {
            if (call % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
            items.call = call;
            items.next = 0;
            items.callers = 0;
            HELPER_TOOK = false;
            team.Start(call % 3 == 0 ? TakeItemsSlowly : TakeItems, &items);
            team.Wait();
            for (int mark : items.marks) ASSERT_EQ(mark, call);
            ASSERT_EQ(items.callers.load(), threads);
        }
    }
}

// Each thread counts, in a count of its own, the calls it has made; a call
// keeps the fewest that any of its threads has made so far.
void CountCalls(void* context) {
    thread_local int made = 0;
    ++made;
    std::atomic<int>& fewest = *static_cast<std::atomic<int>*>(context);
    int seen = fewest.load();
    while (made < seen && !fewest.compare_exchange_weak(seen, made)) {
    }
}

TEST(ThreadTeam, KeepsItsThreadsFromCallToCall) {
    for (unsigned threads : {2u, 4u}) {
        SCOPED_TRACE(threads);
        ThreadTeam team(threads);
        std::atomic<int> fewest{INT_MAX};
        for (int call = 1; call <= 100; ++call) {
            fewest = INT_MAX;
            team.Run(CountCalls, &fewest);
        }
        // In the last call every thread had made all 100 calls: a thread
        // started for a call would have made one.
        EXPECT_GE(fewest.load(), 100);
    }
}

// A team that ends with a call started and not waited for lets its threads
// finish that call before they end; the caller makes no share of it.
TEST(ThreadTeam, EndsAfterTheCallItStarted) {
    Items items;
    items.marks.assign(100000, 0);
    items.call = 7;
    {
        ThreadTeam team(3);
        team.Start(TakeItems, &items);
    }
    EXPECT_EQ(items.callers.load(), 2u);
    for (int mark : items.marks) ASSERT_EQ(mark, 7);
}

void Nothing(void*) {}

TEST(ThreadTeam, EndsWithItsCallsOrWithoutAny) {
    { ThreadTeam unused(4); }
    ThreadTeam team(4);
    for (int i = 0; i < 1000; ++i) team.Run(Nothing, nullptr);
    SUCCEED();  // the team's end joins its threads: a hang here is the fault
}

}  // namespace
