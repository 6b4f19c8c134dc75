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

inline std::string RunScanInput(const uint8_t* data, size_t size, const std::string& dir,
                                const ScanWatch& watch = ScanWatch()) {
    ClearDirectory(dir);
    InputReader in(data, size);

    QuendalState state;
    StartupLoad(state, dir.c_str());
    state.clock = [] { return FIXED_NOW; };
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
    const bool lastScanRecord = (flags & 64) != 0;
    const bool oldFiles = (flags & 128) != 0;
    prefs.dateMode = SmallOrRaw(in.Byte(), 3);
    prefs.minOpponentRate = in.Int16();
    const uint8_t caseByte = in.Byte();
    const PathCase paths = static_cast<PathCase>(caseByte & 0x0F);
    const int programResult = PROGRAM_RESULTS[(caseByte >> 4) & 7];
    TextField(in, prefs.subjectText);
    TextField(in, prefs.nickname);
    const std::string time36 = lastScanRecord ? in.Bytes(36) : std::string();
    const std::string inBox = in.Rest();
    CopyField(prefs.programPath, "chessbase");
    // Every '%' form the launch must not take for a format, and four "%s".
    CopyField(prefs.commandLine, "-f %s %d %n %x %%s %s%s%s %");

    std::string inBoxPath = dir + "/IN.MBX";
    std::string pgnPath = dir + "/games.pgn";
    switch (paths) {
        case PGN_IS_IN_BOX: pgnPath = inBoxPath; break;
        case PGN_UNDER_A_FILE: pgnPath = inBoxPath + "/x.pgn"; break;
        case REPORT_IS_IN_BOX: inBoxPath = dir + "/games.LST"; break;
        case PGN_ENDS_IN_LST: pgnPath = dir + "/games.lst"; break;
        case PGN_WITHOUT_DOT: pgnPath = dir + "/games"; break;
        case IN_BOX_IS_DIRECTORY: inBoxPath = dir + "/inbox.d"; break;
        case IN_BOX_IS_LAST_SCAN: inBoxPath = state.lastScanPath; break;
        case PGN_IS_LAST_SCAN: pgnPath = state.lastScanPath; break;
        case PGN_IS_DIRECTORY: pgnPath = dir + "/out.d"; break;
        case PGN_IS_IN_BOX_SPELT_OTHERWISE:
            pgnPath = inBoxPath;
            inBoxPath = dir + "/./IN.MBX";
            break;
        default: break;
    }
    CopyField(prefs.inBoxPath, inBoxPath.c_str());
    CopyField(prefs.pgnPath, pgnPath.c_str());
    char reportPath[PREF_TEXT_SIZE];
    CopyText(reportPath, sizeof reportPath, pgnPath.c_str());
    ReplaceExtension(reportPath, ".LST");
    if (EqualsNoCase(reportPath, pgnPath.c_str())) ReplaceExtension(reportPath, ".LS");

    // The files as the user left them.
    if (lastScanRecord && paths != PGN_IS_LAST_SCAN) {
        WriteWhole(state.lastScanPath, LastScanRecordBytes(time36, inBoxPath));
    }
    if (oldFiles) {
        if (paths != PGN_IS_IN_BOX && paths != PGN_IS_IN_BOX_SPELT_OTHERWISE &&
            paths != PGN_UNDER_A_FILE && paths != PGN_IS_DIRECTORY) {
            WriteWhole(pgnPath, std::string("OLD PGN\r\n\0\xff no newline", 21));
        }
        if (paths != REPORT_IS_IN_BOX) WriteWhole(reportPath, "OLD REPORT\r\n");
    }
    if (paths == IN_BOX_IS_DIRECTORY) {
        mkdir(inBoxPath.c_str(), 0755);
    } else if (paths != IN_BOX_MISSING) {
        WriteWhole(inBoxPath, inBox);
    }
    if (paths == PGN_IS_DIRECTORY) mkdir(pgnPath.c_str(), 0755);

    const FileSnapshot inBoxBefore = FileSnapshot::Of(inBoxPath);
    const FileSnapshot pgnBefore = FileSnapshot::Of(pgnPath);
    const FileSnapshot reportBefore = FileSnapshot::Of(reportPath);
    const FileSnapshot lastScanBefore = FileSnapshot::Of(state.lastScanPath);
    const Preferences prefsBefore = prefs;

    WatchedShell shell(watch);
    shell.programResult = programResult;
    const ScanCounters previous = {7, 7, 7, 7};
    state.counters = previous;

    // The in-box buffer's size, when the in-box is a file that will load.
    size_t bufferSize = 0;
    if (inBoxBefore.exists && !inBoxBefore.isDirectory) {
        const std::string& b = inBoxBefore.bytes;
        size_t lineFeeds = 0;
        for (char c : b) lineFeeds += (c == '\n');
        const bool expands = b.find('\r') == std::string::npos && lineFeeds > 0;
        bufferSize = b.size() + (expands ? lineFeeds : 0) + MAILBOX_RESERVE;
    }
    if (watch.before) watch.before(bufferSize);
    const bool started = ScanMailbox(state, shell);
    if (watch.after) watch.after();

    Findings f;
    const FileSnapshot inBoxAfter = FileSnapshot::Of(inBoxPath);
    const FileSnapshot pgnAfter = FileSnapshot::Of(pgnPath);
    const FileSnapshot reportAfter = FileSnapshot::Of(reportPath);
    const FileSnapshot lastScanAfter = FileSnapshot::Of(state.lastScanPath);
    const ScanCounters& c = state.counters;

    f.Expect(inBoxAfter.SameAs(inBoxBefore), "the in-box was changed");
    f.Expect(std::strcmp(prefs.inBoxPath, prefsBefore.inBoxPath) == 0 &&
                 std::strcmp(prefs.pgnPath, prefsBefore.pgnPath) == 0,
             "the scan changed a path of the preference record");

    if (!started) {
        f.Expect(shell.messages.size() == 1, "a scan that could not start showed not one message");
        f.Expect(!shell.messages.empty() && StartsWith(shell.messages[0].text, "Error: ") &&
                     shell.messages[0].style == MSG_INFORMATION,
                 "a scan that could not start showed no error message");
        f.Expect(pgnAfter.SameAs(pgnBefore), "a scan that could not start touched the PGN file");
        f.Expect(reportAfter.SameAs(reportBefore),
                 "a scan that could not start touched the report list file");
        f.Expect(lastScanAfter.SameAs(lastScanBefore),
                 "a scan that could not start touched LastScan.dat");
        f.Expect(shell.lines.empty(), "a scan that could not start left lines in the report list");
        f.Expect(std::memcmp(&c, &previous, sizeof c) == 0,
                 "a scan that could not start changed the counters");
        f.Expect(shell.programs.empty() && shell.exitCommands == 0,
                 "a scan that could not start started a program");
        // A binary mail store is refused as it stands.
        const bool binaryStore =
            BinaryStoreOf(inBoxBefore.bytes.data(), static_cast<uint32_t>(inBoxBefore.bytes.size())) != nullptr;
        const bool mayFail = paths == PGN_IS_IN_BOX || paths == PGN_UNDER_A_FILE ||
                             paths == IN_BOX_MISSING || paths == IN_BOX_IS_DIRECTORY ||
                             paths == PGN_IS_DIRECTORY || paths == PGN_IS_IN_BOX_SPELT_OTHERWISE ||
                             binaryStore;
        f.Expect(mayFail, "a scan with usable files did not start");
        return f.First();
    }

    f.Expect(c.messagesScanned >= 0 && c.gamesFound >= 0 && c.unrecognizedHeaders >= 0 &&
                 c.subjectOnly >= 0,
             "a counter is negative");
    f.Expect(static_cast<int64_t>(c.gamesFound) + c.unrecognizedHeaders + c.subjectOnly <=
                 c.messagesScanned,
             "more verdicts than messages");
    f.Expect(!shell.counterDraws.empty(), "the counters were never drawn");

    const Preferences used = TerminatedTexts(prefs);
    const size_t summaryLines = used.nickname[0] != '\0' ? 11 : 0;
    f.Expect(shell.lines.size() == 2 + static_cast<size_t>(c.gamesFound) + summaryLines,
             "the report list does not hold the head, the games and the summary");
    for (int i = 0; i < c.gamesFound && static_cast<size_t>(i) + 2 < shell.lines.size(); ++i) {
        f.Expect(shell.lines[static_cast<size_t>(i) + 2].size() == GAME_LINE_WIDTH,
                 "a game line is not 60 characters long");
    }
    if (prefsBefore.dateFilter && prefsBefore.dateMode != DATE_TODAY &&
        prefsBefore.dateMode != DATE_SINCE_LAST_SCAN) {
        f.Expect(prefs.dateFilter == 0, "a date mode out of range left the date filter on");
    }

    // The PGN file.
    const bool create = prefsBefore.openMode == OPEN_CREATE;
    if (create) {
        f.Expect(c.gamesFound > 0 || pgnAfter.bytes.empty(), "a new PGN file without games is not empty");
    } else {
        f.Expect(StartsWith(pgnAfter.bytes, pgnBefore.bytes),
                 "appending lost bytes of the old PGN file");
        f.Expect(c.gamesFound > 0 || pgnAfter.bytes == pgnBefore.bytes,
                 "appending no game changed the PGN file");
    }
    if (c.gamesFound > 0) {
        f.Expect(EndsWith(pgnAfter.bytes, "\r\n\r\n"), "the PGN file does not end with its last game");
        f.Expect(pgnAfter.bytes.size() >= (create ? 0 : pgnBefore.bytes.size()) + 4u * c.gamesFound,
                 "the PGN file is shorter than its games");
    }

    if (c.gamesFound == 0) {
        // After it, the hint of a date filter that read no date, when one
        // was on and game mails went unread.
        const bool hint = shell.messages.size() == 2 &&
                          StartsWith(shell.messages[1].text, "The date filter took none of the ");
        f.Expect((shell.messages.size() == 1 || hint) && !shell.messages.empty() &&
                     shell.messages[0].text == "Sorry, I've not founded any chess games." &&
                     shell.messages[0].style == MSG_INFORMATION,
                 "a scan without games did not show only its message");
        f.Expect(!hint || (used.dateFilter && c.unrecognizedHeaders > 0),
                 "the date hint came without a date filter that read no date");
        f.Expect(reportAfter.SameAs(reportBefore), "a scan without games touched the report list file");
        f.Expect(lastScanAfter.SameAs(lastScanBefore) || paths == PGN_IS_LAST_SCAN,
                 "a scan without games touched LastScan.dat");
        f.Expect(shell.programs.empty(), "a scan without games started a program");
        return f.First();
    }

    // LastScan.dat, then the report list file.
    const bool saveRefused = HasMessageStartingWith(shell, "Error: I can't save last scanning date");
    if (saveRefused) {
        f.Expect(lastScanAfter.SameAs(lastScanBefore) || paths == PGN_IS_LAST_SCAN,
                 "a refused save changed LastScan.dat");
    } else {
        f.Expect(LastScanWellFormed(lastScanAfter.bytes), "LastScan.dat is not well formed after a save");
        f.Expect(LoadLastScan(state) == 1, "the in-box saved is not found in LastScan.dat");
        f.Expect(SameTime(state.lastScanTime, LocalTime(FIXED_NOW)),
                 "LastScan.dat does not hold the time of the save");
    }
    const bool reportRefused = HasMessageStartingWith(shell, "Error while opening list report file");
    if (reportRefused) {
        f.Expect(reportAfter.SameAs(reportBefore), "a report list file that could not be opened changed");
    } else {
        const std::string block = ReportBlock(shell.lines);
        const std::string kept = create ? std::string() : reportBefore.bytes;
        f.Expect(reportAfter.bytes == kept + block,
                 "the report list file is not the old bytes followed by the list");
    }
    if (paths == REPORT_IS_IN_BOX) f.Expect(reportRefused, "the report list was written over the in-box");

    if (!prefsBefore.runProgram) {
        f.Expect(!shell.messages.empty() &&
                     StartsWith(shell.messages.back().text, "Import chess games terminated") &&
                     shell.messages.back().style == MSG_WARNING,
                 "the scan did not end with its summary message");
        f.Expect(shell.programs.empty(), "a program was started though none was to run");
    } else {
        f.Expect(shell.programs.size() == 1, "the program was not started once");
        if (!shell.programs.empty()) {
            f.Expect(StartsWith(shell.programs[0], "chessbase -f "), "the command does not begin with the program");
            f.Expect(shell.programs[0].find('%' + std::string("n")) != std::string::npos,
                     "a '%' of the command line was taken as a format");
        }
        const bool failed = programResult == 0 || programResult == 2 || programResult == 3 ||
                            programResult == 11;
        f.Expect(shell.exitCommands == ((!failed && prefsBefore.exitAfterRun) ? 1 : 0),
                 "the Exit command does not follow the program start");
    }
    return f.First();
}

}  // namespace hostile
