// Work shared among a few threads of this process, for the passes over the
// whole in-box that the scan makes before its message loop.
#pragma once

// How many threads run at once to good effect here (the processors this
// process may use; at least 1).
unsigned ProcessorThreads();

// Lets another thread that is ready to run have this thread's processor for
// a moment: for a wait that only watches a value another thread will soon
// change.
void GiveWayToOtherThreads();

// Runs work(context) on up to threads threads at once, this one among them,
// and returns when every one has returned. The calls share their work
// themselves (a counter of parts taken, say). When no other thread can be
// started, this thread alone makes the one call.
void RunOnThreads(unsigned threads, void (*work)(void* context), void* context);

// A few threads kept for a run of calls: Run(work, context) does what
// RunOnThreads(threads, work, context) does, on the same threads each time,
// so that a loop that shares out many small batches of work does not start
// and end threads for each. Run is called from the thread that made the
// team, one call at a time. The team's end wakes its threads and waits
// for them to end. Where fewer threads can be started than asked for, the
// ones there and the caller share each call.
class ThreadTeam {
public:
    explicit ThreadTeam(unsigned threads);
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;
    ~ThreadTeam();

    void Run(void (*work)(void* context), void* context);

    // Run in two halves, so that the caller can do other work while the
    // team's threads make the call: Start(work, context) sets them going and
    // returns at once; Wait() makes the caller's own call, and returns when
    // every thread has returned. Each Start is followed by a Wait before the
    // next Start; context lives until that Wait (or the team's end, which
    // waits for the threads' calls but makes none of its own).
    void Start(void (*work)(void* context), void* context);
    void Wait();

private:
    struct Shared;
    unsigned threads_;
    Shared* shared_ = nullptr;
    void (*work_)(void* context) = nullptr;  // the call started and not yet waited for
    void* context_ = nullptr;
};
