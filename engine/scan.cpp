// ScanMailbox: the set-up, the message loop with its verdicts, and the end of
// a scan.
#include "engine/scan.h"

#include <cstring>

#include "engine/game_reading.h"
#include "engine/lf_store.h"
#include "engine/mail_normalise.h"
#include "engine/message_loop.h"
#include "engine/scan_notices.h"
#include "engine/text.h"
#include "platform/threads.h"

const char* const GAME_KINDS[GAME_KIND_COUNT] = {"Wild",     "Bughouse", "Bullet",   "Blitz",
                                                 "Standard", "Glicko",   "Lightning"};

const char* SeparatorOf(uint8_t mailKind) {
    // A kind outside the three has no separator of its own; the dialog offers
    // only the three, and a damaged record is read as a Eudora in-box.
    return mailKind == MAIL_MICROSOFT ? " From " : "\r\nFrom ";
}

namespace {

// Releases the in-box buffer when the scan leaves its scope by any path.
struct MailboxBuffer {
    LoadedFile file;
    ~MailboxBuffer() { ReleaseLoadedFile(file); }
    void Release() { ReleaseLoadedFile(file); }
};

// ---- the set-up ----

// The scan's start: its time and stamp, the date filter's reference date
// (which may turn the filter off in the record), the list emptied and the
// statistics cleared.
void BeginScan(QuendalState& state, ScanRun& run, ShellServices& shell) {
    state.fileNotSaved = false;
    run.startTime = Now(state);
    run.startLocal = LocalTime(run.startTime);
    FormatText(state.scanStamp, sizeof state.scanStamp, "scanned in date: %s",
               FormatTimeStamp(run.startLocal));
    run.firstGameDate[0] = '\0';
    run.lastGameDate[0] = '\0';
    run.referenceDate[0] = '\0';
    run.mailbox = nullptr;
    run.mailboxSize = 0;
    run.mailboxEnd = nullptr;
    run.cursor = nullptr;

    SetUpReferenceDate(state, run);

    shell.ReportListEmpty();
    shell.ReportListRedraw();

    state.stats = PlayerStats{};
    std::memset(run.KindCounts, 0, sizeof run.KindCounts);
}

// The in-box read whole into buffer and made ready to scan: bare LF line
// ends read as CR LF, NUL bytes as blanks, encoded mails decoded and expunged
// ones left out, and two NULs behind the text. False, with its message shown,
// when it cannot be read, is a binary store or does not fit in memory.
bool LoadMailbox(const Preferences& prefs, QuendalState& state, ScanRun& run, MailboxBuffer& buffer,
                 ShellServices& shell) {
    LoadedFile& loaded = buffer.file;
    LoadStatus status = state.loadInBox ? state.loadInBox(prefs.inBoxPath, MAILBOX_RESERVE, loaded)
                                        : LoadWholeFile(prefs.inBoxPath, MAILBOX_RESERVE, loaded);
    if (status == LoadStatus::OK && RefuseBinaryStore(loaded.data, loaded.size, prefs.inBoxPath, state, shell)) {
        return false;
    }
    if (status == LoadStatus::OK) status = ExpandBareLineEnds(loaded, MAILBOX_RESERVE);
    if (status == LoadStatus::CANT_OPEN) {
        FormatText(state.textBuffer, sizeof state.textBuffer, "Error: I can't open file \"%s\".",
                   prefs.inBoxPath);
        shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
        return false;
    }
    if (status == LoadStatus::NO_MEMORY) {
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Error: not enough memory to load file \"%s\".", prefs.inBoxPath);
        shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
        return false;
    }
    run.mailbox = loaded.data;
    run.mailboxSize = loaded.size;

    // From here on the only NUL bytes of the text are the two behind it, so
    // no forward search stops inside the in-box. The load has mostly seen
    // that there are none to blank.
    if (!loaded.noNul) ReplaceByteOnThreads(run.mailbox, run.mailboxSize, '\0', ' ', ProcessorThreads());
    run.mailboxSize = NormaliseMailCopy(run.mailbox, run.mailboxSize);
    run.mailboxEnd = run.mailbox + run.mailboxSize;
    run.mailboxEnd[0] = '\0';
    run.mailboxEnd[1] = '\0';
    return true;
}

// The PGN file opened (and locked) for the whole scan. It must never be the
// in-box itself (opening it would empty or overwrite the user's mail), nor
// the current preference file (the exit save would write the record over
// the games). False, with its message shown, when it cannot be opened.
bool OpenPgnFile(const Preferences& prefs, QuendalState& state, ScanRun& run, ShellServices& shell) {
    if (!SameFile(prefs.inBoxPath, prefs.pgnPath) && !SameFile(state.preferencePath, prefs.pgnPath) &&
        run.pgnFile.Open(prefs.pgnPath, prefs.openMode == OPEN_CREATE)) {
        return true;
    }
    FormatText(state.textBuffer, sizeof state.textBuffer,
               "Error: I can't open (or create) output PGN games file \"%s\".", prefs.pgnPath);
    shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
    return false;
}

// ---- the end ----

// The PGN file stays open, and locked, until the report list is written. A
// scan whose games did not all reach it leaves the file as it was before
// the scan (the old games of append mode, an empty file in create mode) and
// completes nothing: no last-scan time that would make the next scan skip
// these games, no report list, no final message and no program start.
void EndScan(const Preferences& prefs, QuendalState& state, ScanRun& run, MailboxBuffer& buffer,
             const DateReading& dates, ShellServices& shell) {
    const bool pgnWritten = run.pgnFile.Finish();
    if (!pgnWritten) run.pgnFile.TakeBack();
    // The spooled game lines are all written now, while nothing else runs:
    // the front end may start work of its own once the list is whole.
    run.reportSpool.Lines();
    AppendSummary(prefs, state, run, shell);
    InsertReportHead(prefs, state, run, shell);
    shell.ReportListComplete();
    // Released once the front end may have started on the whole list.
    buffer.Release();
    run.mailbox = run.mailboxEnd = run.cursor = nullptr;
    if (!pgnWritten) {
        run.pgnFile.Close();
        state.fileNotSaved = true;
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Error: I can't write output PGN games file \"%s\": the disk may be full. No games of "
                   "this scan were saved.",
                   prefs.pgnPath);
        shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
        return;
    }
    CompleteScan(state, shell, run.pgnFile, &run.reportSpool);
    HintAtUnreadDates(dates.sought, dates.read, state, shell);
}

}  // namespace

bool ScanMailbox(QuendalState& state, ShellServices& shell) {
    ScanRun run;
    BeginScan(state, run, shell);
    // Readers work on a copy whose texts all end inside their fields, made
    // once the set-up has settled the date filter.
    const Preferences prefs = TerminatedTexts(state.prefs);

    MailboxBuffer buffer;
    if (!LoadMailbox(prefs, state, run, buffer, shell)) return false;
    if (!OpenPgnFile(prefs, state, run, shell)) return false;
    state.counters = ScanCounters{};
    shell.DrawCounters(state.counters);

    run.separator = PreparedPattern(SeparatorOf(prefs.mailKind));
    run.subjectText = PreparedPattern(prefs.subjectText);
    run.cursor = run.mailbox;
    ScanLandmarks landmarks;
    landmarks.HoldText(run.mailbox, run.mailboxEnd);
    DateReading dates;
    ScanMessages(prefs, state, run, landmarks, dates, shell);
    EndScan(prefs, state, run, buffer, dates, shell);
    return true;
}
