// Threads on Windows, for Quendal.exe: CreateThread with a small stack, as
// the address space is wanted for the in-box.
#include <windows.h>

#include <atomic>

#include "platform/threads.h"
#include "platform/thread_places.h"

namespace {

constexpr unsigned MOST_THREADS = 16;

}  // namespace

void GiveWayToOtherThreads() { SwitchToThread(); }

unsigned ProcessorThreads() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

// The team's threads wait on the lock and its wake condition for the next
// call's number to change, make the call, and the last of them to return
// wakes the caller. Slim reader/writer locks and condition variables are
// there from Windows Vista on (and in Wine).
struct ThreadTeam::Shared {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;  // a new call, or the end of the team
    CONDITION_VARIABLE done = CONDITION_VARIABLE_INIT;  // the helpers of a call have all returned
    void (*work)(void*) = nullptr;
    void* context = nullptr;
    std::atomic<unsigned> call{0};     // the number of the latest call
    std::atomic<unsigned> running{0};  // helpers still in the latest call
    bool ending = false;
    HANDLE helpers[MOST_THREADS] = {};
    DWORD started = 0;
    DWORD_PTR allowed = 0;  // the processors the process may use, given back to each helper as it starts

    // Waits a little for ready() before the caller sleeps: a thread woken
    // from sleep starts again only after a while, and the team's calls
    // follow one another closely.
    template <class Ready>
    static void SpinUntil(Ready ready) {
        LARGE_INTEGER now, frequency;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&now);
        const LONGLONG until = now.QuadPart + frequency.QuadPart / (1000000 / SPIN_US);
        while (!ready()) {
            QueryPerformanceCounter(&now);
            if (now.QuadPart >= until) return;
            SwitchToThread();
        }
    }
    static constexpr int SPIN_US = 200;

    void Serve() {
        unsigned served = 0;
        AcquireSRWLockExclusive(&lock);
        for (;;) {
            if (call == served) {
                ReleaseSRWLockExclusive(&lock);
                SpinUntil([&] { return call != served; });
                AcquireSRWLockExclusive(&lock);
            }
            while (!ending && call == served) SleepConditionVariableSRW(&wake, &lock, INFINITE, 0);
            if (ending) break;
            served = call;
            void (*const w)(void*) = work;
            void* const c = context;
            ReleaseSRWLockExclusive(&lock);
            w(c);
            AcquireSRWLockExclusive(&lock);
            if (--running == 0) WakeConditionVariable(&done);
        }
        ReleaseSRWLockExclusive(&lock);
    }

    static DWORD WINAPI ServeThread(void* argument) {
        Shared* shared = static_cast<Shared*>(argument);
        if (shared->allowed != 0) SetThreadAffinityMask(GetCurrentThread(), shared->allowed);
        shared->Serve();
        return 0;
    }
};

ThreadTeam::ThreadTeam(unsigned threads)
    : threads_(threads == 0 ? 1 : threads > MOST_THREADS ? MOST_THREADS : threads) {
    if (threads_ == 1) return;
    shared_ = new Shared;
    // Each helper starts on its processor (HelperProcessor) and is then
    // allowed all of them again: a new thread starts on its maker's
    // processor, and Linux under Wine was seen to leave it there for tens of
    // milliseconds while other processors stood idle.
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &shared_->allowed, &system)) shared_->allowed = 0;
    const int from = static_cast<int>(GetCurrentProcessorNumber());
    int count = 0;
    for (DWORD_PTR bits = shared_->allowed; bits != 0; bits &= bits - 1) ++count;
    const DWORD_PTR allowed = shared_->allowed;
    for (unsigned t = 1; t < threads_; ++t) {
        // A small stack: the address space is the in-box's.
        HANDLE helper = CreateThread(nullptr, 64 * 1024, Shared::ServeThread, shared_,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION | CREATE_SUSPENDED, nullptr);
        if (helper == nullptr) break;  // no more threads: the ones there (and the caller) do the rest
        const int target = HelperProcessor(from, t, count, static_cast<int>(sizeof(DWORD_PTR) * 8),
                                           [allowed](int cpu) { return (allowed >> cpu & 1) != 0; });
        if (target >= 0) SetThreadAffinityMask(helper, static_cast<DWORD_PTR>(1) << target);
        ResumeThread(helper);
        shared_->helpers[shared_->started++] = helper;
    }
}

ThreadTeam::~ThreadTeam() {
    if (shared_ == nullptr) return;
    AcquireSRWLockExclusive(&shared_->lock);
    // A call started and not waited for is ended by its threads first.
    while (shared_->running > 0) SleepConditionVariableSRW(&shared_->done, &shared_->lock, INFINITE, 0);
    shared_->ending = true;
    ReleaseSRWLockExclusive(&shared_->lock);
    WakeAllConditionVariable(&shared_->wake);
    if (shared_->started > 0) WaitForMultipleObjects(shared_->started, shared_->helpers, TRUE, INFINITE);
    for (DWORD t = 0; t < shared_->started; ++t) CloseHandle(shared_->helpers[t]);
    delete shared_;
}

void ThreadTeam::Start(void (*work)(void* context), void* context) {
    work_ = work;
    context_ = context;
    if (shared_ == nullptr || shared_->started == 0) return;
    AcquireSRWLockExclusive(&shared_->lock);
    shared_->work = work;
    shared_->context = context;
    shared_->running = static_cast<unsigned>(shared_->started);
    ++shared_->call;
    ReleaseSRWLockExclusive(&shared_->lock);
    WakeAllConditionVariable(&shared_->wake);
}

void ThreadTeam::Wait() {
    if (work_ == nullptr) return;
    void (*const work)(void*) = work_;
    work_ = nullptr;
    work(context_);
    if (shared_ == nullptr || shared_->started == 0) return;
    Shared::SpinUntil([&] { return shared_->running == 0; });
    AcquireSRWLockExclusive(&shared_->lock);
    while (shared_->running > 0) SleepConditionVariableSRW(&shared_->done, &shared_->lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&shared_->lock);
}
