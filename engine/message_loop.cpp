// The message loop: one turn at a time (LoopTurn), on the scan's thread
// alone or in parts read ahead on several.
#include "engine/message_loop.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "engine/game_reading.h"
#include "engine/text.h"
#include "platform/threads.h"

namespace {

// Copies the Subject line after "subject:" up to its line end, cut at the
// field's size and at the first NUL (end is the in-box text's end, where its
// NUL lies). Eight bytes at a time while all eight lie before end.
void CopySubjectLine(const char* from, const char* end, char (&line)[256]) {
    const size_t most = sizeof line - 1;
    const size_t room = from < end ? static_cast<size_t>(end - from) : 0;
    const size_t byWords = room < most ? room : most;  // the bytes that may be taken eight at a time
    size_t n = 0;
    while (n + 8 <= byWords) {
        const uint64_t v = Load8(from + n);
        const uint64_t stops = FirstZeroBytes(v) | FirstZeroBytes(v ^ Every('\r')) | FirstZeroBytes(v ^ Every('\n'));
        if (stops != 0) break;
        std::memcpy(line + n, from + n, 8);
        n += 8;
    }
    while (n < most && from[n] != '\0' && from[n] != '\r' && from[n] != '\n') {
        line[n] = from[n];
        ++n;
    }
    line[n] = '\0';
}

void ResetMessage(MessageScan& msg, char* bodyStart) {
    msg.whiteName[0] = '\0';
    msg.blackName[0] = '\0';
    msg.resultText[0] = '\0';
    msg.gameDate[0] = '\0';
    msg.whiteRate = -1;
    msg.blackRate = -1;
    msg.bodyStart = bodyStart;
    msg.lowestRead = bodyStart;
    msg.badHeader = 0;
    msg.accepted = 1;
}

void CountVerdict(const MessageScan& msg, ScanCounters& counters) {
    if (msg.badHeader) {
        counters.unrecognizedHeaders++;
    } else if (!msg.accepted) {
        counters.subjectOnly++;
    }
}

// ---- one turn ----
//
// A turn reads the in-box and tells effects what the loop makes of it:
//   Takes(cursor, afterSubject)  the "subject:" found; false: the turn is not
//                                taken (nothing else is told)
//   Scanned()                    one more message scanned
//   Cuts(messageEnd)             the message ends there; false: the turn is
//                                not taken after all
//   Dated(read)                  the date filter looked for the received date
//   Game(msg, reading)           a game to write and count
//   Verdict(msg)                 the matching message's verdict
//   Drawn(msg)                   the turn's end, where the counters are shown;
//                                false: the turn is not taken after all

// The steps of a message whose Subject matched, from its body's start to its
// verdict: cut it, read and compare its received date, read its game, filter
// it, and hand on the game it still is.
template <class Effects>
bool ReadMessage(const Preferences& prefs, const ScanRun& run, ScanLandmarks& landmarks, MessageScan& msg,
                 Effects& effects) {
    GameTextReading reading;
    char* messageEnd = MessageEnd(prefs, run, landmarks, msg.bodyStart);
    if (!effects.Cuts(messageEnd)) return false;
    CutMessageAt(run, msg, reading, messageEnd);
    if (!msg.badHeader && msg.accepted && prefs.dateFilter) {
        ReadReceivedDate(prefs, run, msg);
        effects.Dated(msg.badHeader == 0);
    }
    if (msg.badHeader || !msg.accepted) return true;
    if (prefs.dateFilter) CompareReceivedDate(prefs, run, msg);
    ReadPgnTags(prefs, msg, reading);
    if (msg.accepted && !msg.hasWhiteTag) ReadPlainHeader(msg);
    if (!msg.badHeader && msg.accepted) ApplyGameFilters(prefs, msg);
    if (!msg.badHeader && msg.accepted) effects.Game(msg, reading);
    return true;
}

enum TurnEnd {
    TURN_ON,        // cursor is where the next turn starts
    TURN_LAST,      // the loop ends: no "subject:" from cursor, or no empty line after one
    TURN_DECLINED,  // effects did not take the turn
};

// One turn of the loop from cursor: from one Subject header to the next.
template <class Effects>
TurnEnd LoopTurn(const Preferences& prefs, const ScanRun& run, ScanLandmarks& landmarks, char*& cursor,
                 MessageScan& msg, Effects& effects) {
    char* afterSubject = landmarks.subject.Find(cursor);
    if (afterSubject == nullptr) return TURN_LAST;
    if (!effects.Takes(cursor, afterSubject)) return TURN_DECLINED;
    effects.Scanned();
    CopySubjectLine(afterSubject, run.mailboxEnd, msg.subjectLine);
    msg.resumeAt = cursor = afterSubject;
    msg.lowestRead = afterSubject;
    if (prefs.subjectText[0] == '\0' ||
        FindText(msg.subjectLine, run.subjectText, SEARCH_FORWARD, nullptr) != nullptr) {
        char* bodyStart = landmarks.headerEnd.Find(cursor);
        if (bodyStart == nullptr) return TURN_LAST;  // no verdict, no repaint
        cursor = bodyStart;
        ResetMessage(msg, bodyStart);
        if (!ReadMessage(prefs, run, landmarks, msg, effects)) return TURN_DECLINED;
        effects.Verdict(msg);
    }
    if (!effects.Drawn(msg)) return TURN_DECLINED;
    cursor = msg.resumeAt;
    return TURN_ON;
}

// The effects of the loop itself: counted, written, listed and shown at once.
struct DirectEffects {
    const Preferences& prefs;
    QuendalState& state;
    ScanRun& run;
    ScanLandmarks& landmarks;
    DateReading& dates;
    ShellServices& shell;

    bool Takes(const char*, const char*) { return true; }
    void Scanned() { state.counters.messagesScanned++; }
    bool Cuts(const char*) { return true; }
    void Dated(bool read) {
        ++dates.sought;
        if (read) ++dates.read;
    }
    void Game(MessageScan& msg, const GameTextReading& reading) {
        OutputGame(prefs, state, run, landmarks, msg, shell, reading);
        TallyGame(prefs, state, run, msg);
    }
    void Verdict(const MessageScan& msg) { CountVerdict(msg, state.counters); }
    bool Drawn(const MessageScan&) {
        shell.DrawCounters(state.counters);
        return true;
    }
};

void ScanOnOneThread(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                     DateReading& dates, ShellServices& shell) {
    MessageScan msg;
    DirectEffects direct{prefs, state, run, landmarks, dates, shell};
    while (run.cursor < run.mailboxEnd && !run.pgnFile.Failed()) {
        if (LoopTurn(prefs, run, landmarks, run.cursor, msg, direct) != TURN_ON) break;
    }
}

// ---- parts read ahead ----

// Asks for the in-box bytes a few messages ahead of a part's cursor, so
// that they are on their way into the processor's cache before the part's
// turns read them. A turn reads a message out of order (the next message's
// header before this one's body), which the processor's own fetching ahead
// does not foresee. Each cache line is asked for once; a prefetch changes
// no byte and never faults. Measured on a typical in-box: about 4% off a
// scan on 2 processors; the loop on one thread, which has no parts, gained
// nothing from it and goes without.
class ReadingAhead {
public:
    ReadingAhead(const char* text, const char* end, const char* from)
        : text_(text), size_(static_cast<size_t>(end - text)), next_(static_cast<size_t>(from - text)) {}

    void From(const char* cursor) {
        const size_t at = static_cast<size_t>(cursor - text_);
        const size_t until = size_ - at > DISTANCE ? at + DISTANCE : size_;
        if (next_ < at) next_ = at;
        for (; next_ < until; next_ += LINE) __builtin_prefetch(text_ + next_);
    }

private:
    static constexpr size_t DISTANCE = 8 * 1024;  // about seven typical messages
    static constexpr size_t LINE = 64;
    const char* text_;
    size_t size_;
    size_t next_;  // the offset of the next byte to ask for
};

// What a turn of a part came to, for the loop to take over.
enum StepFlag : uint8_t {
    STEP_MATCHED = 1,   // the Subject matched: the verdict counts
    STEP_BAD = 2,       // badHeader
    STEP_REFUSED = 4,   // not accepted
    STEP_SOUGHT = 8,    // the date filter looked for the received date
    STEP_READ = 16,     // and found it
    STEP_GAME = 32,     // a game, in the part's games
    STEP_UNENDED = 64,  // no empty line after the Subject header: the loop ends here
};

struct LoopStep {
    char* cursor;            // where its Subject search started
    char* subject;           // the first byte of the "subject:" it found
    char* resumeAt;          // where the next turn starts
    const char* lowestRead;  // the message's (MessageScan::lowestRead)
    uint32_t game;           // with STEP_GAME: its index in the part's games
    uint8_t flags;
};

struct PartGame {
    // Made in its place with nothing cleared first: PrepareGame and TallyOf
    // set every field that is read (a game a part makes is one of hundreds
    // of thousands).
    PartGame() {}
    PreparedGame game;
    GameTally tally;
};

enum PartEnd {
    PART_NEXT,     // the next "subject:" from endCursor begins at or after the part's end
    PART_NONE,     // there is no "subject:" from endCursor on (or endCursor is the text's end)
    PART_UNENDED,  // its last step ends the loop
    PART_STOPPED,  // before the turn from endCursor, whose message runs on far past the part's end
};

// A part of the loop read ahead: the turns from start whose "subject:"
// begins before end, as the loop would make them from start, the in-box
// left unwritten.
struct LoopPart {
    char* start;
    char* end;
    std::vector<LoopStep> steps;
    std::vector<PartGame> games;
    GameOutputs outputs;
    PartEnd ending;
    char* endCursor;
    unsigned cutShort;  // the landmarks whose search the part's limit cut short (ScanLandmarks::CutShort)

    void Reset(char* from, char* to) {
        start = from;
        end = to;
        steps.clear();
        games.clear();
        outputs.blanks.clear();
        outputs.converted.clear();
        ending = PART_NONE;
        endCursor = from;
        cutShort = 0;
    }
};

// The effects of a part: kept as its steps. The part blanks nothing: the
// loop takes a step over only where the step read no byte blanked since
// (TakeParts). A message that runs on further past the part's end than the
// part is long is left to the loop: read ahead from every part that it
// covers (a folder of sent mails has no Return-path or Received header
// until the last message, say), it would be read again and again. So is a
// message whose end the part's limited searches left unknown.
struct PartEffects {
    PartEffects(const Preferences& prefs, LoopPart& part, const ScanLandmarks& landmarks)
        : prefs(prefs), part(part), landmarks(landmarks), subjectLength(landmarks.subject.Pattern().length) {}

    const Preferences& prefs;
    LoopPart& part;
    const ScanLandmarks& landmarks;
    const size_t subjectLength;
    std::string scratch;
    LoopStep step{};
    bool pending = false;  // step is the turn in hand
    bool stopped = false;  // the turn in hand was left to the loop

    bool Takes(char* cursor, char* afterSubject) {
        char* subject = afterSubject - subjectLength;
        if (subject >= part.end) return false;
        step = LoopStep{cursor, subject, nullptr, nullptr, 0, 0};
        pending = true;
        return true;
    }
    void Scanned() {}
    bool Cuts(const char* messageEnd) {
        if (landmarks.CutShort() == 0 && messageEnd - part.end <= part.end - part.start) return true;
        stopped = true;
        pending = false;
        return false;
    }
    void Dated(bool read) { step.flags |= read ? STEP_SOUGHT | STEP_READ : STEP_SOUGHT; }
    void Game(MessageScan& msg, const GameTextReading& reading) {
        step.game = static_cast<uint32_t>(part.games.size());
        step.flags |= STEP_GAME;
        PartGame& game = part.games.emplace_back();  // made in its place, not copied there
        PrepareGame(prefs, msg, reading, scratch, part.outputs, game.game);
        game.tally = TallyOf(prefs, msg);
    }
    void Verdict(const MessageScan& msg) {
        step.flags |= STEP_MATCHED;
        if (msg.badHeader) step.flags |= STEP_BAD;
        if (!msg.accepted) step.flags |= STEP_REFUSED;
    }
    bool Drawn(const MessageScan& msg) {
        pending = false;
        step.resumeAt = msg.resumeAt;
        step.lowestRead = msg.lowestRead;
        part.steps.push_back(step);
        return true;
    }
};

// Reads part ahead, with landmarks of its own that share the scan's indexes.
// A landmark without an index is looked for only up to one part's length
// past the part's end: a rare one, looked for from every part on to its
// next match far ahead, would be read again and again. Where that leaves an
// answer unknown, the part ends there: at a "subject:" not found, the next
// begins past the part's end (the limit lies beyond it); at any other, the
// turn is left to the loop. The loop indexes those landmarks before the
// next batch (ScanOnThreads).
void ReadPartAhead(const Preferences& prefs, const ScanRun& run, const ScanLandmarks& shared, LoopPart& part) {
    ScanLandmarks landmarks;
    landmarks.HoldText(run.mailbox, run.mailboxEnd);
    landmarks.ShareIndexes(shared);
    const size_t partLength = static_cast<size_t>(part.end - part.start);
    const size_t room = static_cast<size_t>(run.mailboxEnd - part.end);
    landmarks.Limit(part.end + (room < partLength ? room : partLength));
    PartEffects effects(prefs, part, landmarks);
    MessageScan msg;
    char* cursor = part.start;
    ReadingAhead ahead(run.mailbox, run.mailboxEnd, cursor);
    for (;;) {
        if (cursor >= run.mailboxEnd) {
            part.ending = PART_NONE;
            part.endCursor = cursor;
            return;
        }
        ahead.From(cursor);
        const TurnEnd end = LoopTurn(prefs, run, landmarks, cursor, msg, effects);
        if (end == TURN_ON) continue;
        part.cutShort = landmarks.CutShort();
        if (end == TURN_LAST && effects.pending && part.cutShort != 0) {
            part.ending = PART_STOPPED;  // no empty line up to the limit
            part.endCursor = effects.step.cursor;
        } else if (end == TURN_LAST && effects.pending) {
            effects.step.flags |= STEP_UNENDED;
            part.steps.push_back(effects.step);
            part.ending = PART_UNENDED;
        } else if (end == TURN_LAST) {
            part.ending = part.cutShort != 0 ? PART_NEXT : PART_NONE;
            part.endCursor = cursor;
        } else if (effects.stopped) {
            part.ending = PART_STOPPED;
            part.endCursor = effects.step.cursor;
        } else {
            part.ending = PART_NEXT;
            part.endCursor = cursor;
        }
        return;
    }
}

// The lowest byte that a part beginning at start reads: a turn reads from
// its part's start on, and back from its body's start through the date
// window (at most 1850 bytes); the index's look-ups read from the start of
// the 32 KiB group they lie in.
const char* ReadingFloor(const ScanRun& run, const char* start) {
    constexpr size_t FLOOR_DISTANCE = 64 * 1024;
    return static_cast<size_t>(start - run.mailbox) > FLOOR_DISTANCE ? start - FLOOR_DISTANCE : run.mailbox;
}

struct ReadAhead {
    const Preferences* prefs;
    const ScanRun* run;
    const ScanLandmarks* shared;
    LoopPart* parts;
    size_t count;
    std::atomic<size_t> next{0};
};

void ReadPartsAhead(void* context) {
    ReadAhead& work = *static_cast<ReadAhead*>(context);
    for (size_t i; (i = work.next.fetch_add(1)) < work.count;) {
        ReadPartAhead(*work.prefs, *work.run, *work.shared, work.parts[i]);
    }
}

// The loop takes a step of a part over: its effects, in the loop's order.
// False when the step ends the loop.
bool TakeStep(const LoopStep& step, const LoopPart& part, QuendalState& state, ScanRun& run,
              ScanLandmarks& landmarks, DateReading& dates, ShellServices& shell) {
    state.counters.messagesScanned++;
    if (step.flags & STEP_UNENDED) return false;
    if (step.flags & STEP_SOUGHT) ++dates.sought;
    if (step.flags & STEP_READ) ++dates.read;
    if (step.flags & STEP_GAME) {
        const PartGame& game = part.games[step.game];
        CommitGame(state, run, landmarks, shell, game.game, part.outputs);
        AddTally(state, run, game.tally);
    }
    if (step.flags & STEP_MATCHED) {
        if (step.flags & STEP_BAD) {
            state.counters.unrecognizedHeaders++;
        } else if (step.flags & STEP_REFUSED) {
            state.counters.subjectOnly++;
        }
    }
    shell.DrawCounters(state.counters);
    return true;
}

enum BatchEnd { BATCH_DONE, LOOP_DONE };

// The loop through the parts read ahead, [first, first + count) of starts,
// from run.cursor: wherever the loop's cursor leads to the same next turn
// as a part's step (the same "subject:" is found from both), the step is
// taken over, unless it read bytes blanked since it was read; everywhere
// else the loop makes the turn itself. BATCH_DONE: the cursor has passed
// the last of these parts.
BatchEnd TakeParts(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                   DateReading& dates, ShellServices& shell, LoopPart* parts, size_t count) {
    MessageScan msg;
    DirectEffects direct{prefs, state, run, landmarks, dates, shell};
    char*& cursor = run.cursor;
    size_t p = 0, s = 0;  // the part the cursor lies in, and its first step not passed
    while (cursor < run.mailboxEnd && !run.pgnFile.Failed()) {
        while (p < count && parts[p].end <= cursor) ++p, s = 0;
        if (p == count) return BATCH_DONE;
        const LoopPart& part = parts[p];
        // The first step whose "subject:" begins at or after the cursor: the
        // one the loop's next search finds, if that search starts where the
        // step's did or after it.
        while (s < part.steps.size() && part.steps[s].subject < cursor) ++s;
        if (s < part.steps.size() && part.steps[s].cursor <= cursor) {
            const LoopStep& step = part.steps[s];
            if (run.blankHigh == nullptr || step.lowestRead >= run.blankHigh) {
                state.loopWork.stepsTaken++;
                if (!TakeStep(step, part, state, run, landmarks, dates, shell)) return LOOP_DONE;
                cursor = step.resumeAt;
                ++s;
                continue;
            }
        } else if (s == part.steps.size() && cursor >= part.endCursor &&
                   (part.ending == PART_NEXT || part.ending == PART_NONE)) {
            // From the cursor on, the first "subject:" begins at the part's
            // end or later (or there is none): the loop goes on as from there.
            if (part.ending == PART_NONE) return LOOP_DONE;
            cursor = part.end;
            continue;
        }
        state.loopWork.turnsMade++;
        if (LoopTurn(prefs, run, landmarks, cursor, msg, direct) != TURN_ON) return LOOP_DONE;
    }
    return LOOP_DONE;
}

// The landmarks whose search the limit of one of count parts cut short and
// that have had no index yet (tried).
unsigned NewlyRare(const LoopPart* parts, size_t count, unsigned tried) {
    unsigned rare = 0;
    for (size_t i = 0; i < count; ++i) rare |= parts[i].cutShort;
    return rare & ~tried;
}

// Gives them an index over the rest of the text, built on threads threads
// while nothing reads it, and counts them among the tried.
void IndexRare(unsigned rare, QuendalState& state, const ScanRun& run, ScanLandmarks& landmarks, unsigned threads,
               unsigned& tried) {
    landmarks.IndexSome(rare, run.cursor, run.mailboxEnd, threads);
    tried |= rare;
    state.loopWork.landmarksIndexed += static_cast<unsigned>(__builtin_popcount(rare));
}

// A batch of parts, [first, first + count) of the part starts, and the call
// that reads them ahead.
struct LoopBatch {
    std::vector<LoopPart> parts;
    ReadAhead work{};
    size_t first = 0;
    size_t count = 0;
};

// The team's threads as the reading ahead that CommitGame waits for: the
// whole batch, this thread helping (ThreadTeam::Wait).
class TeamReading final : public ReadersAhead {
public:
    explicit TeamReading(ThreadTeam& team) : team(team) {}
    void ClearBelow(ScanRun& run, const char*) override {
        team.Wait();
        run.readingAhead = nullptr;
    }
    ThreadTeam& team;
};

// The team's threads start reading batch ahead, parts [first, ...), while
// this thread goes on; ThreadTeam::Wait has this thread help and waits for
// the rest. The blanks written from here on may be unseen by the batch.
void StartReading(const Preferences& prefs, ScanRun& run, const ScanLandmarks& landmarks,
                  const std::vector<char*>& starts, size_t first, LoopBatch& batch, TeamReading& reading) {
    const size_t partCount = starts.size() - 1;
    batch.first = first;
    batch.count = std::min(batch.parts.size(), partCount - first);
    for (size_t i = 0; i < batch.count; ++i) batch.parts[i].Reset(starts[first + i], starts[first + i + 1]);
    batch.work.prefs = &prefs;
    batch.work.run = &run;
    batch.work.shared = &landmarks;
    batch.work.parts = batch.parts.data();
    batch.work.count = batch.count;
    batch.work.next = 0;
    run.blankHighAhead = nullptr;
    run.readingFloor = ReadingFloor(run, starts[first]);
    run.readingAhead = &reading;
    reading.team.Start(ReadPartsAhead, &batch.work);
}

// The loop in batches of parts read ahead: while the loop takes one batch
// over, the team's other threads read the next, so that the reading goes on
// all the time. Nothing is written where they read: the loop blanks only
// below the reading's floor while it runs, and waits for it to end before
// a blank that reaches higher (CommitGame). A step of the batch that read
// a byte blanked since the batch's reading began, at or above the lowest
// byte it read, is not taken over but made again (TakeParts, with
// run.blankHigh counted from the start of the batch's reading). A landmark
// whose search a part's limit cut short is rare ahead: before the next
// batch is read it gets an index over the rest of the text, built while
// nothing reads (once in a scan), so that no part looks for it far ahead
// again.
void ScanOnThreads(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                   DateReading& dates, ShellServices& shell, unsigned threads, size_t partBytes) {
    state.loopWork = QuendalState::LoopWork{};
    const std::vector<char*> starts = LoopPartStarts(run, partBytes);
    const size_t partCount = starts.size() - 1;
    LoopBatch batches[2];
    for (LoopBatch& batch : batches) batch.parts.resize(LoopBatchParts(threads));
    // Made after the batches, so ended before them: its end waits for a
    // reading that a way out of the loop left running.
    ThreadTeam team(threads);
    TeamReading reading(team);
    struct Forget {
        ScanRun& run;
        ~Forget() { run.readingAhead = nullptr; }
    } forget{run};
    LoopBatch* current = &batches[0];
    size_t first = 0;  // the part the cursor lies in
    StartReading(prefs, run, landmarks, starts, first, *current, reading);
    unsigned tried = 0;  // the landmarks given an index here, or whose matches did not fit its budget
    while (run.cursor < run.mailboxEnd && !run.pgnFile.Failed()) {
        WaitForReadingAhead(run);
        run.blankHigh = run.blankHighAhead;
        const unsigned rare = NewlyRare(current->parts.data(), current->count, tried);
        if (rare != 0) IndexRare(rare, state, run, landmarks, threads, tried);
        LoopBatch* const ahead = current == &batches[0] ? &batches[1] : &batches[0];
        const size_t after = current->first + current->count;
        if (after < partCount) StartReading(prefs, run, landmarks, starts, after, *ahead, reading);
        if (TakeParts(prefs, state, run, landmarks, dates, shell, current->parts.data(), current->count) ==
                LOOP_DONE ||
            after >= partCount) {
            return;
        }
        // A message that ran on past the batch read ahead as well: that
        // batch is of no use, and the reading starts again where the
        // cursor lies.
        while (first + 1 < partCount && starts[first + 1] <= run.cursor) ++first;
        if (first >= ahead->first + ahead->count) {
            WaitForReadingAhead(run);
            StartReading(prefs, run, landmarks, starts, first, *ahead, reading);
        }
        current = ahead;
    }
}

// ---- two threads in turn ----
//
// On two processors, with a front end that takes the scan's calls from any
// thread, each of the two threads reads batches of parts and takes each of
// its batches over itself, the batches taken over in in-box order whoever
// holds them. The thread that takes a batch over has read it, so the texts
// it copies and blanks and the records it takes come from its own
// processor's cache. Where one thread takes every batch over that the other
// has read, they come from the other's: on the machines measured, a copy of
// text that another processor had just read took about four times as long
// as a copy of text the same processor had read. A thread whose batch is
// not yet due reads on, up to a few batches ahead.
//
// The rules of the batches read ahead hold here part by part: a part reads
// nothing below its floor (its start, less what a turn reads back and the
// index looks up). While a batch is taken over, no batch is claimed whose
// first floor lies below the fence; a blank below the fence and below the
// floor of every part still to be read needs no wait, and a blank higher up
// raises the fence and waits until the parts below it are read
// (ClearBelow). A step that read a byte blanked since its batch was
// claimed is made again (TakeParts, run.blankHigh).
class TakingTurns final : public ReadersAhead {
public:
    TakingTurns(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                DateReading& dates, ShellServices& shell, const std::vector<char*>& starts)
        : prefs_(prefs), state_(state), run_(run), landmarks_(landmarks), dates_(dates), shell_(shell),
          starts_(starts), partCount_(starts.size() - 1), perBatch_(TurnBatchParts()),
          batchCount_((partCount_ + perBatch_ - 1) / perBatch_), claimCursor_(run.cursor) {
        for (Thread& thread : threads_) {
            for (Batch& batch : thread.held) batch.parts.resize(perBatch_);
        }
    }

    static void Work(void* context) { static_cast<TakingTurns*>(context)->Work(); }

    void ClearBelow(ScanRun& run, const char* end) override {
        if (end == nullptr) end = run.mailboxEnd + 1;  // every byte: past the text's last one
        const Thread& other = threads_[1 - taker_];
        const Batch* waitFor[HELD];
        size_t need[HELD];
        size_t waits = 0;
        Lock();
        if (fence_ < end) fence_ = end;
        for (size_t k = 0; k < other.count; ++k) {
            const Batch& batch = other.held[(other.oldest + k) % HELD];
            size_t below = 0;
            while (below < batch.count && FloorOf(batch, below) < end) ++below;
            if (below > 0) {
                waitFor[waits] = &batch;
                need[waits++] = below;
            }
        }
        Unlock();
        for (size_t k = 0; k < waits; ++k) WaitUntilRead(*waitFor[k], need[k]);
        Lock();
        const char* limit = FloorLimit();
        if (limit != nullptr && limit > fence_) fence_ = limit;
        run.readingFloor = fence_;
        if (limit == nullptr) run.readingAhead = nullptr;
        Unlock();
    }

private:
    static constexpr size_t HELD = 3;  // the batches a thread holds at most

    struct Batch {
        std::vector<LoopPart> parts;
        size_t index = 0;                  // the batch: parts [index * perBatch_, ...) of the starts
        size_t first = 0;                  // its first part
        size_t count = 0;                  // its parts
        char* cursor = nullptr;            // the loop's cursor, about, when it was claimed: parts ending there go unread
        char* blankHigh = nullptr;         // just after the highest byte blanked since it was claimed
        std::atomic<size_t> read{0};       // its parts read, in order
    };

    // A thread's batches, the oldest first (a ring); changed only by the
    // thread, under the lock.
    struct Thread {
        Batch held[HELD];
        size_t oldest = 0;
        size_t count = 0;
    };

    void Work() {
        const unsigned self = entered_.fetch_add(1, std::memory_order_relaxed);
        if (self >= 2) return;
        Thread& me = threads_[self];
        for (;;) {
            if (over_.load(std::memory_order_acquire)) return;
            Batch* const oldest = me.count > 0 ? &me.held[me.oldest] : nullptr;
            if (oldest != nullptr && oldest->read.load(std::memory_order_relaxed) == oldest->count &&
                turn_.load(std::memory_order_acquire) == oldest->index) {
                if (!Take(self)) return;
                continue;
            }
            Batch* unread = nullptr;
            for (size_t k = 0; k < me.count && unread == nullptr; ++k) {
                Batch& batch = me.held[(me.oldest + k) % HELD];
                if (batch.read.load(std::memory_order_relaxed) < batch.count) unread = &batch;
            }
            if (unread != nullptr) {
                ReadNextPart(*unread);
                continue;
            }
            if (me.count < HELD) {
                const ClaimEnd claim = TryClaim(me);
                if (claim == CLAIMED) continue;
                if (claim == NONE_LEFT && me.count == 0) return;
            }
            GiveWayToOtherThreads();
        }
    }

    enum ClaimEnd { CLAIMED, NOT_NOW, NONE_LEFT };

    ClaimEnd TryClaim(Thread& me) {
        Lock();
        if (over_.load(std::memory_order_relaxed) || nextClaim_ >= batchCount_) {
            Unlock();
            return NONE_LEFT;
        }
        if (taking_ && FloorOfPart(nextClaim_ * perBatch_) < fence_) {
            Unlock();
            return NOT_NOW;
        }
        Batch& batch = me.held[(me.oldest + me.count) % HELD];
        batch.index = nextClaim_++;
        batch.first = batch.index * perBatch_;
        batch.count = std::min(perBatch_, partCount_ - batch.first);
        batch.cursor = claimCursor_;
        batch.blankHigh = nullptr;
        batch.read.store(0, std::memory_order_relaxed);
        ++me.count;
        Unlock();
        return CLAIMED;
    }

    void ReadNextPart(Batch& batch) {
        const size_t i = batch.read.load(std::memory_order_relaxed);
        LoopPart& part = batch.parts[i];
        part.Reset(starts_[batch.first + i], starts_[batch.first + i + 1]);
        if (part.end > batch.cursor) ReadPartAhead(prefs_, run_, landmarks_, part);
        batch.read.store(i + 1, std::memory_order_release);
    }

    // The thread's oldest batch, read whole, taken over on its turn. False
    // when the loop ends here.
    bool Take(unsigned self) {
        Thread& me = threads_[self];
        Batch& mine = me.held[me.oldest];
        taker_ = self;
        run_.blankHigh = mine.blankHigh;
        run_.blankHighAhead = nullptr;
        Lock();
        taking_ = true;
        fence_ = FloorLimit();
        Unlock();
        const unsigned rare = NewlyRare(mine.parts.data(), mine.count, tried_);
        if (rare != 0) {
            ClearBelow(run_, nullptr);  // nothing reads while the index is built
            IndexRare(rare, state_, run_, landmarks_, 2, tried_);
            Lock();
            fence_ = FloorLimit();
            Unlock();
        }
        run_.readingAhead = fence_ != nullptr ? this : nullptr;
        run_.readingFloor = fence_;
        const BatchEnd end =
            TakeParts(prefs_, state_, run_, landmarks_, dates_, shell_, mine.parts.data(), mine.count);
        run_.readingAhead = nullptr;
        const size_t taken = mine.index;
        Lock();
        taking_ = false;
        // The blanks of this take count for every batch claimed and not yet
        // taken over, whoever holds it.
        for (Thread& thread : threads_) {
            for (size_t k = 0; k < thread.count; ++k) {
                Batch& batch = thread.held[(thread.oldest + k) % HELD];
                if (&batch == &mine) continue;
                if (run_.blankHighAhead != nullptr &&
                    (batch.blankHigh == nullptr || batch.blankHigh < run_.blankHighAhead)) {
                    batch.blankHigh = run_.blankHighAhead;
                }
            }
        }
        me.oldest = (me.oldest + 1) % HELD;
        --me.count;
        claimCursor_ = run_.cursor;
        const bool more = end == BATCH_DONE && taken + 1 < batchCount_;
        if (more) {
            turn_.store(taken + 1, std::memory_order_release);
        } else {
            over_.store(true, std::memory_order_release);
        }
        Unlock();
        return more;
    }

    // Under the lock: the lowest floor of what the other thread has still
    // to read, or of the next batch to be claimed; null when nothing more
    // is read.
    const char* FloorLimit() const {
        const char* limit = nullptr;
        const Thread& other = threads_[1 - taker_];
        for (size_t k = 0; k < other.count; ++k) {
            const Batch& batch = other.held[(other.oldest + k) % HELD];
            const size_t read = batch.read.load(std::memory_order_acquire);
            if (read >= batch.count) continue;
            const char* floor = FloorOf(batch, read);
            if (limit == nullptr || floor < limit) limit = floor;
        }
        if (nextClaim_ < batchCount_) {
            const char* floor = FloorOfPart(nextClaim_ * perBatch_);
            if (limit == nullptr || floor < limit) limit = floor;
        }
        return limit;
    }

    // The lowest byte that part i of batch reads, and what every later part
    // of it reads from.
    const char* FloorOf(const Batch& batch, size_t i) const { return FloorOfPart(batch.first + i); }
    const char* FloorOfPart(size_t part) const { return ReadingFloor(run_, starts_[part]); }

    static void WaitUntilRead(const Batch& batch, size_t parts) {
        while (batch.read.load(std::memory_order_acquire) < parts) GiveWayToOtherThreads();
    }

    void Lock() {
        while (lock_.exchange(true, std::memory_order_acquire)) GiveWayToOtherThreads();
    }
    void Unlock() { lock_.store(false, std::memory_order_release); }

    const Preferences& prefs_;
    QuendalState& state_;
    ScanRun& run_;
    ScanLandmarks& landmarks_;
    DateReading& dates_;
    ShellServices& shell_;
    const std::vector<char*>& starts_;
    const size_t partCount_;
    const size_t perBatch_;
    const size_t batchCount_;
    Thread threads_[2];
    std::atomic<unsigned> entered_{0};
    std::atomic<bool> lock_{false};       // held for the claims, the fence and the turn's passing
    size_t nextClaim_ = 0;                // under the lock
    bool taking_ = false;                 // under the lock: a batch is being taken over
    const char* fence_ = nullptr;         // under the lock, while taking_: no batch claimed whose floor lies below
    char* claimCursor_;                   // under the lock: the loop's cursor at the end of the last take
    std::atomic<size_t> turn_{0};         // the batch to be taken over next
    std::atomic<bool> over_{false};       // the loop has ended
    // The turn's own: passed on with it.
    unsigned taker_ = 0;                  // the thread taking a batch over
    unsigned tried_ = 0;                  // the landmarks given an index, or whose matches did not fit
};

void ScanInTurns(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                 DateReading& dates, ShellServices& shell, size_t partBytes) {
    state.loopWork = QuendalState::LoopWork{};
    const std::vector<char*> starts = LoopPartStarts(run, partBytes);
    TakingTurns turns(prefs, state, run, landmarks, dates, shell, starts);
    // Where no second thread can be started, this one takes every turn.
    ThreadTeam team(2);
    team.Start(TakingTurns::Work, &turns);
    team.Wait();
}

}  // namespace

size_t LoopBatchParts(unsigned threads) { return std::max(size_t{threads}, size_t{32}); }

size_t TurnBatchParts() { return 4; }

std::vector<char*> LoopPartStarts(const ScanRun& run, size_t partBytes) {
    std::vector<char*> starts{run.mailbox};
    const size_t step = partBytes > 0 ? partBytes : 1;
    char* at = run.mailbox;
    while (static_cast<size_t>(run.mailboxEnd - at) > step) {
        char* next = FindTextWithin(at + step, run.separator, run.mailboxEnd);
        if (next == nullptr || next >= run.mailboxEnd) break;
        starts.push_back(next);
        at = next;
    }
    starts.push_back(run.mailboxEnd);
    return starts;
}

unsigned LoopThreads(const QuendalState& state) {
    if (state.loopThreads != QuendalState::LOOP_THREADS_CHOSEN) return state.loopThreads;
#if defined(QUENDAL_PLAIN_SEARCH)
    return 0;
#else
    const unsigned threads = ProcessorThreads();
    return threads >= 2 ? threads : 0;
#endif
}

void ScanMessages(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                  DateReading& dates, ShellServices& shell) {
    const unsigned threads = LoopThreads(state);
    if (threads == 0) {
        ScanOnOneThread(prefs, state, run, landmarks, dates, shell);
    } else if (threads == 2 && shell.TakesCallsFromAnyThread()) {
        ScanInTurns(prefs, state, run, landmarks, dates, shell, state.loopPartBytes);
    } else {
        ScanOnThreads(prefs, state, run, landmarks, dates, shell, threads, state.loopPartBytes);
    }
}
