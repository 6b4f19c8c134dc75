// Threads on Windows, for Quendal.exe: CreateThread with a small stack, as
// the address space is wanted for the in-box.
#include <windows.h>

#include "platform/threads.h"

namespace {

constexpr unsigned MOST_THREADS = 16;

struct Call {
    void (*work)(void*);
    void* context;
};

DWORD WINAPI RunCall(void* argument) {
    const Call& call = *static_cast<const Call*>(argument);
    call.work(call.context);
    return 0;
}

}  // namespace

unsigned ProcessorThreads() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

void RunOnThreads(unsigned threads, void (*work)(void* context), void* context) {
    if (threads > MOST_THREADS) threads = MOST_THREADS;
    Call call{work, context};
    HANDLE helpers[MOST_THREADS];
    DWORD started = 0;
    for (unsigned t = 1; t < threads; ++t) {
        HANDLE helper = CreateThread(nullptr, 64 * 1024, RunCall, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (helper == nullptr) break;
        helpers[started++] = helper;
    }
    work(context);
    if (started > 0) WaitForMultipleObjects(started, helpers, TRUE, INFINITE);
    for (DWORD t = 0; t < started; ++t) CloseHandle(helpers[t]);
}

// Quendal.exe keeps its message loop on the window's thread, the one user of
// a team: here a team starts its threads for each call.
struct ThreadTeam::Shared {};

ThreadTeam::ThreadTeam(unsigned threads) : threads_(threads > 0 ? threads : 1) {}

ThreadTeam::~ThreadTeam() = default;

void ThreadTeam::Run(void (*work)(void* context), void* context) { RunOnThreads(threads_, work, context); }
