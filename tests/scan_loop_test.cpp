// The scan run and its message loop: the five ways a message ends with their
// counters, the counter display, the in-box text, the opening of the PGN file
// in each mode, and the failures before the loop.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scan_harness.h"

namespace {

struct Counts {
    int scanned, found, unrecognized, subjectOnly;
};

::testing::AssertionResult CountersAre(const ScanCounters& c, Counts expected) {
    if (c.messagesScanned == expected.scanned && c.gamesFound == expected.found &&
        c.unrecognizedHeaders == expected.unrecognized && c.subjectOnly == expected.subjectOnly) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "counters {" << c.messagesScanned << ", " << c.gamesFound << ", "
           << c.unrecognizedHeaders << ", " << c.subjectOnly << "}, expected {" << expected.scanned
           << ", " << expected.found << ", " << expected.unrecognized << ", "
           << expected.subjectOnly << "}";
}

const std::string GAME_MOVES = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 {Black resigns} 1-0";

std::string Game() { return PgnGame("Anna", "Bruno", "1-0", GAME_MOVES, "1998.10.10"); }

// A message with the header line given in place of the Subject header.
std::string MessageWithHeader(const std::string& headerLine, const std::string& body) {
    return Crlf("From mailer@chess.server Mon Jan 05 09:05:00 1998\n"
                "Return-path: <mailer@chess.server>\n"
                "Received: from chess.server by mail.example.org; Mon, 5 Jan 1998\n" +
                headerLine + "\n\n" + body);
}

// The five ways a matching or non-matching message ends.
const std::string NOT_MATCHING =
    EudoraMessage("Lunch on Friday", Crlf("See you at noon.\n\nAnna\n"));
const std::string NO_EMPTY_LINE = Crlf(
    "From mailer@chess.server Mon Jan 05 09:05:00 1998\n"
    "Subject: FICS game report Anna vs Bruno\n"
    "X-Note: the headers never end");
const std::string BAD_HEADER = EudoraMessage("FICS game report", Crlf("one line\n"));
const std::string NOT_ACCEPTED =
    EudoraMessage("FICS game report Anna vs Bruno", Crlf("Anna (1850) vs. Bruno (1790)\n1-0\n"));
const std::string TAKEN = EudoraMessage("FICS game report Anna vs Bruno", Game());

struct EndingCase {
    const char* name;
    std::string inBox;
    Counts counts;
};

const EndingCase ENDINGS[] = {
    {"SubjectDoesNotMatch", NOT_MATCHING, {1, 0, 0, 0}},
    {"NoEmptyLineAfterTheSubject", NO_EMPTY_LINE, {1, 0, 0, 0}},
    // The message that follows the one-line body does not match.
    {"BadHeader", BAD_HEADER + NOT_MATCHING, {2, 0, 1, 0}},
    {"NotAccepted", NOT_ACCEPTED, {1, 0, 0, 1}},
    {"Taken", TAKEN, {1, 1, 0, 0}},
    {"AllInOneInBox", NOT_MATCHING + BAD_HEADER + NOT_ACCEPTED + TAKEN + NO_EMPTY_LINE, {5, 1, 1, 1}},
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class MessageEndings : public testing::TestWithParam<EndingCase> {};

TEST_P(MessageEndings, MoveExactlyTheirCounters) {
    ScanHarness h;
    h.state.counters = ScanCounters{9, 9, 9, 9};
    ASSERT_TRUE(h.Scan(GetParam().inBox));
    EXPECT_TRUE(CountersAre(h.state.counters, GetParam().counts));
    EXPECT_EQ(GameLines(h).size(), static_cast<size_t>(GetParam().counts.found));
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageEndings, testing::ValuesIn(ENDINGS),
                         [](const testing::TestParamInfo<EndingCase>& info) {
                             return std::string(info.param.name);
                         });

// The counters are shown once cleared and after every message's verdict; the
// message without an empty line after its headers ends the loop unpainted.
TEST(ScanLoop, CountersAreDrawnAfterEveryMessage) {
    ScanHarness h;
    h.state.counters = ScanCounters{9, 9, 9, 9};
    ASSERT_TRUE(h.Scan(NOT_MATCHING + BAD_HEADER + NOT_ACCEPTED + TAKEN + NO_EMPTY_LINE));
    const std::vector<Counts> expected = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 1, 1}, {4, 1, 1, 1},
    };
    ASSERT_EQ(h.shell.counterDraws.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(CountersAre(h.shell.counterDraws[i], expected[i])) << "draw " << i;
    }
}

TEST(ScanLoop, TheLoopEndsAtAMessageWithoutAnEmptyLine) {
    // The second Subject header is never reached.
    ScanHarness h;
    ASSERT_TRUE(h.Scan(Crlf("Subject: FICS game one\nSubject: FICS game two\nX: y")));
    EXPECT_TRUE(CountersAre(h.state.counters, {1, 0, 0, 0}));
    EXPECT_EQ(h.shell.counterDraws.size(), 1u);
}

TEST(ScanLoop, SubjectHeaderAtTheVeryEndOfTheText) {
    ScanHarness h;
    ASSERT_TRUE(h.Scan("Subject: FICS"));
    EXPECT_TRUE(CountersAre(h.state.counters, {1, 0, 0, 0}));
}

TEST(ScanLoop, ALongSubjectLineIsCutAndStillWorkedOn) {
    ScanHarness h;
    const std::string subject = "FICS game report " + std::string(400, 'x');
    ASSERT_TRUE(h.Scan(EudoraMessage(subject, Game())));
    EXPECT_TRUE(CountersAre(h.state.counters, {1, 1, 0, 0}));
}

// NUL bytes in the in-box count as spaces: the Subject after them is found and
// the game text is written with a space for each.
TEST(ScanLoop, NulBytesInTheInBoxAreSpaces) {
    ScanHarness h;
    h.state.prefs.stripRecentTags = 0;
    const std::string nul(1, '\0');
    const std::string game =
        PgnGame("Anna", "Bruno", "1-0", "1. e4 {a" + nul + nul + "b} e5 {Black resigns} 1-0");
    const std::string inBox = EudoraMessage("Lunch", Crlf("x" + nul + "y\n")) + nul + nul +
                              EudoraMessage("FICS game report", game);
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_TRUE(CountersAre(h.state.counters, {2, 1, 0, 0}));
    std::string expected = game;
    for (char& c : expected) {
        if (c == '\0') c = ' ';
    }
    EXPECT_EQ(h.PgnBytes(), expected + "\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(h.InBox()), inBox) << "the in-box file is never written";
}

TEST(ScanLoop, SubjectHeadersInAnyCaseAndInsideLongerNames) {
    const char* headers[] = {
        "SUBJECT: FICS game report",
        "X-Subject: FICS game report",
        "subject:FICS",
        "Subject: fics game report",
    };
    for (const char* header : headers) {
        ScanHarness h;
        ASSERT_TRUE(h.Scan(MessageWithHeader(header, Game())));
        EXPECT_TRUE(CountersAre(h.state.counters, {1, 1, 0, 0})) << header;
    }
}

// A non-matching Subject sends the next search just past its "subject:", so a
// "subject:" in the same message's body is the next one reached.
TEST(ScanLoop, NextSearchStartsRightAfterANonMatchingSubject) {
    ScanHarness h;
    ASSERT_TRUE(h.Scan(EudoraMessage("Lunch", Crlf("About the subject: lunch on Friday\n")) + TAKEN));
    EXPECT_TRUE(CountersAre(h.state.counters, {3, 1, 0, 0}));
}

TEST(ScanLoop, EmptySubjectTextWorksOnEveryMessage) {
    ScanHarness h;
    CopyField(h.state.prefs.subjectText, "");
    ASSERT_TRUE(h.Scan(NOT_MATCHING + TAKEN));
    EXPECT_TRUE(CountersAre(h.state.counters, {2, 1, 0, 1}));
}

TEST(ScanLoop, EmptyInBoxStillCreatesThePgnFile) {
    ScanHarness h;
    h.state.counters = ScanCounters{9, 9, 9, 9};
    WriteFileBytes(h.Pgn(), "old games\r\n");
    ASSERT_TRUE(h.Scan(""));
    EXPECT_TRUE(CountersAre(h.state.counters, {0, 0, 0, 0}));
    ASSERT_TRUE(FileIsThere(h.Pgn()));
    EXPECT_EQ(h.PgnBytes(), "");
    ASSERT_EQ(h.shell.counterDraws.size(), 1u);
    EXPECT_TRUE(CountersAre(h.shell.counterDraws[0], {0, 0, 0, 0}));
    ASSERT_EQ(h.shell.messages.size(), 1u);
    EXPECT_EQ(h.shell.messages[0].text, "Sorry, I've not founded any chess games.");
}

// ---- the PGN file's open modes ----

TEST(PgnOpenMode, CreateEmptiesAnOldFileEvenWithoutGames) {
    ScanHarness h;
    h.state.prefs.openMode = OPEN_CREATE;
    WriteFileBytes(h.Pgn(), "[Event \"old\"]\r\n\r\n1. d4 *\r\n\r\n");
    ASSERT_TRUE(h.Scan(NOT_MATCHING));
    EXPECT_EQ(h.state.counters.gamesFound, 0);
    EXPECT_EQ(h.PgnBytes(), "");
}

TEST(PgnOpenMode, CreateReplacesAnOldFileWithTheNewGames) {
    ScanHarness h;
    h.state.prefs.openMode = OPEN_CREATE;
    h.state.prefs.stripRecentTags = 0;
    WriteFileBytes(h.Pgn(), std::string(5000, 'o'));
    ASSERT_TRUE(h.Scan(TAKEN));
    EXPECT_EQ(h.PgnBytes(), Game() + "\r\n\r\n");
}

// OPEN_APPEND, and every other byte a damaged or foreign record may hold, add
// the new games after the old content, which stays an exact prefix.
TEST(PgnOpenMode, EveryOtherModeAppends) {
    const std::string old = "[Event \"old\"]\r\n\r\n1. d4 *\r\n\r\n";
    for (int mode : {static_cast<int>(OPEN_APPEND), 0, 3, 7, 255}) {
        ScanHarness h;
        h.state.prefs.openMode = static_cast<uint8_t>(mode);
        h.state.prefs.stripRecentTags = 0;
        WriteFileBytes(h.Pgn(), old);
        ASSERT_TRUE(h.Scan(TAKEN)) << mode;
        EXPECT_EQ(h.PgnBytes(), old + Game() + "\r\n\r\n") << "openMode " << mode;
    }
}

TEST(PgnOpenMode, AppendWithoutGamesLeavesTheOldContent) {
    const std::string old(3000, 'o');
    for (int mode : {static_cast<int>(OPEN_APPEND), 0, 9}) {
        ScanHarness h;
        h.state.prefs.openMode = static_cast<uint8_t>(mode);
        WriteFileBytes(h.Pgn(), old);
        ASSERT_TRUE(h.Scan(NOT_MATCHING));
        EXPECT_EQ(h.PgnBytes(), old) << "openMode " << mode;
    }
}

TEST(PgnOpenMode, AppendCreatesAMissingFile) {
    for (int mode : {static_cast<int>(OPEN_APPEND), 0}) {
        ScanHarness h;
        h.state.prefs.openMode = static_cast<uint8_t>(mode);
        h.state.prefs.stripRecentTags = 0;
        ASSERT_FALSE(FileIsThere(h.Pgn()));
        ASSERT_TRUE(h.Scan(TAKEN));
        EXPECT_EQ(h.PgnBytes(), Game() + "\r\n\r\n") << "openMode " << mode;
    }
}

// ---- failures before the loop ----

std::string PgnErrorFor(const std::string& pgnPath) {
    return "Error: I can't open (or create) output PGN games file \"" + pgnPath + "\".";
}

// However the in-box is named again as the PGN file, the scan stops with the
// PGN file's message before anything is written, and the in-box stays as it was.
TEST(InBoxProtection, APgnPathNamingTheInBoxStopsTheScan) {
    struct Spelling {
        const char* name;
        std::string (*path)(const ScanHarness&);
    };
    const Spelling spellings[] = {
        {"same text", [](const ScanHarness& h) { return h.InBox(); }},
        {"dot directory", [](const ScanHarness& h) { return h.dir.path() + "/./IN.MBX"; }},
        {"double slash", [](const ScanHarness& h) { return h.dir.path() + "//IN.MBX"; }},
        {"parent and back",
         [](const ScanHarness& h) {
             const std::string& d = h.dir.path();
             return d + "/../" + d.substr(d.rfind('/') + 1) + "/IN.MBX";
         }},
        {"symbolic link",
         [](const ScanHarness& h) {
             const std::string linkPath = h.dir.File("link.pgn");
             EXPECT_EQ(symlink(h.InBox().c_str(), linkPath.c_str()), 0);
             return linkPath;
         }},
        {"hard link",
         [](const ScanHarness& h) {
             const std::string linkPath = h.dir.File("hard.pgn");
             EXPECT_EQ(link(h.InBox().c_str(), linkPath.c_str()), 0);
             return linkPath;
         }},
    };
    const std::string inBox = TAKEN + NOT_ACCEPTED;
    for (const Spelling& spelling : spellings) {
        for (int mode : {static_cast<int>(OPEN_CREATE), static_cast<int>(OPEN_APPEND), 0}) {
            ScanHarness h;
            WriteFileBytes(h.InBox(), inBox);
            const std::string pgnPath = spelling.path(h);
            CopyField(h.state.prefs.pgnPath, pgnPath.c_str());
            h.state.prefs.openMode = static_cast<uint8_t>(mode);
            h.state.counters = ScanCounters{3, 4, 5, 6};
            const std::string context = std::string(spelling.name) + ", openMode " + std::to_string(mode);

            EXPECT_FALSE(ScanMailbox(h.state, h.shell)) << context;
            EXPECT_EQ(ReadFileBytes(h.InBox()), inBox) << context;
            ASSERT_EQ(h.shell.messages.size(), 1u) << context;
            EXPECT_EQ(h.shell.messages[0].text, PgnErrorFor(pgnPath)) << context;
            EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION) << context;
            EXPECT_TRUE(CountersAre(h.state.counters, {3, 4, 5, 6})) << context;
            EXPECT_TRUE(h.shell.lines.empty()) << context;
            EXPECT_TRUE(h.shell.counterDraws.empty()) << context;
            EXPECT_FALSE(FileIsThere(h.dir.File("IN.LST"))) << context;
            EXPECT_FALSE(FileIsThere(h.LastScan())) << context;
        }
    }
}

TEST(ScanFailure, PgnFileThatCannotBeCreated) {
    ScanHarness h;
    const std::string pgnPath = h.dir.File("no/such/dir/games.pgn");
    CopyField(h.state.prefs.pgnPath, pgnPath.c_str());
    h.state.counters = ScanCounters{3, 4, 5, 6};
    EXPECT_FALSE(h.Scan(TAKEN));
    ASSERT_EQ(h.shell.messages.size(), 1u);
    EXPECT_EQ(h.shell.messages[0].text, PgnErrorFor(pgnPath));
    EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION);
    EXPECT_TRUE(CountersAre(h.state.counters, {3, 4, 5, 6}));
    EXPECT_EQ(ReadFileBytes(h.InBox()), TAKEN);
}

TEST(ScanFailure, MissingInBox) {
    ScanHarness h;
    h.state.counters = ScanCounters{3, 4, 5, 6};
    h.state.stats.played = 7;
    EXPECT_FALSE(ScanMailbox(h.state, h.shell));
    ASSERT_EQ(h.shell.messages.size(), 1u);
    EXPECT_EQ(h.shell.messages[0].text, "Error: I can't open file \"" + h.InBox() + "\".");
    EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION);
    EXPECT_TRUE(CountersAre(h.state.counters, {3, 4, 5, 6}));
    EXPECT_EQ(h.state.stats.played, 0);
    EXPECT_EQ(h.shell.empties, 1);
    EXPECT_TRUE(h.shell.lines.empty());
    EXPECT_STREQ(h.state.scanStamp, "scanned in date: Mon Jan 05 11:33:20 1998");
    EXPECT_FALSE(FileIsThere(h.Pgn())) << "no PGN file is made";
}

TEST(ScanFailure, InBoxThatIsADirectory) {
    ScanHarness h;
    ASSERT_EQ(mkdir(h.InBox().c_str(), 0755), 0);
    EXPECT_FALSE(ScanMailbox(h.state, h.shell));
    ASSERT_EQ(h.shell.messages.size(), 1u);
    EXPECT_EQ(h.shell.messages[0].text, "Error: I can't open file \"" + h.InBox() + "\".");
    EXPECT_FALSE(FileIsThere(h.Pgn()));
}

// Runs one scan of the harness in a child process that is killed when it has
// not ended within the time given: a scan that waits forever shows as a
// failure instead of a hung test run. The child's exit status is 0 when the
// scan returned false and showed exactly the message expected, 1 otherwise.
::testing::AssertionResult ScanStopsWithMessage(ScanHarness& h, const std::string& message) {
    const pid_t child = fork();
    if (child < 0) return ::testing::AssertionFailure() << "fork failed";
    if (child == 0) {
        alarm(10);
        const bool ran = ScanMailbox(h.state, h.shell);
        const bool ok = !ran && h.shell.messages.size() == 1 && h.shell.messages[0].text == message &&
                        h.shell.messages[0].style == MSG_INFORMATION;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "waitpid failed";
    if (WIFSIGNALED(status)) {
        return ::testing::AssertionFailure() << "the scan did not end (signal " << WTERMSIG(status) << ")";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return ::testing::AssertionFailure() << "the scan did not stop with \"" << message << "\"";
    }
    return ::testing::AssertionSuccess();
}

// A named pipe is no file that can be read whole or written to: naming one
// gives the file's message at once, and never waits for another program.
TEST(ScanFailure, InBoxThatIsANamedPipe) {
    ScanHarness h;
    ASSERT_EQ(mkfifo(h.InBox().c_str(), 0644), 0);
    EXPECT_TRUE(ScanStopsWithMessage(h, "Error: I can't open file \"" + h.InBox() + "\"."));
}

TEST(ScanFailure, PgnFileThatIsANamedPipeWithoutReader) {
    ScanHarness h;
    WriteFileBytes(h.InBox(), TAKEN);
    ASSERT_EQ(mkfifo(h.Pgn().c_str(), 0644), 0);
    EXPECT_TRUE(ScanStopsWithMessage(h, PgnErrorFor(h.Pgn())));
}

// ---- a realistic in-box ----

std::string CoreFixture(const std::string& name) {
    return ReadFileBytes(std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures/core/" + name);
}

// An in-box with an ordinary mail, a notice that cannot be cut, a game with a
// footer that holds a Subject, an HTML game mail, a plain-text game mail, an
// aborted game, a game whose last tag never closes, a history game whose
// Subject holds brackets and an old game without a result tag.
TEST(FixtureScan, MixedInBoxWithTheDefaults) {
    const std::string inBox = CoreFixture("mixed.mbx");
    ASSERT_FALSE(inBox.empty());
    ScanHarness h;
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_TRUE(CountersAre(h.state.counters, {10, 5, 1, 2}));
    EXPECT_EQ(h.PgnBytes(), CoreFixture("mixed.pgn"));
    const std::vector<std::string> expected = {
        ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "1-0"),
        ColumnLine("Edgar(1620)", "Anna(1850)", "Blitz", "Aborted"),
        ColumnLine("Anna(1850)", "Fritz(1910)", "Blitz", "0-1"),
        ColumnLine("Greta(2005)", "Anna(1850)", "Standard", "1/2-1/2"),
        ColumnLine("Anna(1850)", "Hugo(1500)", "Lightning", "Unknown"),
    };
    EXPECT_EQ(GameLines(h), expected);
    EXPECT_STREQ(h.state.scanStamp, "of period: [30 September 1998] - [????.??.??]");
    EXPECT_EQ(ReadFileBytes(h.InBox()), inBox);
}

}  // namespace
