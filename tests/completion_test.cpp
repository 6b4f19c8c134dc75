// The end of a scan: nothing but a message when no game was taken; else the
// last-scan time, the report list file beside the PGN file, and the final
// message or the start of the configured program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/scan.h"
#include "engine/state.h"
#include "fault_hooks.h"
#include "scan_harness.h"

namespace {

// Both the result argument and the end of the move text say 1-0, so the tag and the moves agree.
// The names are the part that varies, and a test can search the PGN file for them, as in [White
// "carl"].
std::string GameMail(const std::string& white, const std::string& black) {
    return EudoraMessage("FICS game report",
                         PgnGame(white, black, "1-0", "1. e4 e5 2. Nf3 Nc6 1-0"));
}

// The player anna stands in both games, once as White and once as Black, so a test that sets the
// nickname to anna has a game of that player on each side. The two mails are simply joined, as
// they would lie one after the other in an in-box.
const std::string TWO_GAMES = GameMail("anna", "boris") + GameMail("carl", "anna");

// The one verb is put in twice, for the PGN file and for the report list, because both files
// follow the same open mode. The report argument is quoted as it comes: a scan whose report could
// not be opened is expected to show "NO FILE" in that place, so callers pass those words instead
// of a path.
std::string FinalMessage(int games, const std::string& verb, const std::string& pgn,
                         const std::string& report) {
    return "Import chess games terminated\r\n\r\nImported " + std::to_string(games) +
           " chess games and " + verb + " \"" + pgn + "\".\r\nGames report list " + verb + " \"" +
           report + "\"";
}

// The block a scan adds to the report list file: every line with CR LF, then
// two empty lines.
std::string Block(const std::vector<std::string>& lines) {
    // For the single line "one line" the result is "one line" and three CR LF: one ends the line
    // and two make the empty lines. An empty list would still give the two empty lines.
    std::string block;
    for (const std::string& line : lines) block += line + "\r\n";
    return block + "\r\n\r\n";
}

// Runs body with the process's current directory set to dir.
void InDirectory(const std::string& dir, const std::function<void()>& body) {
    // The current directory belongs to the whole process, so it is kept here and put back at the
    // end; otherwise later tests would resolve relative names in the wrong folder. A failed ASSERT
    // inside body leaves body alone, so the way back is still taken. The ASSERT macros also
    // require this helper to return void.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    body();
    ASSERT_EQ(chdir(previous), 0);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    // A path that does not exist makes stat fail and gives false, so a directory that was removed
    // and one replaced by a plain file both fail the caller's check.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A recording shell that runs a check at the moment a program is started.
class CheckingShell : public RecordingShell {
public:
    std::function<void()> atStart;
    int StartProgram(const char* commandText) override {
        // The check runs before the base class handles the call, so it sees the files just as the
        // started program would find them. An empty atStart is skipped, because calling an empty
        // std::function throws. The base still decides the result, so programResult keeps working.
        if (atStart) atStart();
        return RecordingShell::StartProgram(commandText);
    }
};

}  // namespace

// ---- no game ----

TEST(CompleteScan, NoGameGivesOnlyTheSorryMessageAndTouchesNoFile) {
    for (bool runProgram : {false, true}) {
        SCOPED_TRACE(runProgram ? "runProgram on" : "runProgram off");
        ScanHarness h;
        h.state.prefs.runProgram = runProgram;
        // A program path is set in both rounds, so the empty program list further down comes from
        // the missing game and not from a missing path.
        CopyField(h.state.prefs.programPath, "/bin/true");
        ASSERT_TRUE(h.Scan(EudoraMessage("a letter", "no chess here\r\n")));
        ASSERT_EQ(h.state.counters.gamesFound, 0);
        // ASSERT and not EXPECT, since the next lines index the first message and would read
        // outside an empty vector.
        ASSERT_EQ(h.shell.messages.size(), 1u);
        EXPECT_EQ(h.shell.messages[0].text, "Sorry, I've not founded any chess games.");
        EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION);
        EXPECT_FALSE(FileIsThere(h.LastScan()));
        EXPECT_FALSE(FileIsThere(h.Report()));
        EXPECT_TRUE(h.shell.programs.empty());
        EXPECT_EQ(h.shell.exitCommands, 0);
        ASSERT_GE(h.shell.lines.size(), 2u);  // the head line is still shown
        // A find result of 0 means that the line begins with this text. The date behind it is left
        // unchecked, and a line without the text gives npos and fails.
        EXPECT_EQ(h.shell.lines[0].find("Unknown's games scanned in date: "), 0u);
    }
}

TEST(CompleteScan, NoGameLeavesAnEarlierRegistryAndReportAsTheyWere) {
    ScanHarness h;
    ASSERT_TRUE(h.Scan(GameMail("anna", "boris")));
    const std::string registry = ReadFileBytes(h.LastScan());
    const std::string report = h.ReportBytes();
    // These two checks make the later comparisons mean something: had the first scan written
    // nothing, two empty texts would compare equal and the test would pass for the wrong reason.
    ASSERT_EQ(registry.size(), 296u);
    ASSERT_FALSE(report.empty());

    // The clock moves on an hour so that a registry written again would hold another time and
    // differ in its bytes. Without this step a needless rewrite could go unnoticed.
    h.now += 3600;
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS news", "no game\r\n")));
    ASSERT_EQ(h.state.counters.gamesFound, 0);
    EXPECT_EQ(ReadFileBytes(h.LastScan()), registry);
    EXPECT_EQ(h.ReportBytes(), report);
}

// ---- the list made whole ----

// The scan says that its list is whole once, after its head is in and before
// the last files are written and the end's messages shown, whichever way it
// ends; nothing is added or inserted after that. A scan refused at its
// start never says so.
TEST(CompleteScan, ListIsSaidWholeOnceBeforeTheEndsFilesAndMessages) {
    struct Case {
        const char* name;
        std::string inBox;
        bool runProgram;
        bool reportIsDirectory;
        bool pgnRefused;  // every write of the PGN file fails
        size_t messages;  // shown by the scan's end
    };
    // The message counts follow from the way each scan ends. A plain scan shows its final message,
    // a started program replaces that message and leaves 0, and a report list that cannot be
    // opened adds an error before the final message and makes 2.
    const Case cases[] = {
        {"games", TWO_GAMES, false, false, false, 1},
        {"no game", EudoraMessage("a letter", "no chess here\r\n"), false, false, false, 1},
        {"program started", TWO_GAMES, true, false, false, 0},
        {"report list not opened", TWO_GAMES, false, true, false, 2},
        {"games not saved", TWO_GAMES, false, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanHarness h;
        h.state.prefs.runProgram = c.runProgram;
        CopyField(h.state.prefs.programPath, "/opt/chess/db");
        if (c.reportIsDirectory) {
            // A directory under the report's own name makes opening that file fail in a real way,
            // without a fault hook.
            ASSERT_EQ(mkdir(h.Report().c_str(), 0755), 0);
        }
        {
            // The braces end the hook's life together with the scan, so the checks below run
            // without it. Rows that refuse nothing pass an empty FaultHook.
            ScopedFaultHook hook(c.pgnRefused ? Refused(FileService::WRITE, h.Pgn()) : FaultHook());
            ASSERT_TRUE(h.Scan(c.inBox));
        }
        EXPECT_EQ(h.shell.completions, 1);
        EXPECT_EQ(h.shell.changesAfterComplete, 0);
        // The copy of the list taken at completion is compared with the list at the end, which
        // also catches a line whose text was changed without any line being added. The count of
        // messages at that moment must be 0, while the total checked last includes what the end of
        // the scan showed.
        EXPECT_EQ(h.shell.linesAtComplete, h.shell.lines);
        EXPECT_GE(h.shell.lines.size(), 2u);  // the head is in
        EXPECT_EQ(h.shell.messagesAtComplete, 0u);
        EXPECT_EQ(h.shell.messages.size(), c.messages);
    }
    ScanHarness refused;
    CopyField(refused.state.prefs.inBoxPath, refused.dir.File("missing.mbx").c_str());
    // ScanMailbox is called directly because this run must find no in-box at its path. It reports
    // false, and the completion count shows that the refusal came before the list was declared
    // whole.
    EXPECT_FALSE(ScanMailbox(refused.state, refused.shell));
    EXPECT_EQ(refused.shell.completions, 0);
}

// ---- the final message ----

TEST(CompleteScan, FinalMessageNamesBothFilesWithTheVerbOfTheOpenMode) {
    struct Case {
        uint8_t openMode;
        const char* verb;
    };
    // The third row gives a number in place of a named constant and expects the wording of append,
    // so the code has to test for create and treat this other value as append.
    const Case cases[] = {{OPEN_CREATE, "saved in"}, {OPEN_APPEND, "added to"}, {7, "added to"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        ScanHarness h;
        h.state.prefs.openMode = c.openMode;
        ASSERT_TRUE(h.Scan(TWO_GAMES));
        ASSERT_EQ(h.state.counters.gamesFound, 2);
        ASSERT_EQ(h.shell.messages.size(), 1u);
        EXPECT_EQ(h.shell.messages[0].text, FinalMessage(2, c.verb, h.Pgn(), h.Report()));
        // The styles are easy to mix up: the final message carries MSG_WARNING, while the message
        // for no games and the error for an unopened report carry MSG_INFORMATION.
        EXPECT_EQ(h.shell.messages[0].style, MSG_WARNING);
        EXPECT_TRUE(h.shell.programs.empty());
        EXPECT_EQ(ReadFileBytes(h.LastScan()).size(), 296u);
    }
}

// ---- the report list file ----

TEST(ReportListFile, CreateModeHoldsTheListOfThisScanAlone) {
    ScanHarness h;
    CopyField(h.state.prefs.nickname, "anna");
    // The old content is far longer than the new list. If create mode wrote over the file without
    // emptying it first, a tail of x characters would remain and the comparison of the whole file
    // would fail.
    WriteFileBytes(h.Report(), std::string(5000, 'x'));  // an older, longer file
    ASSERT_TRUE(h.Scan(TWO_GAMES));
    // With two games and this nickname the list has 15 lines, so the file must hold 17 CR LF in
    // all. Pinning the number here also keeps the comparison below from passing on an empty list.
    ASSERT_EQ(h.shell.lines.size(), 2u + 2u + 11u);
    const std::string bytes = h.ReportBytes();
    EXPECT_EQ(bytes, Block(h.shell.lines));
    // n lines ended by CR LF and two empty lines: n + 2 CR LF in all.
    size_t crlf = 0;
    // Each search starts two bytes behind the last hit, past the whole CR LF pair, so every pair
    // is counted once and the loop moves on until npos.
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) {
        ++crlf;
    }
    EXPECT_EQ(crlf, h.shell.lines.size() + 2);
    // The last six bytes are the CR LF of the last line and then the two empty lines, which is
    // what separates this block from one appended later.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "\r\n\r\n\r\n");
}

TEST(ReportListFile, AppendModeAddsEachScansBlockAtTheEnd) {
    ScanHarness h;
    h.state.prefs.openMode = OPEN_APPEND;
    ASSERT_FALSE(FileIsThere(h.Report()));
    ASSERT_TRUE(h.Scan(GameMail("anna", "boris")));  // a missing file is created
    // The lines are copied because the shell's list holds the latest scan alone; after the second
    // scan the first block could no longer be built from it.
    const std::vector<std::string> first = h.shell.lines;
    const std::string afterFirst = h.ReportBytes();
    EXPECT_EQ(afterFirst, Block(first));

    h.now += 60;
    ASSERT_TRUE(h.Scan(TWO_GAMES));
    const std::string afterSecond = h.ReportBytes();
    // The old part is compared first on its own, so a failure tells whether the earlier block was
    // damaged or the new one is wrong. The next check then proves that nothing stands between or
    // after the two blocks.
    EXPECT_EQ(afterSecond.substr(0, afterFirst.size()), afterFirst);
    EXPECT_EQ(afterSecond, Block(first) + Block(h.shell.lines));
}

TEST(ReportListFile, CreateAfterAppendStartsTheFileAgain) {
    ScanHarness h;
    h.state.prefs.openMode = OPEN_APPEND;
    ASSERT_TRUE(h.Scan(GameMail("anna", "boris")));
    // Two appended blocks are in the file before the mode changes, so a create that removed just
    // the last block would be noticed.
    ASSERT_TRUE(h.Scan(GameMail("anna", "boris")));
    h.state.prefs.openMode = OPEN_CREATE;
    ASSERT_TRUE(h.Scan(TWO_GAMES));
    EXPECT_EQ(h.ReportBytes(), Block(h.shell.lines));
}

TEST(ReportListFile, LinesLongerThanNinetyNineCharactersAreCut) {
    ScanHarness h;
    const std::string nickname(200, 'n');
    CopyField(h.state.prefs.nickname, nickname.c_str());
    ASSERT_TRUE(h.Scan(GameMail("anna", "boris")));
    // The list in the shell keeps its full length; the cut belongs to the file alone. This check
    // makes sure that the head line is long enough to be cut at all.
    ASSERT_GT(h.shell.lines[0].size(), 99u);
    const std::string bytes = h.ReportBytes();
    // 101 bytes are 99 characters of the line and its CR LF, so the line end is added after the
    // cut and is not lost to it.
    EXPECT_EQ(bytes.substr(0, 101), h.shell.lines[0].substr(0, 99) + "\r\n");
    std::vector<std::string> cut;
    // Lines of 99 characters or fewer pass through substr unchanged, so one expected list serves
    // both the long lines and the short ones.
    for (const std::string& line : h.shell.lines) cut.push_back(line.substr(0, 99));
    EXPECT_EQ(bytes, Block(cut));
}

TEST(ReportListFile, PathIsThePgnPathWithItsExtensionReplaced) {
    struct Case {
        const char* pgn;
        const char* report;
    };
    // A PGN file that already ends in lst, in any mix of capitals, gets LS instead of LST. On a
    // file system that ignores case, games.lst and games.LST are one file, and the report would
    // replace the games. A dot counts as the start of an extension only behind the last folder
    // separator.
    const Case cases[] = {
        {"C:\\chess\\MyGames.pgn", "C:\\chess\\MyGames.LST"},
        {"C:\\chess\\games", "C:\\chess\\games.LST"},
        {"MyGames.pgn", "MyGames.LST"},
        {"games", "games.LST"},
        {"games.lst", "games.LS"},
        {"games.LST", "games.LS"},
        {"games.Lst", "games.LS"},
        {"C:\\my.dir\\games.pgn", "C:\\my.dir\\games.LST"},  // the folder's dot is no extension
        {"C:\\my.dir\\games", "C:\\my.dir\\games.LST"},
        {"C:my.pgn", "C:my.LST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pgn);
        TempDir dir;
        // The paths of the table are relative names, so the writing happens inside a temporary
        // folder, a new one for each row. The report then cannot meet a file left by the row
        // before.
        InDirectory(dir.path(), [&] {
            QuendalState state;
            CopyField(state.prefs.pgnPath, c.pgn);
            // The in-box gets a name that matches no report of the table, because a report path
            // equal to the in-box is refused.
            CopyField(state.prefs.inBoxPath, "IN.MBX");
            RecordingShell shell;
            // WriteReportList takes its lines from the shell, so the list can be set by hand and
            // no scan is needed. What it returns is the path it wrote.
            shell.lines = {"one line"};
            EXPECT_EQ(std::string(WriteReportList(state, shell)), c.report);
            EXPECT_TRUE(shell.messages.empty());
            // On this system the backslashes are part of one file name.
            EXPECT_EQ(ReadFileBytes(c.report), "one line\r\n\r\n\r\n");
        });
    }
}

TEST(ReportListFile, DotInAFolderNameKeepsTheReportInThatFolder) {
    ScanHarness h;
    ASSERT_EQ(mkdir(h.dir.File("my.dir").c_str(), 0755), 0);
    const std::string pgn = h.dir.File("my.dir/games.pgn");
    CopyField(h.state.prefs.pgnPath, pgn.c_str());
    ASSERT_TRUE(h.Scan(GameMail("anna", "boris")));
    const std::string report = h.dir.File("my.dir/games.LST");
    EXPECT_EQ(ReadFileBytes(report), Block(h.shell.lines));
    // Replacing from the folder's dot would have put the report beside the folder, as my.LST,
    // instead of inside it.
    EXPECT_FALSE(FileIsThere(h.dir.File("my.LST")));
    ASSERT_EQ(h.shell.messages.size(), 1u);
    EXPECT_EQ(h.shell.messages[0].text, FinalMessage(1, "saved in", pgn, report));
}

// The report list file must never be the in-box: an in-box named games.LST
// beside games.pgn is left exactly as it was.
TEST(ReportListFile, InBoxNamedLikeTheReportIsNeverTouched) {
    // The casts give both list elements the type uint8_t, the type of the preference. Both modes
    // matter: create would empty the in-box, and append would add the list behind the mails.
    for (uint8_t openMode : {static_cast<uint8_t>(OPEN_CREATE), static_cast<uint8_t>(OPEN_APPEND)}) {
        for (bool runProgram : {false, true}) {
            SCOPED_TRACE(std::to_string(openMode) + (runProgram ? " with program" : ""));
            ScanHarness h;
            const std::string inBox = h.Report();  // games.LST beside games.pgn
            CopyField(h.state.prefs.inBoxPath, inBox.c_str());
            h.state.prefs.openMode = openMode;
            h.state.prefs.runProgram = runProgram;
            CopyField(h.state.prefs.programPath, "/opt/chess/db");
            const std::string mail = TWO_GAMES;
            WriteFileBytes(inBox, mail);
            // The mail was written by hand to the in-box path chosen above, so the scan is started
            // directly on it.
            ASSERT_TRUE(ScanMailbox(h.state, h.shell));
            ASSERT_EQ(h.state.counters.gamesFound, 2);

            EXPECT_EQ(ReadFileBytes(inBox), mail);
            ASSERT_GE(h.shell.messages.size(), 1u);
            EXPECT_EQ(h.shell.messages[0].text,
                      "Error while opening list report file: \"" + inBox + "\".");
            EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION);
            // The refused report does not stop the end of the scan. With a program the error is
            // the only message and the start follows; without one the final message comes second
            // and names NO FILE.
            if (runProgram) {
                EXPECT_EQ(h.shell.messages.size(), 1u);
                EXPECT_EQ(h.shell.programs.size(), 1u);  // the launch still happens
            } else {
                ASSERT_EQ(h.shell.messages.size(), 2u);
                const char* verb = openMode == OPEN_CREATE ? "saved in" : "added to";
                EXPECT_EQ(h.shell.messages[1].text, FinalMessage(2, verb, h.Pgn(), "NO FILE"));
            }
            // The shorter LS ending is for a PGN file already named like the report. It is not a
            // way round an in-box of that name, so no such file may appear.
            EXPECT_FALSE(FileIsThere(h.dir.File("games.LS")));
        }
    }
}

TEST(ReportListFile, ReportThatCannotBeOpenedGivesTwoMessagesInTurn) {
    struct Case {
        const char* name;
        uint8_t openMode;
        bool emptyDirectory;
    };
    // The empty directory has rows of its own because a removal call such as remove() would
    // succeed on it, while a directory with a file in it would resist. Each mode is tried on both.
    const Case cases[] = {
        {"directory with a file, create", OPEN_CREATE, false},
        {"directory with a file, append", OPEN_APPEND, false},
        {"empty directory, create", OPEN_CREATE, true},
        {"empty directory, append", OPEN_APPEND, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanHarness h;
        h.state.prefs.openMode = c.openMode;
        ASSERT_EQ(mkdir(h.Report().c_str(), 0755), 0);
        if (!c.emptyDirectory) WriteFileBytes(h.Report() + "/keep.txt", "kept");
        ASSERT_TRUE(h.Scan(GameMail("anna", "boris")));
        ASSERT_EQ(h.shell.messages.size(), 2u);
        EXPECT_EQ(h.shell.messages[0].text,
                  "Error while opening list report file: \"" + h.Report() + "\".");
        EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION);
        const char* verb = c.openMode == OPEN_CREATE ? "saved in" : "added to";
        EXPECT_EQ(h.shell.messages[1].text, FinalMessage(1, verb, h.Pgn(), "NO FILE"));
        EXPECT_EQ(h.shell.messages[1].style, MSG_WARNING);
        // The directory is the user's: it is neither removed nor emptied.
        EXPECT_TRUE(IsDirectory(h.Report()));
        if (!c.emptyDirectory) {
            EXPECT_EQ(ReadFileBytes(h.Report() + "/keep.txt"), "kept");
        }
        // The last-scan record is written although the report failed, so the next scan can still
        // use this scan's time.
        EXPECT_EQ(ReadFileBytes(h.LastScan()).size(), 296u);
    }
}

// A PGN path so long that no extension fits behind it: the report path would
// be the PGN path itself, and the games just written must not be replaced.
TEST(ReportListFile, ReportIsNeverThePgnFile) {
    // The path field takes 255 characters. At 255 no room is left for any ending, at 254 one
    // character is left and at 253 two, all less than the four of ".LST". For the two shorter
    // lengths the test demands just that the games survive and that the message does not name the
    // PGN file as the report.
    for (size_t length : {255u, 254u, 253u}) {
        SCOPED_TRACE(length);
        ScanHarness h;
        const std::string base = h.dir.path() + "/";
        // The subtraction below is unsigned: a temporary path longer than the wanted length would
        // wrap round and ask for an enormous string.
        ASSERT_LT(base.size(), length);
        const std::string pgn = base + std::string(length - base.size(), 'g');
        CopyField(h.state.prefs.pgnPath, pgn.c_str());
        ASSERT_TRUE(h.Scan(GameMail("anna", "boris")));
        ASSERT_EQ(h.state.counters.gamesFound, 1);

        const std::string games = ReadFileBytes(pgn);
        EXPECT_NE(games.find("[White \"anna\"]"), std::string::npos);
        // These words occur in lines of the report list, so finding them in the PGN file would
        // mean that the list was written over the games or behind them.
        EXPECT_EQ(games.find("games scanned"), std::string::npos);
        EXPECT_EQ(games.find("games played"), std::string::npos);
        ASSERT_FALSE(h.shell.messages.empty());
        const std::string& last = h.shell.messages.back().text;
        EXPECT_EQ(last.find("Games report list saved in \"" + pgn + "\""), std::string::npos)
            << last;
        if (length == 255) {
            // No extension fits: the report cannot be written beside the games.
            ASSERT_EQ(h.shell.messages.size(), 2u);
            EXPECT_EQ(h.shell.messages[0].text,
                      "Error while opening list report file: \"" + pgn + "\".");
            EXPECT_EQ(last, FinalMessage(1, "saved in", pgn, "NO FILE"));
        }
    }
}

// ---- the program launch ----

namespace {

// Brings together what LaunchProgram needs, so the start can be tested without a mailbox or a
// scan. The shell records the command, and the paths are plain text that need not exist on the
// disk.
struct Launch {
    QuendalState state;
    RecordingShell shell;

    Launch(const std::string& programPath, const std::string& commandLine,
           const std::string& pgnPath = "/home/anna/games.pgn") {
        CopyField(state.prefs.programPath, programPath.c_str());
        CopyField(state.prefs.commandLine, commandLine.c_str());
        CopyField(state.prefs.pgnPath, pgnPath.c_str());
        state.prefs.runProgram = 1;
        state.prefs.exitAfterRun = 0;
    }
    void Run() { LaunchProgram(state, shell); }
};

}  // namespace

TEST(LaunchProgram, CommandIsProgramBlankAndCommandLineWithThePgnPath) {
    const std::string P = "/home/anna/games.pgn";
    struct Case {
        const char* program;
        const char* commandLine;
        std::string command;
    };
    // The blank between program and command line is put in even when one side is empty: an empty
    // command line leaves a blank at the end, and an empty program path leaves one at the front.
    // Quotes come from the user's command line and are not added, so a path with blanks needs them
    // there.
    const Case cases[] = {
        {"/opt/chess/db", "%s", "/opt/chess/db " + P},
        {"/opt/chess/db", "-open %s -save %s", "/opt/chess/db -open " + P + " -save " + P},
        {"/opt/chess/db", "%s%s%s", "/opt/chess/db " + P + P + P},
        {"/opt/chess/db", "-open", "/opt/chess/db -open"},
        {"/opt/chess/db", "", "/opt/chess/db "},
        {"", "-open %s", " -open " + P},
        {"c:\\program files\\db.exe", "\"%s\"", "c:\\program files\\db.exe \"" + P + "\""},
        // Only the first three "%s" stand for the path; the rest stays.
        {"db", "%s %s %s %s", "db " + P + " " + P + " " + P + " %s"},
        {"db", "%s%s%s%s%s", "db " + P + P + P + "%s%s"},
        // No other '%' sequence is a format: all are copied as they stand.
        {"db", "%d %x %n %%", "db %d %x %n %%"},
        {"db", "%d %s %n", "db %d " + P + " %n"},
        {"db", "100% %", "db 100% %"},
        {"db", "%", "db %"},
        {"db", "%s%", "db " + P + "%"},
        {"%s%n", "x", "%s%n x"},  // the program path is never a format either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " | " + c.commandLine);
        Launch l(c.program, c.commandLine);
        l.Run();
        ASSERT_EQ(l.shell.programs.size(), 1u);
        EXPECT_EQ(l.shell.programs[0], c.command);
        EXPECT_TRUE(l.shell.messages.empty());
    }
}

// The three paths and two blanks make 767 characters, cut to 499: the first path, a blank and 243
// characters of the second. With the program path of 255 and a blank, the command is 755
// characters long, well inside its limit of 2999.
TEST(LaunchProgram, LongExpansionIsCutAtItsBufferAndTheCommandFitsItsOwn) {
    const std::string pgn = "/" + std::string(254, 'g');  // 255 characters
    const std::string program = "/" + std::string(254, 'p');
    Launch l(program, "%s %s %s", pgn);
    l.Run();
    ASSERT_EQ(l.shell.programs.size(), 1u);
    const std::string expanded = (pgn + " " + pgn + " " + pgn).substr(0, 499);
    EXPECT_EQ(l.shell.programs[0], program + " " + expanded);
    EXPECT_LE(l.shell.programs[0].size(), 2999u);

    // The out-of-memory message holds the whole command text, cut at the
    // 499 characters of its buffer.
    Launch oom(program, "%s %s %s", pgn);
    oom.shell.programResult = 0;
    oom.Run();
    ASSERT_EQ(oom.shell.messages.size(), 1u);
    // The words before the command take 39 characters, so 460 of the 755 characters of the command
    // fit and the closing quote is lost. The shell records the command even when the start fails,
    // so it can be used to build the expected text.
    const std::string message =
        "Error: out of memory while executing: \"" + oom.shell.programs[0] + "\"";
    EXPECT_EQ(oom.shell.messages[0].text, message.substr(0, 499));
}

TEST(LaunchProgram, CommandLineFieldWithoutNulStaysInsideItsField) {
    Launch l("db", "");
    // Both fields are filled to their last byte, so no NUL ends them. Reading must stop at 255
    // characters each instead of running on into the next preference.
    std::memset(l.state.prefs.commandLine, 'c', sizeof l.state.prefs.commandLine);
    std::memset(l.state.prefs.programPath, 'p', sizeof l.state.prefs.programPath);
    l.Run();
    ASSERT_EQ(l.shell.programs.size(), 1u);
    EXPECT_EQ(l.shell.programs[0], std::string(255, 'p') + " " + std::string(255, 'c'));
}

TEST(LaunchProgram, FailedStartsGiveTheirMessageAndNeverExit) {
    struct Case {
        int result;
        std::string message;
    };
    // Out of memory names the whole command, while the other failures name the program path alone.
    // Results 2 and 3 share one text.
    const Case cases[] = {
        {0, "Error: out of memory while executing: \"/opt/chess/db -open /home/anna/games.pgn\""},
        {2, "Error: not found file \"/opt/chess/db\"."},
        {3, "Error: not found file \"/opt/chess/db\"."},
        {11, "Error: \"/opt/chess/db\" is not executable file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Launch l("/opt/chess/db", "-open %s");
        // Leaving after the run is asked for in each row, so the exit count of 0 shows that the
        // failure held it back.
        l.state.prefs.exitAfterRun = 1;
        l.shell.programResult = c.result;
        l.Run();
        ASSERT_EQ(l.shell.messages.size(), 1u);
        EXPECT_EQ(l.shell.messages[0].text, c.message);
        EXPECT_EQ(l.shell.messages[0].style, MSG_INFORMATION);
        EXPECT_EQ(l.shell.exitCommands, 0);
    }
}

TEST(LaunchProgram, OtherResultsCountAsStartedAndExitOnlyWhenAsked) {
    // Together with the loop this covers every result from 0 to 33 except 0, 2, 3 and 11, and adds
    // 42 and -1. Success is therefore no simple limit: low numbers such as 1 and 4 count as
    // started too, and so does a negative one.
    std::vector<int> started = {1, 4, 5, 6, 7, 8, 9, 10, 32, 33, 42, -1};
    for (int r = 12; r <= 31; ++r) started.push_back(r);
    for (int result : started) {
        // The value 5 shows that any nonzero setting means yes: it must give one exit command, not
        // five.
        for (int32_t exitAfterRun : {0, 1, 5}) {
            SCOPED_TRACE(std::to_string(result) + " exitAfterRun " + std::to_string(exitAfterRun));
            Launch l("/opt/chess/db", "%s");
            l.state.prefs.exitAfterRun = exitAfterRun;
            l.shell.programResult = result;
            l.Run();
            EXPECT_TRUE(l.shell.messages.empty());
            EXPECT_EQ(l.shell.exitCommands, exitAfterRun ? 1 : 0);
        }
    }
}

TEST(CompleteScan, RunProgramStartsItAfterBothFilesAreWrittenAndShowsNoSummary) {
    for (int32_t exitAfterRun : {0, 1}) {
        SCOPED_TRACE(exitAfterRun);
        ScanHarness h;
        // This shell takes the place of the harness's own, so the in-box is written and
        // ScanMailbox called by hand.
        CheckingShell shell;
        h.state.prefs.runProgram = 1;
        h.state.prefs.exitAfterRun = exitAfterRun;
        CopyField(h.state.prefs.programPath, "/opt/chess/db");
        CopyField(h.state.prefs.commandLine, "-open %s");
        std::string reportAtStart, registryAtStart, pgnAtStart;
        // The files are read at the moment of the start and kept for the checks after the scan.
        // Reading them later would not show whether they were complete when the program could
        // first open them.
        shell.atStart = [&] {
            reportAtStart = h.ReportBytes();
            registryAtStart = ReadFileBytes(h.LastScan());
            pgnAtStart = h.PgnBytes();
        };
        WriteFileBytes(h.InBox(), TWO_GAMES);
        ASSERT_TRUE(ScanMailbox(h.state, shell));
        ASSERT_EQ(h.state.counters.gamesFound, 2);

        ASSERT_EQ(shell.programs.size(), 1u);
        EXPECT_EQ(shell.programs[0], "/opt/chess/db -open " + h.Pgn());
        EXPECT_TRUE(shell.messages.empty());
        EXPECT_EQ(shell.exitCommands, exitAfterRun);
        EXPECT_EQ(reportAtStart, Block(shell.lines));
        EXPECT_EQ(registryAtStart.size(), 296u);
        // Equal bytes at the start and at the end mean that the PGN file was fully written out
        // before the launch. The search for carl proves that the second game is among them.
        EXPECT_EQ(pgnAtStart, h.PgnBytes());
        EXPECT_NE(pgnAtStart.find("[White \"carl\"]"), std::string::npos);
    }
}

TEST(CompleteScan, FailedStartAfterAScanShowsOnlyTheLaunchError) {
    ScanHarness h;
    h.state.prefs.runProgram = 1;
    h.state.prefs.exitAfterRun = 1;
    // An empty program path is still handed to the shell, so the command begins with the blank and
    // the error quotes an empty name.
    CopyField(h.state.prefs.programPath, "");
    CopyField(h.state.prefs.commandLine, "%s");
    h.shell.programResult = 2;
    ASSERT_TRUE(h.Scan(GameMail("anna", "boris")));
    ASSERT_EQ(h.shell.programs.size(), 1u);
    EXPECT_EQ(h.shell.programs[0], " " + h.Pgn());
    ASSERT_EQ(h.shell.messages.size(), 1u);
    EXPECT_EQ(h.shell.messages[0].text, "Error: not found file \"\".");
    EXPECT_EQ(h.shell.exitCommands, 0);
    // A failed start takes nothing back: the report was written before it and stays whole.
    EXPECT_EQ(h.ReportBytes(), Block(h.shell.lines));
}
