// Writes that fail, and scans that meet: a full disk is never reported as
// success. Every write of the PGN file, the report list file, LastScan.dat
// and the preference file is checked; a failed one is reported with its file
// named, taken back (append mode keeps the old bytes exactly) and makes the
// companion exit with 2. Failures come from the failure seam of the file
// services and from a real 64 KiB volume. Two scans at once never mix their
// bytes: the second one on the same PGN file is refused, and two saves of
// LastScan.dat both land.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "companion_run.h"
#include "engine/scan.h"
#include "engine/state.h"
#include "fault_hooks.h"
#include "platform/fault_seam.h"
#include "platform/files.h"
#include "scan_harness.h"
#include "settings/last_scan.h"
#include "settings/preferences.h"
#include "small_volume.h"

namespace {

enum class Failure {
    FILLS_UP,  // the disk fills up: a write fails once room bytes have gone, and so does every later one
    ONCE,      // one write fails after room bytes, the later ones go through
    AT_CLOSE,  // every write goes through, the check at the end fails
};

// The file at path lies on a disk that fails as told.
FaultHook FailingDisk(const std::string& path, size_t room, Failure failure = Failure::FILLS_UP) {
    auto left = std::make_shared<size_t>(room);
    auto failed = std::make_shared<bool>(false);
    auto lock = std::make_shared<std::mutex>();
    return [=](const FileCall& call) {
        FileFault fault;
        if (path != call.path) return fault;
        std::lock_guard<std::mutex> held(*lock);
        if (failure == Failure::AT_CLOSE) {
            fault.fail = call.service == FileService::CLOSE;
        } else if (call.service == FileService::WRITE && !(failure == Failure::ONCE && *failed)) {
            if (call.count > *left) {
                fault.fail = true;
                fault.done = *left;
                *failed = true;
            }
            *left -= fault.fail ? *left : call.count;
        }
        return fault;
    };
}

std::string GameMail(const std::string& white, const std::string& black, const std::string& result) {
    return EudoraMessage("FICS game report", PgnGame(white, black, result, "1. e4 e5 2. Nf3 Nc6 " + result));
}

const std::string TWO_GAMES = GameMail("anna", "boris", "1-0") + GameMail("carl", "anna", "0-1");
const std::string OLD_PGN = "[Event \"kept\"]\r\n\r\n1. d4 d5 *\r\n\r\n";
const std::string OLD_REPORT = "an older list\r\n\r\n\r\n";

std::string PgnWriteError(const std::string& pgn) {
    return "Error: I can't write output PGN games file \"" + pgn +
           "\": the disk may be full. No games of this scan were saved.";
}
std::string PgnOpenError(const std::string& pgn) {
    return "Error: I can't open (or create) output PGN games file \"" + pgn + "\".";
}
std::string ReportWriteError(const std::string& report) {
    return "Error: I can't write list report file \"" + report + "\": the disk may be full.";
}
std::string ReportOpenError(const std::string& report) {
    return "Error while opening list report file: \"" + report + "\".";
}
std::string LastScanWriteError(const std::string& registry) {
    return "Error: I can't save last scanning date in \"" + registry + "\" file: the disk may be full.";
}
std::string LastScanOpenError(const std::string& registry) {
    return "Error: I can't save last scanning date in \"" + registry + "\" file.";
}
std::string FinalMessage(int games, const char* verb, const std::string& pgn, const std::string& report) {
    return "Import chess games terminated\r\n\r\nImported " + std::to_string(games) + " chess games and " +
           verb + " \"" + pgn + "\".\r\nGames report list " + verb + " \"" + report + "\"";
}

std::vector<std::string> Texts(const RecordingShell& shell) {
    std::vector<std::string> texts;
    for (const RecordedMessage& m : shell.messages) texts.push_back(m.text);
    return texts;
}

// The registry holds a record of another in-box, and with thisInBox one of
// the harness's own in-box too.
void FillRegistry(ScanHarness& h, bool thisInBox) {
    QuendalState other = h.state;
    RecordingShell quiet;
    CopyField(other.prefs.inBoxPath, h.dir.File("other.mbx").c_str());
    SaveLastScan(other, quiet);
    if (thisInBox) {
        other.clock = [] { return static_cast<time_t>(883000000); };
        CopyField(other.prefs.inBoxPath, h.InBox().c_str());
        SaveLastScan(other, quiet);
    }
}

// ---- the table of failed writes through the failure seam ----

enum class Target { PGN, REPORT, LAST_SCAN };

struct SeamCase {
    const char* name;
    Target target;
    bool append;       // append mode over old files; for LastScan.dat: the registry exists
    bool inPlace;      // LastScan.dat already holds the in-box: its time is written over
    Failure failure;
    size_t room;       // bytes that still reach the file before the failure
};

const SeamCase SEAM_CASES[] = {
    {"PgnCreate", Target::PGN, false, false, Failure::FILLS_UP, 100},
    {"PgnCreateNothingFits", Target::PGN, false, false, Failure::FILLS_UP, 0},
    {"PgnAppend", Target::PGN, true, false, Failure::FILLS_UP, 100},
    {"PgnAppendAtClose", Target::PGN, true, false, Failure::AT_CLOSE, 0},
    {"ReportCreate", Target::REPORT, false, false, Failure::FILLS_UP, 10},
    {"ReportAppend", Target::REPORT, true, false, Failure::FILLS_UP, 10},
    {"ReportAppendAtClose", Target::REPORT, true, false, Failure::AT_CLOSE, 0},
    {"LastScanCreate", Target::LAST_SCAN, false, false, Failure::FILLS_UP, 100},
    {"LastScanAppend", Target::LAST_SCAN, true, false, Failure::FILLS_UP, 100},
    {"LastScanCountNotWritten", Target::LAST_SCAN, true, false, Failure::FILLS_UP, 292},
    // A record written over in place takes no new room: only the one write
    // fails, and the old bytes can be written back.
    {"LastScanInPlace", Target::LAST_SCAN, true, true, Failure::ONCE, 20},
    {"LastScanAtClose", Target::LAST_SCAN, true, false, Failure::AT_CLOSE, 0},
};

void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

// The in-box, the old files of append mode and the registry, the same for
// the failing scan and for the scan that shows what a whole one writes.
void Prepare(ScanHarness& h, const SeamCase& c) {
    WriteFileBytes(h.InBox(), TWO_GAMES);
    if (!c.append) return;
    h.state.prefs.openMode = OPEN_APPEND;
    WriteFileBytes(h.Pgn(), OLD_PGN);
    WriteFileBytes(h.Report(), OLD_REPORT);
    FillRegistry(h, c.inPlace);
}

class SeamFailure : public testing::TestWithParam<SeamCase> {};

TEST_P(SeamFailure, IsReportedTakenBackAndNotCalledASuccess) {
    const SeamCase& c = GetParam();
    ScanHarness whole;
    Prepare(whole, c);
    ASSERT_TRUE(ScanMailbox(whole.state, whole.shell));
    ASSERT_FALSE(whole.state.fileNotSaved);

    ScanHarness h;
    Prepare(h, c);
    const std::string pgnBefore = h.PgnBytes();
    const std::string reportBefore = h.ReportBytes();
    const std::string registryBefore = ReadFileBytes(h.LastScan());
    const std::string failing = c.target == Target::PGN ? h.Pgn() : c.target == Target::REPORT ? h.Report()
                                                                                              : h.LastScan();
    bool ran;
    {
        ScopedFaultHook hook(FailingDisk(failing, c.room, c.failure));
        ran = ScanMailbox(h.state, h.shell);
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(h.state.fileNotSaved) << "the companion would exit with 0";
    EXPECT_TRUE(h.shell.programs.empty());
    const char* verb = c.append ? "added to" : "saved in";

    switch (c.target) {
        case Target::PGN:
            // Nothing of the scan is left, and nothing after it happens.
            EXPECT_EQ(Texts(h.shell), std::vector<std::string>{PgnWriteError(h.Pgn())});
            EXPECT_EQ(h.PgnBytes(), pgnBefore);
            EXPECT_EQ(h.ReportBytes(), reportBefore);
            EXPECT_EQ(FileIsThere(h.Report()), c.append);
            EXPECT_EQ(ReadFileBytes(h.LastScan()), registryBefore);
            EXPECT_EQ(FileIsThere(h.LastScan()), c.append);
            break;
        case Target::REPORT:
            EXPECT_EQ(Texts(h.shell), (std::vector<std::string>{ReportWriteError(h.Report()),
                                                                FinalMessage(2, verb, h.Pgn(), "NO FILE")}));
            EXPECT_EQ(h.PgnBytes(), whole.PgnBytes());
            EXPECT_EQ(h.ReportBytes(), reportBefore);
            EXPECT_EQ(ReadFileBytes(h.LastScan()).size(), ReadFileBytes(whole.LastScan()).size());
            EXPECT_EQ(LoadLastScan(h.state), 1);
            break;
        case Target::LAST_SCAN:
            EXPECT_EQ(Texts(h.shell), (std::vector<std::string>{LastScanWriteError(h.LastScan()),
                                                                FinalMessage(2, verb, h.Pgn(), h.Report())}));
            EXPECT_EQ(h.PgnBytes(), whole.PgnBytes());
            EXPECT_EQ(h.ReportBytes(), whole.ReportBytes());
            EXPECT_EQ(ReadFileBytes(h.LastScan()), registryBefore);
            break;
    }
    if (c.append) {
        EXPECT_EQ(h.PgnBytes().compare(0, OLD_PGN.size(), OLD_PGN), 0);
        EXPECT_EQ(h.ReportBytes().compare(0, OLD_REPORT.size(), OLD_REPORT), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, SeamFailure, testing::ValuesIn(SEAM_CASES),
                         [](const testing::TestParamInfo<SeamCase>& info) { return info.param.name; });

// ---- the game lines kept in a scratch file while the scan runs ----

// Enough games that the report list file's game lines fill several of its
// writes, with a summary after them.
std::string ManyGames(int count) {
    std::string inBox;
    for (int i = 0; i < count; ++i) {
        inBox += GameMail("anna", "player" + std::to_string(i), i % 3 == 0 ? "0-1" : "1-0");
    }
    return inBox;
}

struct SpoolCase {
    const char* name;
    const char* failing;  // SCRATCH_FILE, or "report" for the report list file
    Failure failure;
    size_t room;
    FileService refused;  // with failure ONCE and room 0: this service of the file is refused instead
    bool append;
};

// A scratch file that cannot be made, written, checked or read back costs
// nothing: the lines are fetched from the list, and the scan ends as a whole
// one. A report list file whose write fails among the game lines, after the
// head went through, is taken back whole.
const SpoolCase SPOOL_CASES[] = {
    {"ScratchNotMade", SCRATCH_FILE, Failure::ONCE, 0, FileService::OPEN, false},
    {"ScratchNotRead", SCRATCH_FILE, Failure::ONCE, 0, FileService::READ, true},
    {"ScratchFillsUp", SCRATCH_FILE, Failure::FILLS_UP, 5000, FileService::WRITE, false},
    {"ScratchFailsAtClose", SCRATCH_FILE, Failure::AT_CLOSE, 0, FileService::CLOSE, true},
    {"ReportAmongGameLinesCreate", "report", Failure::FILLS_UP, 9000, FileService::WRITE, false},
    {"ReportAmongGameLinesAppend", "report", Failure::FILLS_UP, 9000, FileService::WRITE, true},
    {"ReportAfterGameLines", "report", Failure::FILLS_UP, 300 * 62 + 150, FileService::WRITE, true},
};

void PrintTo(const SpoolCase& c, std::ostream* os) { *os << c.name; }

class SpoolFailure : public testing::TestWithParam<SpoolCase> {};

TEST_P(SpoolFailure, LeavesTheReportListWholeOrTakenBack) {
    const SpoolCase& c = GetParam();
    const std::string inBox = ManyGames(300);
    auto prepare = [&](ScanHarness& h) {
        WriteFileBytes(h.InBox(), inBox);
        CopyField(h.state.prefs.nickname, "anna");
        if (!c.append) return;
        h.state.prefs.openMode = OPEN_APPEND;
        WriteFileBytes(h.Pgn(), OLD_PGN);
        WriteFileBytes(h.Report(), OLD_REPORT);
    };
    ScanHarness whole;
    prepare(whole);
    ASSERT_TRUE(ScanMailbox(whole.state, whole.shell));
    ASSERT_GT(whole.ReportBytes().size(), 300u * 62);

    ScanHarness h;
    prepare(h);
    const std::string reportBefore = h.ReportBytes();
    const bool report = std::string(c.failing) == "report";
    const std::string failing = report ? h.Report() : c.failing;
    bool failed = false;  // the failure did happen
    {
        const FaultHook fault = c.failure == Failure::ONCE ? Refused(c.refused, failing)
                                                           : FailingDisk(failing, c.room, c.failure);
        ScopedFaultHook hook([&](const FileCall& call) {
            const FileFault answer = fault(call);
            if (answer.fail) failed = true;
            return answer;
        });
        ASSERT_TRUE(ScanMailbox(h.state, h.shell));
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(h.shell.lines, whole.shell.lines);
    EXPECT_EQ(h.PgnBytes(), whole.PgnBytes());
    const char* verb = c.append ? "added to" : "saved in";
    if (report) {
        EXPECT_TRUE(h.state.fileNotSaved);
        EXPECT_EQ(Texts(h.shell), (std::vector<std::string>{ReportWriteError(h.Report()),
                                                            FinalMessage(300, verb, h.Pgn(), "NO FILE")}));
        EXPECT_EQ(h.ReportBytes(), reportBefore);
    } else {
        EXPECT_FALSE(h.state.fileNotSaved);
        EXPECT_EQ(Texts(h.shell), std::vector<std::string>{FinalMessage(300, verb, h.Pgn(), h.Report())});
        EXPECT_EQ(h.ReportBytes(), whole.ReportBytes());
    }
}

INSTANTIATE_TEST_SUITE_P(GameLines, SpoolFailure, testing::ValuesIn(SPOOL_CASES),
                         [](const testing::TestParamInfo<SpoolCase>& info) { return info.param.name; });

// The preference file (the exit save, "Save preferences ...", --save-prefs):
// a failed write leaves an empty file, never a part of the record.
// A failed save keeps what the file held: the old record (or an older file
// of another length) comes back whole, and a file the save made is left
// empty. Old bytes that cannot be written back either leave an empty file,
// never a mixture of two records.
TEST(PreferenceFileFailure, IsReportedAndKeepsTheOldFile) {
    Preferences older = DefaultPreferences();
    CopyField(older.nickname, "Olga");
    const std::string record(reinterpret_cast<const char*>(&older), sizeof older);
    const std::string shorter = "a short older file";
    const std::string longer = record + "and some bytes after the record";
    const std::string none;
    struct Case {
        const char* name;
        const std::string& old;  // the file before the save; empty: none
        Failure failure;
        size_t room;
        bool emptied;  // the save leaves an empty file
    };
    const Case cases[] = {{"new", none, Failure::FILLS_UP, 1000, true},
                          {"existing, full disk", record, Failure::FILLS_UP, 0, false},
                          {"existing, part written", record, Failure::ONCE, 700, false},
                          {"shorter, part written", shorter, Failure::ONCE, 700, false},
                          {"longer, part written", longer, Failure::ONCE, 700, false},
                          {"existing, at close", record, Failure::AT_CLOSE, 0, false},
                          {"longer, at close", longer, Failure::AT_CLOSE, 0, false},
                          {"old bytes refused too", record, Failure::FILLS_UP, 700, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        QuendalState state;
        StartupLoad(state, dir.path().c_str());
        CopyField(state.prefs.nickname, "Zoe");
        const std::string path = dir.File("mine.prf");
        if (!c.old.empty()) WriteFileBytes(path, c.old);
        RecordingShell shell;
        bool saved;
        {
            ScopedFaultHook hook(FailingDisk(path, c.room, c.failure));
            saved = SavePreferenceFile(state, path.c_str(), shell);
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].text, "Error: I can't write preference file \"" + path + "\": the disk may be full.");
        EXPECT_EQ(shell.messages[0].style, MSG_INFORMATION);
        EXPECT_TRUE(FileIsThere(path));
        EXPECT_EQ(ReadFileBytes(path), c.emptied ? "" : c.old);
    }
}

// ---- a lock that another scan holds, an open the system refuses ----

// The PGN file's lock is never waited for; the other two are waited for a
// while, and one that never comes is a file that cannot be opened, as is a
// file that the system does not let the scan open. Nothing of the file is
// changed, in create mode either, but for the report list below.
TEST(LockOrOpenRefused, GivesTheFilesOpenMessageAndLeavesItAlone) {
    for (FileService refused : {FileService::LOCK, FileService::OPEN}) {
        SCOPED_TRACE(refused == FileService::LOCK ? "lock held" : "open refused");
        struct Case {
            const char* name;
            Target held;
            bool ran;
            std::vector<std::string> (*messages)(const ScanHarness& h);
        };
        const Case cases[] = {
            {"PGN file", Target::PGN, false,
             [](const ScanHarness& h) { return std::vector<std::string>{PgnOpenError(h.Pgn())}; }},
            {"report list file", Target::REPORT, true,
             [](const ScanHarness& h) {
                 return std::vector<std::string>{ReportOpenError(h.Report()), FinalMessage(2, "saved in", h.Pgn(), "NO FILE")};
             }},
            {"LastScan.dat", Target::LAST_SCAN, true,
             [](const ScanHarness& h) {
                 return std::vector<std::string>{LastScanOpenError(h.LastScan()),
                                                 FinalMessage(2, "saved in", h.Pgn(), h.Report())};
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ScanHarness h;
            WriteFileBytes(h.InBox(), TWO_GAMES);
            WriteFileBytes(h.Pgn(), OLD_PGN);
            WriteFileBytes(h.Report(), OLD_REPORT);
            FillRegistry(h, false);
            const std::string registryBefore = ReadFileBytes(h.LastScan());
            const std::string held = c.held == Target::PGN ? h.Pgn() : c.held == Target::REPORT ? h.Report()
                                                                                             : h.LastScan();
            bool ran;
            {
                ScopedFaultHook hook(Refused(refused, held));
                ran = ScanMailbox(h.state, h.shell);
            }
            EXPECT_EQ(ran, c.ran);
            EXPECT_EQ(h.state.fileNotSaved, c.ran);
            EXPECT_EQ(Texts(h.shell), c.messages(h));
            if (c.held == Target::PGN) {
                EXPECT_EQ(h.PgnBytes(), OLD_PGN);
            }
            // In create mode a report list that cannot be opened (a read-only
            // one) is deleted to be made anew; a lock held by another scan
            // keeps it.
            if (c.held == Target::REPORT && refused == FileService::OPEN) {
                EXPECT_FALSE(FileIsThere(h.Report()));
            } else if (c.held != Target::LAST_SCAN) {
                EXPECT_EQ(h.ReportBytes(), OLD_REPORT);
            }
            if (c.held != Target::REPORT) {
                EXPECT_EQ(ReadFileBytes(h.LastScan()), registryBefore);
            }
        }
    }
}

// The preference file and LastScan.dat that the system does not let the
// tool open: the record stays as it was and a save says so; the registry
// has no record, so the date filter since the last scan takes every mail.
TEST(OpenRefused, PreferenceFileAndRegistry) {
    ScanHarness h;
    const std::string record = h.dir.File("mine.prf");
    WritePreferenceFile(DefaultPreferences(), record.c_str());
    FillRegistry(h, true);
    Preferences prefs = h.state.prefs;
    CopyField(prefs.nickname, "Zoe");
    {
        ScopedFaultHook hook(Refused(FileService::OPEN, record));
        EXPECT_FALSE(ReadPreferenceFile(prefs, record.c_str()));
        EXPECT_STREQ(prefs.nickname, "Zoe");
        EXPECT_FALSE(SavePreferenceFile(h.state, record.c_str(), h.shell));
    }
    EXPECT_EQ(Texts(h.shell), std::vector<std::string>{"Error: I can't write preference file \"" + record + "\"."});
    EXPECT_EQ(ReadFileBytes(record).size(), sizeof(Preferences));
    EXPECT_EQ(LoadLastScan(h.state), 1);
    {
        ScopedFaultHook hook(Refused(FileService::OPEN, h.LastScan()));
        EXPECT_EQ(LoadLastScan(h.state), 0);
        EXPECT_EQ(h.state.lastScanTime.year, 0);
    }
}

// ---- two scans at once ----

// While a scan holds the PGN file (inside its loop, and while it writes the
// report list after the loop), the companion's scan of another in-box onto
// the same PGN path in create mode is refused and changes nothing: the first
// scan's files are exactly those of a scan alone.
TEST(TwoScans, TheSecondOnTheSamePgnFileIsRefused) {
    for (Target during : {Target::PGN, Target::REPORT}) {
        SCOPED_TRACE(during == Target::PGN ? "during the loop" : "during the report list");
        ScanHarness alone;
        WriteFileBytes(alone.InBox(), TWO_GAMES);
        ASSERT_TRUE(ScanMailbox(alone.state, alone.shell));

        ScanHarness h;
        WriteFileBytes(h.InBox(), TWO_GAMES);
        TempDir second;
        WriteFileBytes(second.File("other.mbx"), GameMail("dora", "emil", "1/2-1/2"));
        const std::string barrier = during == Target::PGN ? h.Pgn() : h.Report();
        auto done = std::make_shared<bool>(false);
        auto outcome = std::make_shared<CompanionOutcome>();
        const std::string secondStart = second.path();
        const std::vector<std::string> args = {"--in-box", second.File("other.mbx"), "--pgn", h.Pgn(),
                                               "--nickname", "anna", "--create"};
        {
            // The first write to that file runs the second scan to its end.
            ScopedFaultHook hook([=](const FileCall& call) {
                if (call.service == FileService::WRITE && barrier == call.path && !*done) {
                    *done = true;
                    *outcome = RunCompanion(secondStart, args);
                }
                return FileFault{};
            });
            ASSERT_TRUE(ScanMailbox(h.state, h.shell));
        }
        ASSERT_TRUE(*done);
        EXPECT_EQ(outcome->status, 2);
        EXPECT_EQ(outcome->err.substr(0, outcome->err.find('\n')), "message: " + PgnOpenError(h.Pgn()));
        EXPECT_EQ(outcome->out.find("dora"), std::string::npos);
        EXPECT_EQ(Texts(h.shell), std::vector<std::string>{FinalMessage(2, "saved in", h.Pgn(), h.Report())});
        EXPECT_EQ(h.PgnBytes(), alone.PgnBytes());
        EXPECT_EQ(h.ReportBytes(), alone.ReportBytes());
        EXPECT_FALSE(FileIsThere(second.File("LastScan.dat")));
    }
}

// The scan thread of each save, for the barrier below.
thread_local int saver = 0;

// Two saves of LastScan.dat at once, for two in-boxes: the first one is held
// right after it has read the record count, inside its lock, until the
// second has come to its own lock (or, without a lock, to its own read of
// the count, which would then find the same count and write its record over
// the first one's). Both records land.
TEST(TwoScans, TwoSavesOfTheRegistryBothLand) {
    TempDir dir;
    QuendalState first, second;
    for (QuendalState* state : {&first, &second}) {
        StartupLoad(*state, dir.path().c_str());
        state->clock = [] { return static_cast<time_t>(884000000); };
    }
    CopyField(first.prefs.inBoxPath, dir.File("first.mbx").c_str());
    CopyField(second.prefs.inBoxPath, dir.File("second.mbx").c_str());
    const std::string registry = first.lastScanPath;

    std::mutex lock;
    std::condition_variable changed;
    bool secondMayStart = false, secondArrived = false, firstHeld = false;
    ScopedFaultHook hook([&](const FileCall& call) {
        if (registry != call.path) return FileFault{};
        std::unique_lock<std::mutex> held(lock);
        if (saver == 1 && call.service == FileService::READ && !firstHeld) {
            firstHeld = true;
            secondMayStart = true;
            changed.notify_all();
            changed.wait_for(held, std::chrono::seconds(10), [&] { return secondArrived; });
        } else if (saver == 2 && (call.service == FileService::LOCK || call.service == FileService::READ)) {
            secondArrived = true;
            changed.notify_all();
        }
        return FileFault{};
    });

    RecordingShell firstShell, secondShell;
    std::thread one([&] {
        saver = 1;
        SaveLastScan(first, firstShell);
    });
    std::thread two([&] {
        saver = 2;
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait_for(held, std::chrono::seconds(10), [&] { return secondMayStart; });
        }
        SaveLastScan(second, secondShell);
    });
    one.join();
    two.join();

    EXPECT_TRUE(firstHeld && secondArrived) << "the barrier did not hold the saves together";
    EXPECT_TRUE(firstShell.messages.empty());
    EXPECT_TRUE(secondShell.messages.empty());
    const std::string bytes = ReadFileBytes(registry);
    ASSERT_EQ(bytes.size(), 4u + 2u * LAST_SCAN_RECORD_SIZE);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(LoadLastScan(first), 1);
    EXPECT_EQ(LoadLastScan(second), 1);
}

// ---- the companion: exit status and messages ----

TEST(CompanionOutput, ReportLinesThatCannotBeWrittenExitWithTwo) {
    for (StandardOutput output : {StandardOutput::CLOSED, StandardOutput::FULL}) {
        SCOPED_TRACE(output == StandardOutput::FULL ? "/dev/full" : "closed");
        if (output == StandardOutput::FULL && access("/dev/full", W_OK) != 0) {
            GTEST_SKIP() << "this system has no /dev/full";
        }
        ScanHarness alone;
        CopyField(alone.state.prefs.nickname, "anna");
        ASSERT_TRUE(alone.Scan(TWO_GAMES));
        TempDir dir;
        WriteFileBytes(dir.File("IN.MBX"), TWO_GAMES);
        const CompanionOutcome o = RunCompanion(dir.path(), {"--in-box", dir.File("IN.MBX"), "--pgn", dir.File("games.pgn"),
                                                    "--nickname", "anna"}, output);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("\nmessage: Error: I can't write on standard output.\n"), std::string::npos) << o.err;
        // The scan itself is whole: no report line went into one of its files.
        EXPECT_EQ(ReadFileBytes(dir.File("games.pgn")), alone.PgnBytes());
        EXPECT_EQ(ReadFileBytes(dir.File("games.LST")).size(), alone.ReportBytes().size());
    }
}

TEST(CompanionOutput, PrefsNamingADirectoryCannotBeRead) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("set.prf").c_str(), 0755), 0);
    const CompanionOutcome o = RunCompanion(dir.path(), {"--prefs", dir.File("set.prf")});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "message: Error: I can't read preference file \"" + dir.File("set.prf") + "\".\n");
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(FileIsThere(dir.File("MyGames.pgn")));
}

// ---- a real volume that fills up ----

constexpr size_t PAGE = SmallVolume::PAGE;

// An in-box whose PGN file is larger than the whole volume.
std::string ManyGames() {
    std::string inBox;
    for (int i = 0; i < 240; ++i) inBox += GameMail("anna", "boris" + std::to_string(i), "1-0");
    return inBox;
}

// A registry of 14 records: 4092 bytes, one page all but 4 bytes.
std::string FourteenRecords() {
    std::string bytes("\x0e\x00\x00\x00", 4);
    for (int i = 0; i < 14; ++i) {
        std::string record(LAST_SCAN_RECORD_SIZE, '\0');
        const std::string path = "/mail/box" + std::to_string(i);
        record.replace(36, path.size(), path);
        bytes += record;
    }
    return bytes;
}

struct VolumeCase {
    const char* name;
    Target target;   // the file that does not fit
    bool append;
};

const VolumeCase VOLUME_CASES[] = {
    {"PgnCreate", Target::PGN, false},       {"PgnAppend", Target::PGN, true},
    {"ReportCreate", Target::REPORT, false}, {"ReportAppend", Target::REPORT, true},
    {"LastScanCreate", Target::LAST_SCAN, false}, {"LastScanAppend", Target::LAST_SCAN, true},
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

class FullVolume : public testing::TestWithParam<VolumeCase> {};

// The companion on a volume that fills up: the message names the file that
// did not fit, the exit status is 2 and the bytes left are the old ones.
TEST_P(FullVolume, CompanionSaysSoAndExitsWithTwo) {
    const VolumeCase& c = GetParam();
    SmallVolume volume;
    if (!volume.mounted()) GTEST_SKIP() << "a 64 KiB tmpfs cannot be mounted here: " << volume.refused();
    TempDir outside;
    // LastScan.dat lies in the start directory: for its cases that is the
    // volume, and the PGN file lies outside it.
    const bool registryOnVolume = c.target == Target::LAST_SCAN;
    const std::string start = registryOnVolume ? volume.path() : outside.path();
    const std::string pgn = registryOnVolume ? outside.File("games.pgn") : volume.File("games.pgn");
    const std::string report = registryOnVolume ? outside.File("games.LST") : volume.File("games.LST");
    const std::string registry = start + "/LastScan.dat";
    const std::string inBox = outside.File("IN.MBX");
    WriteFileBytes(inBox, c.target == Target::PGN ? ManyGames() : TWO_GAMES);
    std::string pgnBefore, reportBefore, registryBefore;
    if (c.append) {
        // The old files each take one page; the new bytes need one more.
        pgnBefore = OLD_PGN;
        reportBefore = c.target == Target::REPORT ? std::string(PAGE - 100, 'r') + "\r\n\r\n\r\n" : OLD_REPORT;
        registryBefore = c.target == Target::LAST_SCAN ? FourteenRecords() : "";
        WriteFileBytes(pgn, pgnBefore);
        WriteFileBytes(report, reportBefore);
        if (!registryBefore.empty()) WriteFileBytes(registry, registryBefore);
    }
    // The PGN file of the report cases takes one more page of its own.
    volume.Fill(c.target == Target::REPORT && !c.append ? 1 : 0);

    std::vector<std::string> args = {"--in-box", inBox, "--pgn", pgn, "--nickname", "anna"};
    args.push_back(c.append ? "--append" : "--create");
    const CompanionOutcome o = RunCompanion(start, args);
    EXPECT_EQ(o.status, 2);
    const std::string first = o.err.substr(0, o.err.find('\n'));
    const std::string firstReportLine = "anna's games played in date: 5 January 1998";
    switch (c.target) {
        case Target::PGN:
            EXPECT_EQ(first, "message: " + PgnWriteError(pgn));
            EXPECT_EQ(ReadFileBytes(pgn), pgnBefore);
            EXPECT_EQ(FileIsThere(report), c.append);
            EXPECT_FALSE(FileIsThere(registry));
            break;
        case Target::REPORT:
            EXPECT_EQ(first, "message: " + ReportWriteError(report));
            EXPECT_NE(o.err.find(" | Games report list " + std::string(c.append ? "added to" : "saved in") +
                                 " \"NO FILE\"\n"),
                      std::string::npos)
                << o.err;
            EXPECT_NE(ReadFileBytes(pgn).find("[White \"carl\"]"), std::string::npos);
            EXPECT_TRUE(FileIsThere(registry));
            break;
        case Target::LAST_SCAN:
            EXPECT_EQ(first, "message: " + LastScanWriteError(registry));
            EXPECT_NE(o.err.find("Imported 2 chess games"), std::string::npos) << o.err;
            EXPECT_EQ(ReadFileBytes(pgn).substr(0, pgnBefore.size()), pgnBefore);
            EXPECT_NE(ReadFileBytes(pgn).find("[White \"carl\"]"), std::string::npos);
            EXPECT_EQ(ReadFileBytes(registry), registryBefore);
            break;
    }
    EXPECT_EQ(ReadFileBytes(report).substr(0, reportBefore.size()), reportBefore);
    if (c.target != Target::LAST_SCAN) {
        EXPECT_EQ(ReadFileBytes(report), reportBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, FullVolume, testing::ValuesIn(VOLUME_CASES),
                         [](const testing::TestParamInfo<VolumeCase>& info) { return info.param.name; });

// --save-prefs onto the full volume. (Replacing a preference file that is
// there always fits: its own page is given back first.)
TEST(FullVolumePreferences, SavePrefsSaysSoAndExitsWithTwo) {
    SmallVolume volume;
    if (!volume.mounted()) GTEST_SKIP() << "a 64 KiB tmpfs cannot be mounted here: " << volume.refused();
    TempDir start;
    volume.Fill(0);
    const CompanionOutcome o = RunCompanion(start.path(), {"--nickname", "Zoe", "--save-prefs", volume.File("zoe")});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "message: Error: I can't write preference file \"" + volume.File("zoe.prf") +
                         "\": the disk may be full.\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadFileBytes(volume.File("zoe.prf")), "");
}

}  // namespace
