// A whole scan of an arbitrary in-box, with the preference fields that steer
// it taken from the input's first bytes, and everything a scan must hold
// whatever it reads: the in-box is never written; a scan that cannot start
// shows one error message and touches no file; in any mode but create the old
// PGN and report list bytes stay an exact prefix; the counters, the report
// list, its file and LastScan.dat agree with one another.
//
// The input:
//   byte 0     mailKind (mostly 0..4, now and then far out of range)
//   byte 1     openMode (mostly 0..3, ...)
//   byte 2     flags: 1 dateFilter, 2 pgnOnly, 4 stripRecentTags, 8 skipAborted,
//              16 runProgram, 32 exitAfterRun, 64 a LastScan.dat record for
//              the in-box, 128 old PGN and report list files in place
//   byte 3     dateMode (mostly 0..2, ...)
//   bytes 4-5  minOpponentRate, signed 16-bit
//   byte 6     low half: the paths (PathCase); high half: the program start's
//              result
//   then       subjectText and nickname (a length byte and the bytes; 255 =
//              a whole field with no NUL), the 36 time bytes of the LastScan.dat
//              record when flag 64 is set, and the in-box itself
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scan.h"
#include "engine/scan_notices.h"
#include "engine/state.h"
#include "engine/text.h"
#include "fuzz/fuzz_support.h"
#include "settings/last_scan.h"
#include "tests/recording_shell.h"

namespace hostile {

// Where the in-box and the PGN file are, and what else stands in the way.
enum PathCase : uint8_t {
    PATHS_PLAIN = 0,            // IN.MBX and games.pgn
    PGN_IS_IN_BOX = 1,          // the PGN path names the in-box
    PGN_UNDER_A_FILE = 2,       // IN.MBX/x.pgn: a folder that is a file
    REPORT_IS_IN_BOX = 3,       // the in-box is games.LST, the report list path
    IN_BOX_MISSING = 4,
    PGN_ENDS_IN_LST = 5,        // games.lst: the report list becomes games.LS
    PGN_WITHOUT_DOT = 6,
    IN_BOX_IS_DIRECTORY = 7,
    IN_BOX_IS_LAST_SCAN = 8,    // the in-box is LastScan.dat itself
    PGN_IS_LAST_SCAN = 9,       // the PGN path names LastScan.dat
    PGN_IS_DIRECTORY = 10,
    PGN_IS_IN_BOX_SPELT_OTHERWISE = 11,  // dir/./IN.MBX against dir/IN.MBX
};

constexpr int PROGRAM_RESULTS[8] = {33, 0, 2, 3, 11, 1, 32, 31};

// Calls around the scan, for a fuzz target that watches the in-box buffer:
// before it, with the size the in-box allocation will have (0 when it cannot
// be told); after the in-box is loaded (at the scan's first counter display
// or message, which come only after the load) and again after the scan.
struct ScanWatch {
    std::function<void(size_t)> before;
    std::function<void()> after;
};

// The recording shell, telling the watch when the scan has passed its load.
class WatchedShell : public RecordingShell {
public:
    explicit WatchedShell(const ScanWatch& watch) : watch_(watch) {}
    void DrawCounters(const ScanCounters& counters) override {
        Loaded();
        RecordingShell::DrawCounters(counters);
    }
    void ShowMessage(const char* text, int style) override {
        Loaded();
        RecordingShell::ShowMessage(text, style);
    }

private:
    void Loaded() {
        if (!loaded_ && watch_.after) watch_.after();
        loaded_ = true;
    }
    const ScanWatch& watch_;
    bool loaded_ = false;
};

inline std::string LastScanRecordBytes(const std::string& time36, const std::string& path) {
    std::string count(4, '\0');
    count[0] = 1;
    std::string record = time36;
    record.resize(36, '\0');
    record += path;
    record.resize(LAST_SCAN_RECORD_SIZE, '\0');
    return count + record;
}

// A LastScan.dat that a save has left: a count >= 1 and that many whole
// records after it.
inline bool LastScanWellFormed(const std::string& bytes) {
    if (bytes.size() < 4) return false;
    const int32_t count = static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) |
        (static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 8) |
        (static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 16) |
        (static_cast<uint32_t>(static_cast<unsigned char>(bytes[3])) << 24));
    return count >= 1 &&
           bytes.size() >= 4 + static_cast<uint64_t>(LAST_SCAN_RECORD_SIZE) *
                                   static_cast<uint64_t>(count);
}

inline bool SameTime(const BrokenDownTime& a, const BrokenDownTime& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The report list file's block for the lines of a report list: each line as
// the list gives it (99 characters at most) and CR LF, then two empty lines.
inline std::string ReportBlock(const std::vector<std::string>& lines) {
    std::string block;
    for (const std::string& line : lines) block += line.substr(0, REPORT_LINE_BUFFER - 1) + "\r\n";
    return block + "\r\n\r\n";
}

inline bool HasMessageStartingWith(const RecordingShell& shell, const std::string& prefix) {
    for (const RecordedMessage& m : shell.messages) {
        if (StartsWith(m.text, prefix)) return true;
    }
    return false;
}

// ---- the steps of RunScanInput ----

// One case, as the input's first bytes set it.
struct ScanCase {
    bool lastScanRecord;   // a LastScan.dat record for the in-box
    bool oldFiles;         // old PGN and report list files in place
    PathCase paths;
    int programResult;     // what the program start answers
    std::string time36;    // the LastScan.dat record's time bytes
    std::string inBox;     // the in-box's bytes
    std::string inBoxPath, pgnPath;
    char reportPath[PREF_TEXT_SIZE];
};

// Reads the case and sets the preference record of state from it.
inline ScanCase ReadScanCase(InputReader& in, const std::string& dir, QuendalState& state) {
    ScanCase c;
    Preferences& prefs = state.prefs;
    prefs.mailKind = SmallOrRaw(in.Byte(), 5);
    prefs.openMode = SmallOrRaw(in.Byte(), 4);
    const uint8_t flags = in.Byte();
    prefs.dateFilter = (flags & 1) ? 1 : 0;
    prefs.pgnOnly = (flags & 2) ? 1 : 0;
    prefs.stripRecentTags = (flags & 4) ? 1 : 0;
    prefs.skipAborted = (flags & 8) ? 1 : 0;
    prefs.runProgram = (flags & 16) ? 1 : 0;
    prefs.exitAfterRun = (flags & 32) ? 1 : 0;
    c.lastScanRecord = (flags & 64) != 0;
    c.oldFiles = (flags & 128) != 0;
    prefs.dateMode = SmallOrRaw(in.Byte(), 3);
    prefs.minOpponentRate = in.Int16();
    const uint8_t caseByte = in.Byte();
    c.paths = static_cast<PathCase>(caseByte & 0x0F);
    c.programResult = PROGRAM_RESULTS[(caseByte >> 4) & 7];
    TextField(in, prefs.subjectText);
    TextField(in, prefs.nickname);
    c.time36 = c.lastScanRecord ? in.Bytes(36) : std::string();
    c.inBox = in.Rest();
    CopyField(prefs.programPath, "chessbase");
    // Every '%' form the launch must not take for a format, and four "%s".
    CopyField(prefs.commandLine, "-f %s %d %n %x %%s %s%s%s %");

    c.inBoxPath = dir + "/IN.MBX";
    c.pgnPath = dir + "/games.pgn";
    switch (c.paths) {
        case PGN_IS_IN_BOX: c.pgnPath = c.inBoxPath; break;
        case PGN_UNDER_A_FILE: c.pgnPath = c.inBoxPath + "/x.pgn"; break;
        case REPORT_IS_IN_BOX: c.inBoxPath = dir + "/games.LST"; break;
        case PGN_ENDS_IN_LST: c.pgnPath = dir + "/games.lst"; break;
        case PGN_WITHOUT_DOT: c.pgnPath = dir + "/games"; break;
        case IN_BOX_IS_DIRECTORY: c.inBoxPath = dir + "/inbox.d"; break;
        case IN_BOX_IS_LAST_SCAN: c.inBoxPath = state.lastScanPath; break;
        case PGN_IS_LAST_SCAN: c.pgnPath = state.lastScanPath; break;
        case PGN_IS_DIRECTORY: c.pgnPath = dir + "/out.d"; break;
        case PGN_IS_IN_BOX_SPELT_OTHERWISE:
            c.pgnPath = c.inBoxPath;
            c.inBoxPath = dir + "/./IN.MBX";
            break;
        default: break;
    }
    CopyField(prefs.inBoxPath, c.inBoxPath.c_str());
    CopyField(prefs.pgnPath, c.pgnPath.c_str());
    CopyText(c.reportPath, sizeof c.reportPath, c.pgnPath.c_str());
    ReplaceExtension(c.reportPath, ".LST");
    if (EqualsNoCase(c.reportPath, c.pgnPath.c_str())) ReplaceExtension(c.reportPath, ".LS");
    return c;
}

// The files as the user left them.
inline void PlaceFiles(const ScanCase& c, const QuendalState& state) {
    if (c.lastScanRecord && c.paths != PGN_IS_LAST_SCAN) {
        WriteWhole(state.lastScanPath, LastScanRecordBytes(c.time36, c.inBoxPath));
    }
    if (c.oldFiles) {
        if (c.paths != PGN_IS_IN_BOX && c.paths != PGN_IS_IN_BOX_SPELT_OTHERWISE &&
            c.paths != PGN_UNDER_A_FILE && c.paths != PGN_IS_DIRECTORY) {
            WriteWhole(c.pgnPath, std::string("OLD PGN\r\n\0\xff no newline", 21));
        }
        if (c.paths != REPORT_IS_IN_BOX) WriteWhole(c.reportPath, "OLD REPORT\r\n");
    }
    if (c.paths == IN_BOX_IS_DIRECTORY) {
        mkdir(c.inBoxPath.c_str(), 0755);
    } else if (c.paths != IN_BOX_MISSING) {
        WriteWhole(c.inBoxPath, c.inBox);
    }
    if (c.paths == PGN_IS_DIRECTORY) mkdir(c.pgnPath.c_str(), 0755);
}

// The four files of a case at one moment.
struct ScanFiles {
    FileSnapshot inBox, pgn, report, lastScan;

    static ScanFiles Of(const ScanCase& c, const QuendalState& state) {
        return {FileSnapshot::Of(c.inBoxPath), FileSnapshot::Of(c.pgnPath), FileSnapshot::Of(c.reportPath),
                FileSnapshot::Of(state.lastScanPath)};
    }
};

// The in-box buffer's size, when the in-box is a file that will load.
inline size_t InBoxBufferSize(const FileSnapshot& inBox) {
    if (!inBox.exists || inBox.isDirectory) return 0;
    const std::string& b = inBox.bytes;
    size_t lineFeeds = 0;
    for (char ch : b) lineFeeds += (ch == '\n');
    const bool expands = b.find('\r') == std::string::npos && lineFeeds > 0;
    return b.size() + (expands ? lineFeeds : 0) + MAILBOX_RESERVE;
}

// A scan that could not start: one error message, no file touched, nothing
// listed, counted or started, and a cause that explains it.
inline void CheckFailedStart(Findings& f, const ScanCase& c, const ScanFiles& before, const ScanFiles& after,
                             const QuendalState& state, const RecordingShell& shell, const ScanCounters& previous) {
    f.Expect(shell.messages.size() == 1, "a scan that could not start showed not one message");
    f.Expect(!shell.messages.empty() && StartsWith(shell.messages[0].text, "Error: ") &&
                 shell.messages[0].style == MSG_INFORMATION,
             "a scan that could not start showed no error message");
    f.Expect(after.pgn.SameAs(before.pgn), "a scan that could not start touched the PGN file");
    f.Expect(after.report.SameAs(before.report), "a scan that could not start touched the report list file");
    f.Expect(after.lastScan.SameAs(before.lastScan), "a scan that could not start touched LastScan.dat");
    f.Expect(shell.lines.empty(), "a scan that could not start left lines in the report list");
    f.Expect(std::memcmp(&state.counters, &previous, sizeof previous) == 0,
             "a scan that could not start changed the counters");
    f.Expect(shell.programs.empty() && shell.exitCommands == 0, "a scan that could not start started a program");
    // A binary mail store is refused as it stands.
    const bool binaryStore =
        BinaryStoreOf(before.inBox.bytes.data(), static_cast<uint32_t>(before.inBox.bytes.size())) != nullptr;
    const bool mayFail = c.paths == PGN_IS_IN_BOX || c.paths == PGN_UNDER_A_FILE || c.paths == IN_BOX_MISSING ||
                         c.paths == IN_BOX_IS_DIRECTORY || c.paths == PGN_IS_DIRECTORY ||
                         c.paths == PGN_IS_IN_BOX_SPELT_OTHERWISE || binaryStore;
    f.Expect(mayFail, "a scan with usable files did not start");
}

// The counters and the report list of a scan that ran agree.
inline void CheckCountersAndList(Findings& f, const Preferences& before, const QuendalState& state,
                                 const RecordingShell& shell) {
    const ScanCounters& c = state.counters;
    f.Expect(c.messagesScanned >= 0 && c.gamesFound >= 0 && c.unrecognizedHeaders >= 0 && c.subjectOnly >= 0,
             "a counter is negative");
    f.Expect(static_cast<int64_t>(c.gamesFound) + c.unrecognizedHeaders + c.subjectOnly <= c.messagesScanned,
             "more verdicts than messages");
    f.Expect(!shell.counterDraws.empty(), "the counters were never drawn");

    const Preferences used = TerminatedTexts(state.prefs);
    const size_t summaryLines = used.nickname[0] != '\0' ? 11 : 0;
    f.Expect(shell.lines.size() == 2 + static_cast<size_t>(c.gamesFound) + summaryLines,
             "the report list does not hold the head, the games and the summary");
    for (int i = 0; i < c.gamesFound && static_cast<size_t>(i) + 2 < shell.lines.size(); ++i) {
        f.Expect(shell.lines[static_cast<size_t>(i) + 2].size() == GAME_LINE_WIDTH,
                 "a game line is not 60 characters long");
    }
    if (before.dateFilter && before.dateMode != DATE_TODAY && before.dateMode != DATE_SINCE_LAST_SCAN) {
        f.Expect(state.prefs.dateFilter == 0, "a date mode out of range left the date filter on");
    }
}

// Create mode makes the file anew; any other mode keeps the old bytes as an
// exact prefix; the games end it.
inline void CheckPgnFile(Findings& f, const Preferences& before, const ScanFiles& was, const ScanFiles& is,
                         int32_t games) {
    const bool create = before.openMode == OPEN_CREATE;
    if (create) {
        f.Expect(games > 0 || is.pgn.bytes.empty(), "a new PGN file without games is not empty");
    } else {
        f.Expect(StartsWith(is.pgn.bytes, was.pgn.bytes), "appending lost bytes of the old PGN file");
        f.Expect(games > 0 || is.pgn.bytes == was.pgn.bytes, "appending no game changed the PGN file");
    }
    if (games > 0) {
        f.Expect(EndsWith(is.pgn.bytes, "\r\n\r\n"), "the PGN file does not end with its last game");
        f.Expect(is.pgn.bytes.size() >= (create ? 0 : was.pgn.bytes.size()) + 4u * static_cast<size_t>(games),
                 "the PGN file is shorter than its games");
    }
}

// A scan without games shows its message (and the date hint when a date
// filter read no date), and saves nothing more.
inline void CheckNoGames(Findings& f, const ScanCase& c, const ScanFiles& was, const ScanFiles& is,
                         const QuendalState& state, const RecordingShell& shell) {
    const bool hint = shell.messages.size() == 2 && StartsWith(shell.messages[1].text, "The date filter took none of the ");
    f.Expect((shell.messages.size() == 1 || hint) && !shell.messages.empty() &&
                 shell.messages[0].text == "Sorry, I've not founded any chess games." &&
                 shell.messages[0].style == MSG_INFORMATION,
             "a scan without games did not show only its message");
    f.Expect(!hint || (TerminatedTexts(state.prefs).dateFilter && state.counters.unrecognizedHeaders > 0),
             "the date hint came without a date filter that read no date");
    f.Expect(is.report.SameAs(was.report), "a scan without games touched the report list file");
    f.Expect(is.lastScan.SameAs(was.lastScan) || c.paths == PGN_IS_LAST_SCAN,
             "a scan without games touched LastScan.dat");
    f.Expect(shell.programs.empty(), "a scan without games started a program");
}

// LastScan.dat holds the save's time for the in-box, or a refused save left
// it alone; the report list file is the old bytes (none in create mode) and
// the list, or a refused one left it alone.
inline void CheckRegistryAndReport(Findings& f, const ScanCase& c, const Preferences& before, const ScanFiles& was,
                                   const ScanFiles& is, QuendalState& state, const RecordingShell& shell) {
    if (HasMessageStartingWith(shell, "Error: I can't save last scanning date")) {
        f.Expect(is.lastScan.SameAs(was.lastScan) || c.paths == PGN_IS_LAST_SCAN,
                 "a refused save changed LastScan.dat");
    } else {
        f.Expect(LastScanWellFormed(is.lastScan.bytes), "LastScan.dat is not well formed after a save");
        f.Expect(LoadLastScan(state) == 1, "the in-box saved is not found in LastScan.dat");
        f.Expect(SameTime(state.lastScanTime, LocalTime(FIXED_NOW)), "LastScan.dat does not hold the time of the save");
    }
    const bool reportRefused = HasMessageStartingWith(shell, "Error while opening list report file");
    if (reportRefused) {
        f.Expect(is.report.SameAs(was.report), "a report list file that could not be opened changed");
    } else {
        const std::string kept = before.openMode == OPEN_CREATE ? std::string() : was.report.bytes;
        f.Expect(is.report.bytes == kept + ReportBlock(shell.lines),
                 "the report list file is not the old bytes followed by the list");
    }
    if (c.paths == REPORT_IS_IN_BOX) f.Expect(reportRefused, "the report list was written over the in-box");
}

// The scan ends with its summary message, or with the program start and the
// Exit command that follows a start that was made.
inline void CheckEnding(Findings& f, const ScanCase& c, const Preferences& before, const RecordingShell& shell) {
    if (!before.runProgram) {
        f.Expect(!shell.messages.empty() && StartsWith(shell.messages.back().text, "Import chess games terminated") &&
                     shell.messages.back().style == MSG_WARNING,
                 "the scan did not end with its summary message");
        f.Expect(shell.programs.empty(), "a program was started though none was to run");
        return;
    }
    f.Expect(shell.programs.size() == 1, "the program was not started once");
    if (!shell.programs.empty()) {
        f.Expect(StartsWith(shell.programs[0], "chessbase -f "), "the command does not begin with the program");
        f.Expect(shell.programs[0].find('%' + std::string("n")) != std::string::npos,
                 "a '%' of the command line was taken as a format");
    }
    const int r = c.programResult;
    const bool failed = r == 0 || r == 2 || r == 3 || r == 11;
    f.Expect(shell.exitCommands == ((!failed && before.exitAfterRun) ? 1 : 0),
             "the Exit command does not follow the program start");
}

// ---- the runner ----

// What one scan of a case left: its start, the files, the shell's records,
// the counters and statistics.
struct ScanOutcome {
    bool started = false;
    ScanFiles before, after;
    Preferences prefsBefore;
    WatchedShell shell;
    ScanCounters counters;
    PlayerStats stats;
    explicit ScanOutcome(const ScanWatch& watch) : shell(watch) {}
};

// The scan of the input, the message loop on one thread (loopThreads 0) or
// split into parts of partBytes read ahead on loopThreads threads. state is
// the scan's state afterwards.
inline void ScanInputOnce(const uint8_t* data, size_t size, const std::string& dir, unsigned loopThreads,
                          size_t partBytes, QuendalState& state, ScanCase& c, ScanOutcome& o,
                          const ScanWatch& watch) {
    ClearDirectory(dir);
    InputReader in(data, size);
    StartupLoad(state, dir.c_str());
    state.clock = [] { return FIXED_NOW; };
    state.loopThreads = loopThreads;
    state.loopPartBytes = partBytes;
    c = ReadScanCase(in, dir, state);
    PlaceFiles(c, state);

    o.before = ScanFiles::Of(c, state);
    o.prefsBefore = state.prefs;
    o.shell.programResult = c.programResult;
    state.counters = ScanCounters{7, 7, 7, 7};
    if (watch.before) watch.before(InBoxBufferSize(o.before.inBox));
    o.started = ScanMailbox(state, o.shell);
    if (watch.after) watch.after();
    o.after = ScanFiles::Of(c, state);
    o.counters = state.counters;
    o.stats = state.stats;
}

// The scan with its loop split into parts of a few bytes (1 to 97, from the
// input's size) read ahead on two threads leaves everything as the loop on
// one thread does.
inline void CheckSplitLoop(Findings& f, const uint8_t* data, size_t size, const std::string& dir,
                           const ScanOutcome& one, const ScanWatch& watch) {
    QuendalState state;
    ScanCase c;
    ScanOutcome split(watch);
    ScanInputOnce(data, size, dir, 2, 1 + size % 97, state, c, split, watch);
    // Files of two runs: the same bytes (their times differ).
    auto same = [](const FileSnapshot& a, const FileSnapshot& b) {
        return a.exists == b.exists && a.isDirectory == b.isDirectory && a.bytes == b.bytes;
    };
    f.Expect(split.started == one.started, "the split loop did not start as the one-thread loop");
    f.Expect(same(split.after.pgn, one.after.pgn), "the split loop wrote another PGN file");
    f.Expect(same(split.after.report, one.after.report), "the split loop wrote another report list file");
    f.Expect(same(split.after.lastScan, one.after.lastScan), "the split loop left another LastScan.dat");
    f.Expect(split.shell.lines == one.shell.lines, "the split loop listed other lines");
    f.Expect(split.shell.counterDraws.size() == one.shell.counterDraws.size() &&
                 std::equal(split.shell.counterDraws.begin(), split.shell.counterDraws.end(),
                            one.shell.counterDraws.begin(),
                            [](const ScanCounters& a, const ScanCounters& b) {
                                return std::memcmp(&a, &b, sizeof a) == 0;
                            }),
             "the split loop drew other counters");
    bool sameMessages = split.shell.messages.size() == one.shell.messages.size();
    for (size_t i = 0; sameMessages && i < one.shell.messages.size(); ++i) {
        sameMessages = split.shell.messages[i].text == one.shell.messages[i].text &&
                       split.shell.messages[i].style == one.shell.messages[i].style;
    }
    f.Expect(sameMessages, "the split loop showed other messages");
    f.Expect(split.shell.redraws == one.shell.redraws && split.shell.programs == one.shell.programs &&
                 split.shell.exitCommands == one.shell.exitCommands,
             "the split loop redrew or started otherwise");
    f.Expect(std::memcmp(&split.counters, &one.counters, sizeof one.counters) == 0 &&
                 std::memcmp(&split.stats, &one.stats, sizeof one.stats) == 0,
             "the split loop counted otherwise");
}

inline std::string RunScanInput(const uint8_t* data, size_t size, const std::string& dir,
                                const ScanWatch& watch = ScanWatch()) {
    QuendalState state;
    ScanCase c;
    ScanOutcome o(watch);
    ScanInputOnce(data, size, dir, 0, 0, state, c, o, watch);
    const ScanFiles& before = o.before;
    const ScanFiles& after = o.after;
    const Preferences& prefsBefore = o.prefsBefore;
    const WatchedShell& shell = o.shell;
    const ScanCounters previous = {7, 7, 7, 7};

    Findings f;
    f.Expect(after.inBox.SameAs(before.inBox), "the in-box was changed");
    f.Expect(std::strcmp(state.prefs.inBoxPath, prefsBefore.inBoxPath) == 0 &&
                 std::strcmp(state.prefs.pgnPath, prefsBefore.pgnPath) == 0,
             "the scan changed a path of the preference record");
    if (!o.started) {
        CheckFailedStart(f, c, before, after, state, shell, previous);
    } else {
        CheckCountersAndList(f, prefsBefore, state, shell);
        CheckPgnFile(f, prefsBefore, before, after, state.counters.gamesFound);
        if (state.counters.gamesFound == 0) {
            CheckNoGames(f, c, before, after, state, shell);
        } else {
            CheckRegistryAndReport(f, c, prefsBefore, before, after, state, shell);
            CheckEnding(f, c, prefsBefore, shell);
        }
    }
    if (f.First().empty()) CheckSplitLoop(f, data, size, dir, o, watch);
    return f.First();
}

}  // namespace hostile
