// Bad input gets a clear message and loses nothing: an in-box or a PGN file
// that cannot be used stops the scan before anything is written; a registry
// that cannot be written is reported and the scan still completes; preference
// files of any length or content give a record that scans as it says; the
// in-box is never written, not even its time stamp; any mode but create
// keeps the old PGN and report list bytes as an exact prefix. The inputs the
// fuzz targets found to fail are kept in tests/fixtures/hostile/ and run here
// through the same checks.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/last_scan_check.h"
#include "fuzz/mime_check.h"
#include "fuzz/prefs_check.h"
#include "fuzz/scan_check.h"
#include "fault_hooks.h"
#include "fuzz/text_check.h"
#include "scan_harness.h"

namespace {

using hostile::FileSnapshot;

const std::string GAME =
    PgnGame("Anna", "Bruno", "1-0", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 {Black resigns} 1-0", "1998.10.10");
const std::string TAKEN = EudoraMessage("FICS game report Anna vs Bruno", GAME);
const char OLD_PGN_BYTES[] = "[Event \"old\"]\r\n\r\n1. d4 *\r\n\0\xff no line end";
const std::string OLD_PGN(OLD_PGN_BYTES, sizeof OLD_PGN_BYTES - 1);
const std::string OLD_REPORT = "Anna's games of period: [1 May 1998]\r\n\r\n\r\n";

// Puts a file's modification time in 2001, so that any write shows even when
// it happens within the same second as the file was made.
void AgeFile(const std::string& path) {
    const struct timespec times[2] = {{979000000, 0}, {979000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void WriteAged(const std::string& path, const std::string& bytes) {
    WriteFileBytes(path, bytes);
    AgeFile(path);
}

// The report list file's block for the scan's list.
std::string Block(const RecordingShell& shell) { return hostile::ReportBlock(shell.lines); }

// ---- a scan that cannot start ----

struct FailedStart {
    const char* name;
    // Makes the harness's files as the case needs them; returns the hook of
    // the failure seam that the scan runs under (none when empty).
    std::function<FaultHook(ScanHarness&)> prepare;
    bool inBoxMessage;  // the in-box's message; else the PGN file's
};

void PrintTo(const FailedStart& c, std::ostream* os) { *os << c.name; }

const FailedStart FAILED_STARTS[] = {
    {"MissingInBox", [](ScanHarness&) { return FaultHook(); }, true},
    {"InBoxIsADirectory",
     [](ScanHarness& h) {
         EXPECT_EQ(mkdir(h.InBox().c_str(), 0755), 0);
         return FaultHook();
     },
     true},
    // A file of mode 000 can still be read by root, so the system's refusal
    // comes from the failure seam as well: the case runs for every user.
    {"UnreadableInBox",
     [](ScanHarness& h) {
         WriteAged(h.InBox(), TAKEN);
         EXPECT_EQ(chmod(h.InBox().c_str(), 0), 0);
         return Refused(FileService::OPEN, h.InBox());
     },
     true},
    {"PgnInAMissingFolder",
     [](ScanHarness& h) {
         WriteAged(h.InBox(), TAKEN);
         CopyField(h.state.prefs.pgnPath, h.dir.File("missing/games.pgn").c_str());
         return FaultHook();
     },
     false},
    // A folder that is a file: the open fails even for root.
    {"PgnUnderAFile",
     [](ScanHarness& h) {
         WriteAged(h.InBox(), TAKEN);
         CopyField(h.state.prefs.pgnPath, (h.Pgn() + "/x.pgn").c_str());
         return FaultHook();
     },
     false},
    {"PgnIsADirectory",
     [](ScanHarness& h) {
         WriteAged(h.InBox(), TAKEN);
         EXPECT_EQ(mkdir(h.dir.File("out.pgn").c_str(), 0755), 0);
         CopyField(h.state.prefs.pgnPath, h.dir.File("out.pgn").c_str());
         return FaultHook();
     },
     false},
    // As above: root may write a file of mode 0444.
    {"ReadOnlyPgn",
     [](ScanHarness& h) {
         WriteAged(h.InBox(), TAKEN);
         EXPECT_EQ(chmod(h.Pgn().c_str(), 0444), 0);
         return Refused(FileService::OPEN, h.Pgn());
     },
     false},
    {"PgnIsTheInBox",
     [](ScanHarness& h) {
         WriteAged(h.InBox(), TAKEN);
         CopyField(h.state.prefs.pgnPath, h.InBox().c_str());
         return FaultHook();
     },
     false},
};

class BadInputFailedStart : public testing::TestWithParam<FailedStart> {};

// Whatever stops the scan before its loop, in create mode as in append mode:
// one message naming the file, and every file of the user's exactly as it
// was, its time stamp included.
TEST_P(BadInputFailedStart, ShowsItsMessageAndTouchesNoFile) {
    const FailedStart& c = GetParam();
    for (uint8_t mode : {OPEN_CREATE, OPEN_APPEND}) {
        SCOPED_TRACE(std::string("openMode ") + std::to_string(mode));
        ScanHarness h;
        WriteAged(h.Pgn(), OLD_PGN);
        WriteAged(h.Report(), OLD_REPORT);
        WriteAged(h.LastScan(), hostile::LastScanRecordBytes(std::string(36, '\x01'), h.InBox()));
        h.state.prefs.openMode = mode;
        const FaultHook refusal = c.prepare(h);
        const std::string pgnPath = h.state.prefs.pgnPath;
        const std::vector<std::string> files = {h.InBox(), h.Pgn(), pgnPath, h.Report(), h.LastScan()};
        std::vector<FileSnapshot> before;
        for (const std::string& file : files) before.push_back(FileSnapshot::Of(file));
        h.state.counters = ScanCounters{3, 4, 5, 6};

        {
            ScopedFaultHook hook(refusal);
            EXPECT_FALSE(ScanMailbox(h.state, h.shell));
        }

        ASSERT_EQ(h.shell.messages.size(), 1u);
        EXPECT_EQ(h.shell.messages[0].text,
                  c.inBoxMessage
                      ? "Error: I can't open file \"" + h.InBox() + "\"."
                      : "Error: I can't open (or create) output PGN games file \"" + pgnPath + "\".");
        EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION);
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_TRUE(FileSnapshot::Of(files[i]).SameAs(before[i])) << files[i] << " was touched";
        }
        const ScanCounters& k = h.state.counters;
        EXPECT_TRUE(k.messagesScanned == 3 && k.gamesFound == 4 && k.unrecognizedHeaders == 5 &&
                    k.subjectOnly == 6)
            << "the counters stay as the previous scan left them";
        EXPECT_TRUE(h.shell.lines.empty());
        EXPECT_TRUE(h.shell.programs.empty());
        chmod(h.InBox().c_str(), 0644);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputFailedStart, testing::ValuesIn(FAILED_STARTS),
                         [](const testing::TestParamInfo<FailedStart>& info) { return info.param.name; });

// ---- a registry that cannot be written ----

struct RegistryCase {
    const char* name;
    std::function<void(ScanHarness&)> prepare;  // after the in-box is written
};

void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

const RegistryCase REGISTRY_CASES[] = {
    {"UnderAFile",
     [](ScanHarness& h) {
         WriteFileBytes(h.dir.File("plain"), "x");
         CopyText(h.state.lastScanPath, sizeof h.state.lastScanPath, h.dir.File("plain/LastScan.dat").c_str());
     }},
    {"ADirectory", [](ScanHarness& h) { EXPECT_EQ(mkdir(h.LastScan().c_str(), 0755), 0); }},
    // The in-box named by the registry's path: saving would write the mail.
    {"TheInBox",
     [](ScanHarness& h) {
         WriteAged(h.LastScan(), TAKEN);
         CopyField(h.state.prefs.inBoxPath, h.LastScan().c_str());
     }},
    // The PGN file named by the registry's path: saving would write into
    // the games just imported.
    {"ThePgnFile", [](ScanHarness& h) { CopyField(h.state.prefs.pgnPath, h.LastScan().c_str()); }},
};

class BadInputRegistry : public testing::TestWithParam<RegistryCase> {};

TEST_P(BadInputRegistry, SaveIsReportedAndTheScanCompletes) {
    ScanHarness h;
    h.state.prefs.stripRecentTags = 0;  // the game is written as it stands
    WriteAged(h.InBox(), TAKEN);
    GetParam().prepare(h);
    const std::string inBoxPath = h.state.prefs.inBoxPath;
    const std::string pgnPath = h.state.prefs.pgnPath;
    char reportPath[256];
    CopyText(reportPath, sizeof reportPath, pgnPath.c_str());
    ReplaceExtension(reportPath, ".LST");
    const FileSnapshot inBoxBefore = FileSnapshot::Of(inBoxPath);

    ASSERT_TRUE(ScanMailbox(h.state, h.shell));

    EXPECT_EQ(h.state.counters.gamesFound, 1);
    ASSERT_EQ(h.shell.messages.size(), 2u);
    EXPECT_EQ(h.shell.messages[0].text, "Error: I can't save last scanning date in \"" +
                                            std::string(h.state.lastScanPath) + "\" file.");
    EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION);
    EXPECT_EQ(h.shell.messages[1].text,
              "Import chess games terminated\r\n\r\nImported 1 chess games and saved in \"" + pgnPath +
                  "\".\r\nGames report list saved in \"" + reportPath + "\"");
    EXPECT_EQ(h.shell.messages[1].style, MSG_WARNING);
    EXPECT_EQ(ReadFileBytes(pgnPath), GAME + "\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(reportPath), Block(h.shell));
    EXPECT_TRUE(FileSnapshot::Of(inBoxPath).SameAs(inBoxBefore));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputRegistry, testing::ValuesIn(REGISTRY_CASES),
                         [](const testing::TestParamInfo<RegistryCase>& info) { return info.param.name; });

// ---- preference files ----

std::string RecordBytes(const Preferences& prefs) {
    return std::string(reinterpret_cast<const char*>(&prefs), sizeof prefs);
}

// A start directory whose Quendal.prf holds the bytes given, read by the
// start-up load as at every start of the tool.
struct StartWith {
    TempDir dir;
    QuendalState state;
    RecordingShell shell;

    explicit StartWith(const std::string& preferenceFile) {
        WriteFileBytes(dir.File("Quendal.prf"), preferenceFile);
        StartupLoad(state, dir.path().c_str());
        state.clock = [] { return time_t{884000000}; };
    }
};

// An empty preference file can be opened, so the record keeps every default,
// the bare "MyGames.pgn" included; the default in-box does not exist here and
// the scan says so and writes nothing, not even a PGN file.
TEST(BadInputPreferenceFile, EmptyFileKeepsTheDefaultsAndTheScanWritesNothing) {
    const FileSnapshot strayPgn = FileSnapshot::Of("MyGames.pgn");
    StartWith s("");
    EXPECT_EQ(RecordBytes(s.state.prefs), RecordBytes(DefaultPreferences()));
    EXPECT_FALSE(ScanMailbox(s.state, s.shell));
    ASSERT_EQ(s.shell.messages.size(), 1u);
    EXPECT_EQ(s.shell.messages[0].text, "Error: I can't open file \"c:\\eudora\\IN.MBX\".");
    EXPECT_TRUE(FileSnapshot::Of("MyGames.pgn").SameAs(strayPgn));
    EXPECT_FALSE(FileIsThere(s.dir.File("LastScan.dat")));
}

// The record a test writes: the two paths in the directory, the rest given.
Preferences RecordIn(const TempDir& dir) {
    Preferences prefs = DefaultPreferences();
    CopyField(prefs.inBoxPath, dir.File("IN.MBX").c_str());
    CopyField(prefs.pgnPath, dir.File("g.pgn").c_str());
    return prefs;
}

// A short file replaces the record's first bytes only: here the in-box path
// and the beginning of the PGN path field, which holds the whole path.
TEST(BadInputPreferenceFile, ShortFileSetsItsFieldsAndTheDefaultsDoTheRest) {
    TempDir paths;  // only to form paths short enough for 44 bytes
    const Preferences written = RecordIn(paths);
    ASSERT_LT(std::strlen(written.pgnPath), 44u);
    StartWith s(RecordBytes(written).substr(0, 300));
    ASSERT_STREQ(s.state.prefs.inBoxPath, written.inBoxPath);
    ASSERT_STREQ(s.state.prefs.pgnPath, written.pgnPath);
    EXPECT_EQ(RecordBytes(s.state.prefs).substr(300), RecordBytes(DefaultPreferences()).substr(300));

    WriteFileBytes(written.inBoxPath, TAKEN);
    ASSERT_TRUE(ScanMailbox(s.state, s.shell));
    EXPECT_EQ(s.state.counters.gamesFound, 1);
    const std::string pgn = ReadFileBytes(written.pgnPath);
    EXPECT_EQ(pgn.size(), GAME.size() + 4);
    EXPECT_EQ(pgn.find("[Mode"), std::string::npos) << "tag blanking is on by default";
}

// A longer file gives its first 1564 bytes; what follows is never used.
TEST(BadInputPreferenceFile, LongFileGivesItsFirstRecord) {
    TempDir paths;
    Preferences written = RecordIn(paths);
    CopyField(written.nickname, "anna");
    StartWith s(RecordBytes(written) + std::string(700, '\xee'));
    EXPECT_EQ(RecordBytes(s.state.prefs), RecordBytes(written));
    WriteFileBytes(written.inBoxPath, TAKEN);
    ASSERT_TRUE(ScanMailbox(s.state, s.shell));
    EXPECT_EQ(s.state.stats.played, 1);
    EXPECT_EQ(s.state.stats.won, 1);
}

// A record from a damaged or foreign file: texts without a NUL, flags of any
// non-zero value, every kind out of range. It is taken as stored and scans
// on the safe side: an unknown in-box kind reads as Eudora, an unknown open
// mode appends (nothing is emptied), an unknown date mode turns the date
// filter off; no text is read past its field and no '%' is a format.
TEST(BadInputPreferenceFile, GarbageRecordScansOnTheSafeSide) {
    TempDir paths;
    Preferences written = RecordIn(paths);
    std::memcpy(written.subjectText, "FICS\0", 5);
    std::memset(written.subjectText + 5, 0xEE, sizeof written.subjectText - 5);
    std::memset(written.nickname, 'N', sizeof written.nickname);
    std::memset(written.programPath, 'P', sizeof written.programPath);
    std::memset(written.commandLine, '%', sizeof written.commandLine);
    std::memcpy(written.commandLine, "%s%n%d%s", 8);
    written.minOpponentRate = -5;
    written.pgnOnly = written.stripRecentTags = written.runProgram = 0x41414141;
    written.exitAfterRun = written.skipAborted = 0x41414141;
    written.mailKind = written.openMode = written.dateFilter = written.dateMode = 0x41;
    StartWith s(RecordBytes(written));
    ASSERT_EQ(RecordBytes(s.state.prefs), RecordBytes(written));

    WriteFileBytes(written.inBoxPath, TAKEN);
    WriteFileBytes(written.pgnPath, OLD_PGN);
    ASSERT_TRUE(ScanMailbox(s.state, s.shell));

    EXPECT_EQ(s.state.counters.gamesFound, 1) << "read as a Eudora in-box";
    EXPECT_EQ(ReadFileBytes(written.pgnPath).substr(0, OLD_PGN.size()), OLD_PGN) << "appended";
    EXPECT_EQ(s.state.prefs.dateFilter, 0) << "an unknown date mode turns the filter off";
    ASSERT_EQ(s.shell.programs.size(), 1u);
    EXPECT_EQ(s.shell.programs[0], std::string(255, 'P') + " " + std::string(written.pgnPath) + "%n%d" +
                                       std::string(written.pgnPath) + std::string(247, '%'));
    EXPECT_EQ(s.shell.exitCommands, 1);
    ASSERT_GE(s.shell.lines.size(), 2u);
    EXPECT_EQ(s.shell.lines[0].substr(0, 255), std::string(255, 'N')) << "the nickname ends at its field";
}

// ---- the in-box is never written ----

struct InBoxKind {
    const char* name;
    std::string bytes;
    uint8_t mailKind;
};

void PrintTo(const InBoxKind& c, std::ostream* os) { *os << c.name; }

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

const InBoxKind IN_BOX_KINDS[] = {
    // NUL bytes become blanks in memory only.
    {"CrLfWithNulBytes", std::string("\0\0junk\0", 7) + TAKEN + std::string("\0", 1), MAIL_EUDORA},
    // Every LF becomes CR LF in memory only.
    {"BareLineFeeds", WithoutCarriageReturns(TAKEN), MAIL_EUDORA},
    {"Microsoft", TAKEN, MAIL_MICROSOFT},
};

class BadInputInBoxUntouched : public testing::TestWithParam<InBoxKind> {};

// A read-only in-box scans as any other; neither its bytes nor its mode nor
// its time stamp change, also when tag pairs are blanked in the game written.
TEST_P(BadInputInBoxUntouched, ReadOnlyInBoxScansAndStaysAsItWas) {
    for (int strip : {1, 0}) {
        SCOPED_TRACE(strip ? "tag blanking on" : "tag blanking off");
        ScanHarness h;
        WriteAged(h.InBox(), GetParam().bytes);
        ASSERT_EQ(chmod(h.InBox().c_str(), 0444), 0);
        h.state.prefs.mailKind = GetParam().mailKind;
        h.state.prefs.stripRecentTags = strip;
        const FileSnapshot before = FileSnapshot::Of(h.InBox());
        struct stat mode;

        ASSERT_TRUE(ScanMailbox(h.state, h.shell));

        EXPECT_EQ(h.state.counters.gamesFound, 1);
        const std::string pgn = h.PgnBytes();
        EXPECT_EQ(pgn.find("TimeControl") == std::string::npos, strip == 1) << pgn;
        EXPECT_TRUE(FileSnapshot::Of(h.InBox()).SameAs(before));
        ASSERT_EQ(stat(h.InBox().c_str(), &mode), 0);
        EXPECT_EQ(mode.st_mode & 0777, 0444u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputInBoxUntouched, testing::ValuesIn(IN_BOX_KINDS),
                         [](const testing::TestParamInfo<InBoxKind>& info) { return info.param.name; });

// An in-box whose name is the report list path of the PGN file: the list is
// not written over it in any mode (create would delete it first); the list's
// message comes, then the final message naming "NO FILE".
TEST(BadInputInBoxUntouched, InBoxNamedLikeTheReportListIsNotWritten) {
    for (uint8_t mode : {OPEN_CREATE, OPEN_APPEND}) {
        ScanHarness h;
        const std::string inBox = h.dir.File("games.LST");
        WriteAged(inBox, TAKEN);
        CopyField(h.state.prefs.inBoxPath, inBox.c_str());
        h.state.prefs.openMode = mode;
        const FileSnapshot before = FileSnapshot::Of(inBox);

        ASSERT_TRUE(ScanMailbox(h.state, h.shell));

        ASSERT_EQ(h.shell.messages.size(), 2u);
        EXPECT_EQ(h.shell.messages[0].text, "Error while opening list report file: \"" + inBox + "\".");
        EXPECT_NE(h.shell.messages[1].text.find("Games report list"), std::string::npos);
        EXPECT_TRUE(hostile::EndsWith(h.shell.messages[1].text, " \"NO FILE\""));
        EXPECT_TRUE(FileSnapshot::Of(inBox).SameAs(before)) << "openMode " << int(mode);
    }
}

// ---- append mode keeps what was there ----

class BadInputAppend : public testing::TestWithParam<uint8_t> {};

// In append mode, and in every mode out of range, the old PGN and report
// list files are an exact prefix of the new ones, byte for byte (NUL bytes
// and a missing last line end included), scan after scan.
TEST_P(BadInputAppend, OldBytesStayAnExactPrefix) {
    ScanHarness h;
    h.state.prefs.openMode = GetParam();
    h.state.prefs.stripRecentTags = 0;  // the game is written as it stands
    WriteAged(h.Pgn(), OLD_PGN);
    WriteAged(h.Report(), OLD_REPORT);
    std::string pgn = OLD_PGN;
    std::string report = OLD_REPORT;
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_TRUE(h.Scan(TAKEN));
        pgn += GAME + "\r\n\r\n";
        report += Block(h.shell);
        EXPECT_EQ(h.PgnBytes(), pgn) << "scan " << scan;
        EXPECT_EQ(h.ReportBytes(), report) << "scan " << scan;
        ASSERT_FALSE(h.shell.messages.empty());
        EXPECT_NE(h.shell.messages.back().text.find("and added to \"" + h.Pgn() +
                                                    "\".\r\nGames report list added to"),
                  std::string::npos);
        h.shell = RecordingShell();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BadInputAppend, testing::Values(OPEN_APPEND, 0, 3, 255),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                             return "openMode" + std::to_string(info.param);
                         });

// ---- the inputs the fuzz targets found to fail ----

std::vector<std::string> HostileFixtures() {
    const std::string directory = std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures/hostile";
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (hostile::EndsWith(name, ".bin")) names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each kept input runs through the checks of the target that found it; a
// name that fits no target fails, so that none is silently left out.
TEST(BadInputHostileFixtures, EachRunsCleanThroughItsTarget) {
    const std::vector<std::string> names = HostileFixtures();
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string bytes =
            ReadFileBytes(std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures/hostile/" + name);
        const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
        TempDir dir;
        std::string failure = "no target for this name";
        if (hostile::StartsWith(name, "scan-")) failure = hostile::RunScanInput(data, bytes.size(), dir.path());
        if (hostile::StartsWith(name, "prefs-")) failure = hostile::RunPrefsInput(data, bytes.size(), dir.path());
        if (hostile::StartsWith(name, "last_scan-")) {
            failure = hostile::RunLastScanInput(data, bytes.size(), dir.path());
        }
        if (hostile::StartsWith(name, "text-")) failure = hostile::RunTextInput(data, bytes.size());
        if (hostile::StartsWith(name, "mime-")) failure = hostile::RunMimeInput(data, bytes.size());
        EXPECT_EQ(failure, "");
    }
}

}  // namespace

// The preference file and the files the record names never overwrite each
// other: a PGN path naming the preference file stops the scan before anything
// is written, and the record is never saved over its own in-box or PGN file.
TEST(BadInputPreferenceFile, PgnPathNamingThePreferenceFileStopsTheScan) {
    ScanHarness h;
    const std::string record = std::string(1564, 'r');
    WriteFileBytes(h.state.preferencePath, record);
    CopyField(h.state.prefs.pgnPath, h.state.preferencePath);
    EXPECT_FALSE(h.Scan(EudoraMessage("FICS game report", PgnGame("anna", "bruno", "1-0", "1. e4 1-0"))));
    ASSERT_EQ(h.shell.messages.size(), 1u);
    EXPECT_EQ(h.shell.messages[0].text,
              "Error: I can't open (or create) output PGN games file \"" +
                  std::string(h.state.preferencePath) + "\".");
    EXPECT_EQ(ReadFileBytes(h.state.preferencePath), record);
}

TEST(BadInputPreferenceFile, RecordIsNeverSavedOverItsInBoxOrPgnFile) {
    ScanHarness h;
    const std::string inBox = Crlf("From a@b Mon Jan 05 09:05:00 1998\nSubject: mail\n\nbody\n");
    const std::string games = "[White \"anna\"]\r\n";
    WriteFileBytes(h.InBox(), inBox);
    WriteFileBytes(h.Pgn(), games);
    WritePreferenceFile(h.state.prefs, h.InBox().c_str());
    WritePreferenceFile(h.state.prefs, h.Pgn().c_str());
    EXPECT_EQ(ReadFileBytes(h.InBox()), inBox);
    EXPECT_EQ(ReadFileBytes(h.Pgn()), games);
    WritePreferenceFile(h.state.prefs, h.dir.File("other.prf").c_str());
    EXPECT_EQ(ReadFileBytes(h.dir.File("other.prf")).size(), 1564u);
}
