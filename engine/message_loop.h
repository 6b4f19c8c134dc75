// The message loop of a scan: from one Subject header to the next, each
// matching message cut, read, filtered, and written and counted while it is
// still a game.
//
// It runs on the scan's thread alone, or (state.loopThreads) split into
// parts at the in-box kind's separators: threads read the parts ahead
// without writing anything, and the scan's thread takes their results in
// in-box order, checking each against where its own loop has come to and
// doing the loop itself wherever a part's result may differ from its own,
// so that every byte written and every call to the shell are those of the
// loop on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/landmarks.h"
#include "engine/scan.h"
#include "engine/shell_services.h"
#include "engine/state.h"

// The game mails whose received date the date filter read, and found.
struct DateReading {
    int32_t sought = 0;
    int32_t read = 0;
};

// The threads of the scan's loop: state.loopThreads, or when the scan is to
// choose, all the processors where there are at least two (one reads parts
// ahead while the scan's thread takes them), and none (the loop on the
// scan's thread) on one processor and in the plain reference build.
unsigned LoopThreads(const QuendalState& state);

// The loop from run.cursor to the in-box's end. A write that failed ends it:
// the disk is full, and the games of this scan are taken back after it.
void ScanMessages(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                  DateReading& dates, ShellServices& shell);

// Where the loop is split for parts of about partBytes bytes: the text's
// start, then the end of the first separator at or after each further
// partBytes (each start after the one before), then the text's end.
std::vector<char*> LoopPartStarts(const ScanRun& run, size_t partBytes);

// The parts read ahead in one batch: 32, or one for each thread where there
// are more. At the end of every batch's reading the threads wait for the
// last of them to finish its part, one processor idle or spinning meanwhile,
// so fewer and larger batches waste less: with 32 parts instead of 8, a 1 GB
// scan on 2 processors spent a third of the time spinning that it spent
// before. The records of a batch's parts are held until the loop has taken
// them, about 50 KiB a part, and two batches are held at once: about 3 MiB.
size_t LoopBatchParts(unsigned threads);

// The parts of a batch where two threads take turns, each taking its own
// batches over (the loop on two processors, with a front end that takes
// calls from any thread): 4, about 1 MiB, so that most of a batch is still
// in the cache of the processor that read it when it is taken over.
size_t TurnBatchParts();
