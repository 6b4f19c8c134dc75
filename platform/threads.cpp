// Work shared among threads for one call: a team made for that call alone,
// so that each system starts and ends its threads in one place.
#include "platform/threads.h"

void RunOnThreads(unsigned threads, void (*work)(void* context), void* context) {
    ThreadTeam team(threads);
    team.Run(work, context);
}

void ThreadTeam::Run(void (*work)(void* context), void* context) {
    Start(work, context);
    Wait();
}
