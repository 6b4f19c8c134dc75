// Threads natively: std::thread.
#include "platform/threads.h"
#include "platform/thread_places.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

void GiveWayToOtherThreads() { std::this_thread::yield(); }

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

namespace {

// Starts the calling thread, helper number helper of a team made on
// processor from, on its processor (HelperProcessor): it is moved there at
// once and then allowed all of them again. A new thread starts on its
// maker's processor, and on a virtual machine the system was seen to leave
// it there, sharing that processor with its maker, for up to 70 ms while
// another one stood idle (a scan of a 1 GB in-box on 2 processors read it
// on one for that long). Where any step fails the thread stays where the
// system put it.
void StartAwayFrom(int from, unsigned helper, const cpu_set_t& allowed) {
    const int target = HelperProcessor(from, helper, CPU_COUNT(&allowed), CPU_SETSIZE,
                                       [&](int cpu) { return CPU_ISSET(cpu, &allowed) != 0; });
    if (target < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(target, &one);
    if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0) return;
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
}

}  // namespace

// The team's threads wait for the next call's number to change, make the
// call, and the last to finish wakes the caller.
struct ThreadTeam::Shared {
    std::mutex lock;
    std::condition_variable wake;  // a new call, or the end of the team
    std::condition_variable done;  // the helpers of a call have all returned
    void (*work)(void*) = nullptr;
    void* context = nullptr;
    std::atomic<unsigned long long> call{0};  // the number of the latest call
    std::atomic<unsigned> running{0};         // helpers still in the latest call
    bool ending = false;
    std::vector<std::thread> helpers;

    // Waits a little for ready() before the caller sleeps: a thread woken
    // from sleep starts again only after a while (long on a virtual
    // machine), and the team's calls follow one another closely.
    template <class Ready>
    static void SpinUntil(Ready ready) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(SPIN_US);
        while (!ready()) {
            if (std::chrono::steady_clock::now() >= until) return;
            std::this_thread::yield();
        }
    }
    static constexpr int SPIN_US = 200;

    void Serve() {
        unsigned long long served = 0;
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            if (call == served) {
                held.unlock();
                SpinUntil([&] { return call != served; });
                held.lock();
            }
            wake.wait(held, [&] { return ending || call != served; });
            if (ending) return;
            served = call;
            void (*const w)(void*) = work;
            void* const c = context;
            held.unlock();
            w(c);
            held.lock();
            if (--running == 0) done.notify_one();
        }
    }
};

ThreadTeam::ThreadTeam(unsigned threads) : threads_(threads > 0 ? threads : 1) {
    if (threads_ == 1) return;
    shared_ = new Shared;
    const int from = sched_getcpu();
    cpu_set_t allowed;
    const bool known = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
    for (unsigned t = 1; t < threads_; ++t) {
        try {
            shared_->helpers.emplace_back([this, from, t, known, allowed] {
                if (known) StartAwayFrom(from, t, allowed);
                shared_->Serve();
            });
        } catch (...) {
            break;  // no more threads: the ones there (and the caller) do the rest
        }
    }
}

ThreadTeam::~ThreadTeam() {
    if (shared_ == nullptr) return;
    {
        // A call started and not waited for is ended by its threads first.
        std::unique_lock<std::mutex> held(shared_->lock);
        shared_->done.wait(held, [&] { return shared_->running == 0; });
        shared_->ending = true;
    }
    shared_->wake.notify_all();
    for (std::thread& helper : shared_->helpers) helper.join();
    delete shared_;
}

void ThreadTeam::Start(void (*work)(void* context), void* context) {
    work_ = work;
    context_ = context;
    if (shared_ == nullptr || shared_->helpers.empty()) return;
    {
        std::lock_guard<std::mutex> held(shared_->lock);
        shared_->work = work;
        shared_->context = context;
        shared_->running = static_cast<unsigned>(shared_->helpers.size());
        ++shared_->call;
    }
    shared_->wake.notify_all();
}

void ThreadTeam::Wait() {
    if (work_ == nullptr) return;
    void (*const work)(void*) = work_;
    work_ = nullptr;
    work(context_);
    if (shared_ == nullptr || shared_->helpers.empty()) return;
    Shared::SpinUntil([&] { return shared_->running == 0; });
    std::unique_lock<std::mutex> held(shared_->lock);
    shared_->done.wait(held, [&] { return shared_->running == 0; });
}
