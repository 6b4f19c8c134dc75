// Whole scans in the 32-bit program, with each set of vector forms it
// chooses among, against the native build: tests/win32/run.sh turns the fuzz
// seeds (or, after a long fuzz run, a sample of what it kept) into in-boxes
// (make_scan_cases.sh), has the native companion (quendal-scan, with the
// built-in preferences, nickname "anna" and plain-text games too) scan each
// of them and names the folder in QUENDAL_SCAN_CASES. Each case there holds
// IN.MBX, the companion's PGN file and report list file (expected.pgn and
// expected.lst, when it wrote them) and expected.ran (1 unless its exit
// status said the scan could not start or its files were not saved). This
// program scans IN.MBX with the same preferences, in a fresh folder of the
// case for each set of forms, with a shell that keeps the report list as the
// companion's does, and must write the same bytes. The report list's scan
// time is the one difference allowed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/processor.h"
#include "engine/scan.h"
#include "engine/state.h"
#include "recording_shell.h"
#include "settings/preferences.h"

namespace {

// The whole file, or "(none)" when there is none.
std::string FileOrNone(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(none)";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The report list with the moment of the scan left out of its head.
std::string WithoutScanTime(std::string list) {
    const std::string mark = " scanned in date: ";
    for (size_t at = list.find(mark); at != std::string::npos; at = list.find(mark, at + 1)) {
        const size_t lineEnd = list.find_first_of("\r\n", at);
        list.replace(at + mark.size(), (lineEnd == std::string::npos ? list.size() : lineEnd) - at - mark.size(),
                     "(time)");
    }
    return list;
}

const char* FormsName() { return ProcessorHasAvx2() ? "avx2" : ProcessorHasSse2() ? "sse2" : "none"; }

TEST(WholeScanWin32, WritesWhatTheNativeScanWrites) {
    const char* folder = std::getenv("QUENDAL_SCAN_CASES");
    if (folder == nullptr || folder[0] == '\0') GTEST_SKIP() << "QUENDAL_SCAN_CASES names no folder of cases";
    std::ifstream list(std::string(folder) + "\\cases.txt");
    ASSERT_TRUE(list) << "no cases.txt in " << folder;
    std::vector<std::string> cases;
    for (std::string name; std::getline(list, name);) {
        if (!name.empty()) cases.push_back(name);
    }
    ASSERT_FALSE(cases.empty());

    size_t withGames = 0;
    for (const std::string& name : cases) {
        const std::string dir = std::string(folder) + "\\" + name;
        const std::string work = dir + "\\" + FormsName();
        CreateDirectoryA(work.c_str(), nullptr);
        const std::string pgn = work + "\\g.pgn";
        DeleteFileA(pgn.c_str());
        DeleteFileA((work + "\\g.LST").c_str());
        DeleteFileA((work + "\\LastScan.dat").c_str());

        QuendalState state;
        StartupLoad(state, work.c_str());
        state.prefs = DefaultPreferences();
        CopyField(state.prefs.inBoxPath, (dir + "\\IN.MBX").c_str());
        CopyField(state.prefs.pgnPath, pgn.c_str());
        CopyField(state.prefs.nickname, "anna");
        state.prefs.pgnOnly = 0;
        RecordingShell shell;
        // As the companion tells it: a scan that could not start, or whose
        // files were not saved whole, did not run.
        const bool ran = ScanMailbox(state, shell) && !state.fileNotSaved;

        EXPECT_EQ(ran ? "1" : "0", FileOrNone(dir + "\\expected.ran").substr(0, 1)) << name;
        const std::string written = FileOrNone(pgn);
        EXPECT_TRUE(written == FileOrNone(dir + "\\expected.pgn")) << name << ": another PGN file";
        EXPECT_TRUE(WithoutScanTime(FileOrNone(work + "\\g.LST")) ==
                    WithoutScanTime(FileOrNone(dir + "\\expected.lst")))
            << name << ": another report list file";
        if (written != "(none)" && !written.empty()) ++withGames;
    }
    // The seeds hold game mails, and about half of the fuzz inputs kept
    // write games too: a run where few cases wrote a game checked little of
    // the game path.
    EXPECT_GT(withGames, cases.size() / 4);
}

}  // namespace
