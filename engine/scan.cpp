// ScanMailbox: the set-up, the message loop with its verdicts, and the end of
// a scan.
#include "engine/scan.h"

#include <cstdlib>
#include <cstring>

#include "engine/lf_store.h"
#include "engine/mail_normalise.h"
#include "engine/scan_notices.h"
#include "engine/text.h"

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

// Copies the Subject line after "subject:" up to its line end, cut at the
// field's size and at the text's end.
void CopySubjectLine(const char* from, char (&line)[256]) {
    size_t n = 0;
    while (n < sizeof line - 1 && from[n] != '\0' && from[n] != '\r' && from[n] != '\n') {
        line[n] = from[n];
        ++n;
    }
    line[n] = '\0';
}

void ResetMessage(MessageScan& msg) {
    msg.whiteName[0] = '\0';
    msg.blackName[0] = '\0';
    msg.resultText[0] = '\0';
    msg.gameDate[0] = '\0';
    msg.whiteRate = -1;
    msg.blackRate = -1;
}

}  // namespace

bool ScanMailbox(QuendalState& state, ShellServices& shell) {
    state.fileNotSaved = false;
    ScanRun run;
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

    // Readers work on a copy whose texts all end inside their fields.
    const Preferences prefs = TerminatedTexts(state.prefs);

    LoadedFile loaded;
    LoadStatus status = state.loadInBox ? state.loadInBox(prefs.inBoxPath, MAILBOX_RESERVE, loaded)
                                        : LoadWholeFile(prefs.inBoxPath, MAILBOX_RESERVE, loaded);
    if (status == LoadStatus::OK &&
        RefuseBinaryStore(loaded.data, loaded.size, prefs.inBoxPath, state, shell)) {
        ReleaseLoadedFile(loaded);
        return false;
    }
    // An in-box with bare LF line ends is read as if every LF were CR LF.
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
    MailboxBuffer buffer;
    buffer.file = loaded;
    run.mailbox = loaded.data;
    run.mailboxSize = loaded.size;

    // From here on the only NUL bytes of the text are the two behind it, so
    // no forward search stops inside the in-box.
    ReplaceByte(run.mailbox, run.mailboxSize, '\0', ' ');
    // Encoded bodies and Subjects decoded, expunged messages left out.
    run.mailboxSize = NormaliseMailCopy(run.mailbox, run.mailboxSize);
    run.mailboxEnd = run.mailbox + run.mailboxSize;
    run.mailboxEnd[0] = '\0';
    run.mailboxEnd[1] = '\0';

    // The PGN file must never be the in-box itself (opening it would empty or
    // overwrite the user's mail), nor the current preference file (the exit
    // save would write the record over the games).
    const bool create = prefs.openMode == OPEN_CREATE;
    if (SameFile(prefs.inBoxPath, prefs.pgnPath) || SameFile(state.preferencePath, prefs.pgnPath) ||
        !run.pgnFile.Open(prefs.pgnPath, create)) {
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Error: I can't open (or create) output PGN games file \"%s\".", prefs.pgnPath);
        shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
        return false;
    }

    state.counters = ScanCounters{};
    shell.DrawCounters(state.counters);

    run.separator = PreparedPattern(SeparatorOf(prefs.mailKind));
    run.subjectText = PreparedPattern(prefs.subjectText);
    run.cursor = run.mailbox;
    ScanLandmarks landmarks;

    // A write that failed ends the loop: the disk is full, and the games of
    // this scan are taken back after it.
    MessageScan msg;
    int32_t datesSought = 0;  // game mails whose received date the date filter read
    int32_t datesRead = 0;    // ... and found
    while (run.cursor < run.mailboxEnd && !run.pgnFile.Failed()) {
        char* afterSubject = landmarks.subject.Find(run.cursor);
        if (afterSubject == nullptr) break;
        msg.resumeAt = afterSubject;
        state.counters.messagesScanned++;
        CopySubjectLine(afterSubject, msg.subjectLine);
        run.cursor = afterSubject;

        if (prefs.subjectText[0] != '\0' &&
            FindText(msg.subjectLine, run.subjectText, SEARCH_FORWARD, nullptr) == nullptr) {
            shell.DrawCounters(state.counters);
            run.cursor = msg.resumeAt;
            continue;
        }

        ResetMessage(msg);
        char* bodyStart = landmarks.headerEnd.Find(run.cursor);
        if (bodyStart == nullptr) break;  // no verdict, no repaint
        run.cursor = bodyStart;
        msg.bodyStart = bodyStart;
        msg.badHeader = 0;
        msg.accepted = 1;

        CutMessage(prefs, run, landmarks, msg);

        if (!msg.badHeader && msg.accepted && prefs.dateFilter) {
            ReadReceivedDate(prefs, run, msg);
            ++datesSought;
            if (!msg.badHeader) ++datesRead;
        }

        if (!msg.badHeader && msg.accepted) {
            if (prefs.dateFilter) CompareReceivedDate(prefs, run, msg);
            ReadPgnTags(prefs, state, msg);
            if (msg.accepted && !msg.hasWhiteTag) ReadPlainHeader(msg);
            if (!msg.badHeader && msg.accepted) ApplyGameFilters(prefs, msg);
            if (!msg.badHeader && msg.accepted) {
                OutputGame(prefs, state, run, landmarks, msg, shell);
                TallyGame(prefs, state, run, msg);
            }
        }

        if (msg.badHeader) {
            state.counters.unrecognizedHeaders++;
        } else if (!msg.accepted) {
            state.counters.subjectOnly++;
        }
        shell.DrawCounters(state.counters);
        run.cursor = msg.resumeAt;
    }

    // The PGN file stays open, and locked, until the report list is written.
    // A scan whose games did not all reach it leaves the file as it was
    // before the scan (the old games of append mode, an empty file in create
    // mode) and completes nothing: no last-scan time that would make the
    // next scan skip these games, no report list, no final message and no
    // program start.
    const bool pgnWritten = run.pgnFile.Finish();
    if (!pgnWritten) run.pgnFile.TakeBack();
    AppendSummary(prefs, state, run, shell);
    buffer.Release();
    run.mailbox = run.mailboxEnd = run.cursor = nullptr;
    InsertReportHead(prefs, state, run, shell);
    if (!pgnWritten) {
        run.pgnFile.Close();
        state.fileNotSaved = true;
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Error: I can't write output PGN games file \"%s\": the disk may be full. No games of "
                   "this scan were saved.",
                   prefs.pgnPath);
        shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
        return true;
    }
    CompleteScan(state, shell, run.pgnFile);
    HintAtUnreadDates(datesSought, datesRead, state, shell);
    return true;
}
