// Work shared among a few threads of this process, for the passes over the
// whole in-box that the scan makes before its message loop.
#pragma once

// How many threads run at once to good effect here (the processors this
// process may use; at least 1).
unsigned ProcessorThreads();

// Runs work(context) on up to threads threads at once, this one among them,
// and returns when every one has returned. The calls share their work
// themselves (a counter of parts taken, say). When no other thread can be
// started, this thread alone makes the one call.
void RunOnThreads(unsigned threads, void (*work)(void* context), void* context);
