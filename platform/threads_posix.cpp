// Threads natively: std::thread.
#include "platform/threads.h"

#include <thread>
#include <vector>

unsigned ProcessorThreads() {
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
