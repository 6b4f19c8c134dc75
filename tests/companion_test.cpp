// quendal-scan end to end: the real companion binary in a temporary start
// directory with a Quendal.prf written for the case. The report list on
// standard output, messages and counters on standard error, the exit status,
// the files left behind, and the start of a real program without a shell.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "companion_run.h"
#include "engine/scan.h"
#include "engine/state.h"
#include "scan_harness.h"
#include "settings/preferences.h"

namespace {

using Outcome = CompanionOutcome;

// Splits at '\n' without keeping it. Text after the last newline still counts as a line, while a
// closing newline adds no empty one: "a\n\nb\n" gives "a", "", "b". Empty text gives no lines, so
// check the size before indexing.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The whole standard error text is compared byte for byte, so the wording and the padding must
// match the program's output as it stands. %4d pads to four columns: 2 becomes "   2".
std::string CounterLines(int scanned, int games, int subjectOnly, int unrecognized) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "Email messages scanned.............. =%4d\n"
                  "Chess Game founded ................. =%4d\n"
                  "Subject ok but not standard of search=%4d\n"
                  "Not recognized email message headers =%4d\n",
                  scanned, games, subjectOnly, unrecognized);
    return text;
}

// One report as it stands in the list file: CRLF after each line, then two more CRLF pairs to
// close the block. A single line "a" gives "a\r\n\r\n\r\n". Standard output carries the same lines
// with a plain '\n', so the tests pass Lines(o.out) through here to compare the two.
std::string Block(const std::vector<std::string>& lines) {
    std::string block;
    for (const std::string& line : lines) block += line + "\r\n";
    return block + "\r\n\r\n";
}

// A start directory with an in-box, the preference file naming it, and the
// PGN file beside it.
struct Companion {
    TempDir dir;
    Preferences prefs = DefaultPreferences();

    // The paths lie inside the temporary directory, so dir must be constructed before this body
    // runs. Tests may still change prefs afterwards, because nothing reaches the disk until Run or
    // the test itself writes the preference file.
    Companion() {
        CopyField(prefs.inBoxPath, InBox().c_str());
        CopyField(prefs.pgnPath, Pgn().c_str());
        CopyField(prefs.nickname, "anna");
    }
    std::string InBox() const { return dir.File("IN.MBX"); }
    std::string Pgn() const { return dir.File("games.pgn"); }
    // The constructor sets no path for this file; the tests expect it next to games.pgn with the
    // extension LST.
    std::string Report() const { return dir.File("games.LST"); }
    std::string LastScan() const { return dir.File("LastScan.dat"); }

    // Rewrites the in-box and the preference file on every call but leaves the report, the PGN and
    // LastScan.dat of an earlier call in place. The append test depends on that.
    Outcome Run(const std::string& inBox, const std::vector<std::string>& args = {}) {
        WriteFileBytes(InBox(), inBox);
        WritePreferenceFile(prefs, dir.File("Quendal.prf").c_str());
        return RunCompanion(dir.path(), args);
    }
};

std::string GameMail(const std::string& white, const std::string& black, const std::string& result) {
    return EudoraMessage("FICS game report",
                         PgnGame(white, black, result, "1. e4 e5 2. Nf3 Nc6 " + result));
}

// Four messages that give the counters 4, 2, 1, 0: two games, one letter with another subject, and
// one "FICS news" whose subject fits but which holds no game. The player anna wins both games, 1-0
// as White and 0-1 as Black, hence "Won games    = 2".
const std::string IN_BOX = GameMail("anna", "boris", "1-0") +
                           EudoraMessage("hello", "a letter, not a game\r\n") +
                           EudoraMessage("FICS news", "no game in this one\r\njust news\r\n") +
                           GameMail("carl", "anna", "0-1");

// The same scan in this process, for the report lines and the PGN bytes that
// the companion must give.
struct InProcess {
    ScanHarness h;
    // The nickname must equal the one Companion puts in its preferences, since the report lines
    // name that player.
    explicit InProcess(const std::string& inBox) {
        CopyField(h.state.prefs.nickname, "anna");
        h.Scan(inBox);
    }
};

// Waits, without any time limit that matters to the result, for a file that
// a started program writes.
bool WaitForFile(const std::string& path) {
    // Gives up after 400 polls of 50 ms, about 20 seconds, and returns false, so a program that
    // never starts fails the test instead of hanging it.
    for (int i = 0; i < 400; ++i) {
        if (FileIsThere(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

TEST(Companion, ReportOnStdoutMessageAndCountersOnStderrAndTheFiles) {
    Companion c;
    const time_t before = std::time(nullptr);
    const Outcome o = c.Run(IN_BOX);
    // Taken after the companion has exited, so the two readings enclose the moment at which it
    // stored its scan time.
    const time_t after = std::time(nullptr);
    EXPECT_EQ(o.status, 0);

    InProcess expected(IN_BOX);
    const std::vector<std::string> lines = Lines(o.out);
    EXPECT_EQ(lines, expected.h.shell.lines);
    // Two heading lines, two game rows and eleven summary lines. This is an ASSERT because the
    // fixed indexes below would read past the end of a shorter report.
    ASSERT_EQ(lines.size(), 2u + 2u + 11u);
    EXPECT_EQ(lines[0], "anna's games played in date: 5 January 1998");
    EXPECT_EQ(lines[1], std::string(60, '-'));
    EXPECT_EQ(lines[2].find("anna(1850)"), 0u);
    EXPECT_EQ(lines[3].find("carl(1850)"), 0u);
    EXPECT_EQ(lines[5], "Games kind: (Blitz=2 )");
    EXPECT_EQ(lines[7], "ANNA'S GAMES  ");
    EXPECT_EQ(lines[9], "Played games = 2");
    EXPECT_EQ(lines[10], "Won games    = 2");

    EXPECT_EQ(o.err, "message: Import chess games terminated |  | Imported 2 chess games and saved in \"" +
                         c.Pgn() + "\". | Games report list saved in \"" + c.Report() + "\"\n" +
                         CounterLines(4, 2, 1, 0));

    EXPECT_EQ(ReadFileBytes(c.Report()), Block(lines));
    EXPECT_EQ(ReadFileBytes(c.Pgn()), expected.h.PgnBytes());

    const std::string registry = ReadFileBytes(c.LastScan());
    // The in-box path starts at offset 40 and has the remaining 256 bytes. The size must hold
    // before the copy from offset 4 below.
    ASSERT_EQ(registry.size(), 296u);
    // The length 4 is given explicitly because the literal contains zero bytes; without it the
    // string would end after the first byte.
    EXPECT_EQ(registry.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
    // Compares one byte more than the path to check the terminating zero as well.
    EXPECT_EQ(registry.substr(40, c.InBox().size() + 1), c.InBox() + '\0');
    // The stored local time (UTC here) lies within the run.
    BrokenDownTime saved;
    std::memcpy(&saved, registry.data() + 4, sizeof saved);
    std::tm tm{};
    tm.tm_sec = saved.seconds;
    tm.tm_min = saved.minutes;
    tm.tm_hour = saved.hours;
    tm.tm_mday = saved.monthDay;
    tm.tm_mon = saved.month;
    tm.tm_year = saved.year;
    // timegm reads the fields as UTC, so the comparison holds only when the companion's local time
    // is UTC. It also fills in tm_wday and tm_yday from the date, which is why the weekday and day
    // of the year are compared after this call.
    const time_t stored = timegm(&tm);
    EXPECT_GE(stored, before);
    EXPECT_LE(stored, after);
    EXPECT_EQ(saved.weekDay, tm.tm_wday);
    EXPECT_EQ(saved.yearDay, tm.tm_yday);
}

TEST(Companion, AppendModeAddsTheSecondBlockAndSaysAddedTo) {
    Companion c;
    c.prefs.openMode = OPEN_APPEND;
    const Outcome first = c.Run(GameMail("anna", "boris", "1-0"));
    ASSERT_EQ(first.status, 0);
    // Must be read before the second run, which adds to the same file.
    const std::string afterFirst = ReadFileBytes(c.Report());
    const Outcome second = c.Run(IN_BOX);
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(ReadFileBytes(c.Report()), afterFirst + Block(Lines(second.out)));
    EXPECT_EQ(afterFirst, Block(Lines(first.out)));
    EXPECT_EQ(Lines(second.err)[0],
              "message: Import chess games terminated |  | Imported 2 chess games and added to \"" +
                  c.Pgn() + "\". | Games report list added to \"" + c.Report() + "\"");
    // Append mode applies to the report and the PGN; the registry remains a single record of 296
    // bytes.
    EXPECT_EQ(ReadFileBytes(c.LastScan()).size(), 296u);
}

TEST(Companion, NoGameExitsWithOneAndLeavesNoFilesButThePgn) {
    Companion c;
    const Outcome o = c.Run(EudoraMessage("hello", "a letter\r\n"));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "message: Sorry, I've not founded any chess games.\n" + CounterLines(1, 0, 0, 0));
    const std::vector<std::string> lines = Lines(o.out);
    // The same two heading and eleven summary lines as with games, but no game rows. "Games kind"
    // therefore moves from index 5 to index 3.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0].find("anna's games scanned in date: "), 0u);
    EXPECT_EQ(lines[3], "Games kind: ()");
    EXPECT_FALSE(FileIsThere(c.LastScan()));
    EXPECT_FALSE(FileIsThere(c.Report()));
    EXPECT_TRUE(FileIsThere(c.Pgn()));
}

TEST(Companion, ScanThatCannotStartExitsWithTwo) {
    Companion c;
    const std::string missing = c.dir.File("no-such.mbx");
    CopyField(c.prefs.inBoxPath, missing.c_str());
    // Written directly instead of through Run, which would also create an in-box. The counters are
    // still printed, all zero, and no PGN appears, unlike after a scan that finds no game.
    WritePreferenceFile(c.prefs, c.dir.File("Quendal.prf").c_str());
    const Outcome o = RunCompanion(c.dir.path(), {});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "message: Error: I can't open file \"" + missing + "\".\n" +
                         CounterLines(0, 0, 0, 0));
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(FileIsThere(c.Pgn()));
    EXPECT_FALSE(FileIsThere(c.LastScan()));
}

TEST(Companion, PrefsOptionReadsAnotherFileAndKeepsTheRegistryInTheStartDirectory) {
    Companion c;
    TempDir elsewhere;
    WriteFileBytes(c.InBox(), GameMail("anna", "boris", "1-0"));
    // The start directory gets no Quendal.prf here, so the in-box and PGN paths can only come from
    // the file named on the command line.
    WritePreferenceFile(c.prefs, elsewhere.File("other.prf").c_str());
    const Outcome o = RunCompanion(c.dir.path(), {"--prefs", elsewhere.File("other.prf")});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(FileIsThere(c.LastScan()));
    EXPECT_FALSE(FileIsThere(elsewhere.File("LastScan.dat")));
    EXPECT_TRUE(FileIsThere(c.Report()));

    const Outcome missing = RunCompanion(c.dir.path(), {"--prefs", elsewhere.File("none.prf")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err.find("message: "), 0u);
}

TEST(Companion, UsageErrorsExitWith64AndHelpWithZero) {
    Companion c;
    // An unknown option, and --prefs without its value. Both must give 64, the conventional usage
    // error status, with the hint on standard error and nothing on standard output.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--no-such-option-at-all"}, std::vector<std::string>{"--prefs"}}) {
        SCOPED_TRACE(args[0]);
        const Outcome o = RunCompanion(c.dir.path(), args);
        EXPECT_EQ(o.status, 64);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("--help"), std::string::npos);
    }
    const Outcome help = RunCompanion(c.dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.find("Usage: quendal-scan"), 0u);
    EXPECT_NE(help.out.find("--prefs"), std::string::npos);
    EXPECT_FALSE(FileIsThere(c.LastScan()));
    EXPECT_FALSE(FileIsThere(c.dir.File("MyGames.pgn")));
}

// ---- the start of a real program ----

TEST(Companion, StartsTheProgramWithTheExpandedArgumentsAndNoShell) {
    Companion c;
    const std::string d = c.dir.path();
    const std::string script = c.dir.File("record-args.sh");
    // The script prints one argument per line, so the result shows exactly where the command line
    // was split. It also records whether the report and the registry already exist, which proves
    // they are written before the program starts. The list is built in args.tmp and then renamed,
    // so args.txt is complete as soon as it can be seen.
    WriteFileBytes(script,
                   "#!/bin/sh\n"
                   "{\n"
                   "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                   "  if [ -f '" + d + "/games.LST' ]; then echo 'report there'; fi\n"
                   "  if [ -f '" + d + "/LastScan.dat' ]; then echo 'registry there'; fi\n"
                   "} > '" + d + "/args.tmp'\n"
                   "mv '" + d + "/args.tmp' '" + d + "/args.txt'\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);

    c.prefs.runProgram = 1;
    c.prefs.exitAfterRun = 1;
    CopyField(c.prefs.programPath, script.c_str());
    // Every %s becomes the PGN path, while %d, %n and %% stay as typed. The rest is split at
    // spaces only: "a;touch" is one argument. A shell would instead run the touch commands and
    // create y by redirection.
    const std::string commandLine = "-open %s a;touch " + d + "/pwned1 $(touch " + d +
                                    "/pwned2) `touch " + d + "/pwned3` |x >y %d %n %% %s";
    // The temporary path goes in three times, so a long one could push the line beyond 255
    // characters; the test stops here in that case.
    ASSERT_LT(commandLine.size(), 256u);
    CopyField(c.prefs.commandLine, commandLine.c_str());

    const Outcome o = c.Run(IN_BOX);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, CounterLines(4, 2, 1, 0));  // no final message after a start
    EXPECT_EQ(Lines(o.out).size(), 15u);

    // The companion may exit before the script has finished, so its output has to be awaited.
    ASSERT_TRUE(WaitForFile(c.dir.File("args.txt")));
    const std::vector<std::string> expected = {
        "-open", c.Pgn(), "a;touch", d + "/pwned1", "$(touch", d + "/pwned2)", "`touch",
        d + "/pwned3`", "|x", ">y", "%d", "%n", "%%", c.Pgn(), "report there", "registry there"};
    EXPECT_EQ(Lines(ReadFileBytes(c.dir.File("args.txt"))), expected);
    for (const char* name : {"pwned1", "pwned2", "pwned3", "y"}) {
        EXPECT_FALSE(FileIsThere(c.dir.File(name))) << name;
    }
}

TEST(Companion, ProgramThatCannotBeStartedGivesItsMessage) {
    Companion c;
    const std::string missing = c.dir.File("no-such-program");
    const std::string plain = c.dir.File("not-executable.sh");
    // If this file were run in spite of its missing execute permission, it would leave "ran"
    // behind.
    WriteFileBytes(plain, "#!/bin/sh\ntouch '" + c.dir.File("ran") + "'\n");
    ASSERT_EQ(chmod(plain.c_str(), 0644), 0);
    struct Case {
        std::string program;
        std::string message;
    };
    const Case cases[] = {
        {missing, "message: Error: not found file \"" + missing + "\"."},
        {"quendal-no-such-program-on-the-path",
         "message: Error: not found file \"quendal-no-such-program-on-the-path\"."},
        {plain, "message: Error: \"" + plain + "\" is not executable file."},
    };
    // The scan itself succeeds in each case, so the status stays 0 and the report exists; the
    // start error takes the place of the final message, ahead of the counters.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.program);
        c.prefs.runProgram = 1;
        c.prefs.exitAfterRun = 1;
        CopyField(c.prefs.programPath, k.program.c_str());
        CopyField(c.prefs.commandLine, "%s");
        const Outcome o = c.Run(GameMail("anna", "boris", "1-0"));
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, k.message + "\n" + CounterLines(1, 1, 0, 0));
        EXPECT_TRUE(FileIsThere(c.Report()));
    }
    // Gives a wrongly started script time to create its file, since checking for absence at once
    // could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(FileIsThere(c.dir.File("ran")));
}
