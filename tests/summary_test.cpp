// The user's statistics and the summary: TallyGame, the eleven summary lines,
// the head line with the period of the games, and game dates in words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/scan.h"
#include "engine/state.h"
#include "scan_harness.h"

namespace {

// The same sixty dashes open the summary and stand under the head line. The scan test further down
// also expects game lines of exactly this width.
const std::string RULE_60(60, '-');
const char STAMP[] = "scanned in date: Mon Jan 05 11:33:20 1998";  // the harness clock

// The values index ScanRun::KindCounts and GAME_KINDS, so their order must match those arrays. It
// is not the order in which the summary prints the kinds. NO_KIND is -1 so that it equals no loop
// index, which makes a case expect zero in every counter.
enum KindIndex { WILD, BUGHOUSE, BULLET, BLITZ, STANDARD, GLICKO, LIGHTNING, NO_KIND = -1 };

// A PGN game whose kind comes from its Event tag.
std::string Game(const std::string& white, const std::string& black, const std::string& result,
                 const std::string& event, const std::string& date) {
    // The result is written twice, in the Result tag and at the end of the movetext, so the two
    // agree. The ratings are fixed, which is why the scan tests below look for "anna(1850)"
    // whoever plays White.
    return Crlf("[Event \"" + event + "\"]\n[Site \"FICS\"]\n[Date \"" + date + "\"]\n[White \"" +
                white + "\"]\n[Black \"" + black +
                "\"]\n[WhiteElo \"1850\"]\n[BlackElo \"1790\"]\n[Result \"" + result +
                "\"]\n\n1. e4 e5 2. Nf3 Nc6 " + result + "\n");
}

std::string Mail(const std::string& game) { return EudoraMessage("FICS game report", game); }

// Builds the expected lines of a summary. The numbers go in the order they are printed: played,
// won, drawn, lost, adjourned, aborted. PlayerStats is filled as played, won, lost, drawn,
// aborted, adjourned, so take care when copying values from one to the other.
std::vector<std::string> Summary(const std::string& nickname, const std::string& kinds,
                                 int played, int won, int drawn, int lost, int adjourned,
                                 int aborted) {
    std::string upper = nickname + "'S GAMES  ";
    // Only the letters a to z are raised, without the locale. The suffix is already in capitals
    // and passes through unchanged, and its two trailing blanks belong to the expected line.
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // Eleven entries: the nickname line has index 3, and the counts start at index 5. Tests that
    // index the list directly rely on these positions.
    return {RULE_60,
            kinds,
            "",
            upper,
            "-----------------",
            "Played games = " + std::to_string(played),
            "Won games    = " + std::to_string(won),
            "Drawn games  = " + std::to_string(drawn),
            "Lost games   = " + std::to_string(lost),
            "Adjourned    = " + std::to_string(adjourned),
            "Aborted      = " + std::to_string(aborted)};
}

}  // namespace

// ---- TallyGame ----

TEST(TallyGame, CountsTheUsersSideResultAndTheKind) {
    struct Case {
        const char* name;
        const char* nickname;
        const char* white;
        const char* black;
        const char* result;
        const char* kind;
        PlayerStats expected;  // played, won, lost, drawn, aborted, adjourned
        // The one counter expected to be 1. It is independent of the player's result: in "neither
        // side" the statistics stay at zero, yet the Bullet game is still counted by kind.
        int kindIndex;
    };
    // Where the nickname is on both sides, Black decides: 1-0 is a loss and 0-1 a win. A result
    // that is none of the known words, such as "*" or "1/2", raises played alone, so played can
    // exceed the sum of the other five.
    const Case cases[] = {
        {"white wins", "anna", "anna", "boris", "1-0", "Blitz", {1, 1, 0, 0, 0, 0}, BLITZ},
        {"white loses", "anna", "anna", "boris", "0-1", "Blitz", {1, 0, 1, 0, 0, 0}, BLITZ},
        {"black loses", "anna", "boris", "anna", "1-0", "Standard", {1, 0, 1, 0, 0, 0}, STANDARD},
        {"black wins", "anna", "boris", "anna", "0-1", "Standard", {1, 1, 0, 0, 0, 0}, STANDARD},
        {"both sides count as black, 1-0 lost", "anna", "anna", "anna", "1-0", "Wild",
         {1, 0, 1, 0, 0, 0}, WILD},
        {"both sides count as black, 0-1 won", "anna", "anna", "anna", "0-1", "Bughouse",
         {1, 1, 0, 0, 0, 0}, BUGHOUSE},
        {"neither side", "anna", "boris", "carl", "1-0", "Bullet", {0, 0, 0, 0, 0, 0}, BULLET},
        {"draw as white", "anna", "anna", "boris", "1/2-1/2", "Glicko", {1, 0, 0, 1, 0, 0}, GLICKO},
        {"draw as black", "anna", "boris", "anna", "1/2-1/2", "Lightning", {1, 0, 0, 1, 0, 0},
         LIGHTNING},
        {"aborted", "anna", "anna", "boris", "aborted", "Blitz", {1, 0, 0, 0, 1, 0}, BLITZ},
        {"Aborted as black", "anna", "boris", "anna", "Aborted", "Blitz", {1, 0, 0, 0, 1, 0}, BLITZ},
        {"ABORTED", "anna", "anna", "boris", "ABORTED", "Blitz", {1, 0, 0, 0, 1, 0}, BLITZ},
        {"adjourned", "anna", "anna", "boris", "adjourned", "Blitz", {1, 0, 0, 0, 0, 1}, BLITZ},
        {"Adjourned as black", "anna", "boris", "anna", "Adjourned", "Blitz", {1, 0, 0, 0, 0, 1},
         BLITZ},
        {"unfinished *", "anna", "anna", "boris", "*", "Blitz", {1, 0, 0, 0, 0, 0}, BLITZ},
        {"Unknown result", "anna", "boris", "anna", "Unknown", "Blitz", {1, 0, 0, 0, 0, 0}, BLITZ},
        {"1/2 alone is no draw", "anna", "anna", "boris", "1/2", "Blitz", {1, 0, 0, 0, 0, 0}, BLITZ},
        {"nickname in other letter case", "ANNA", "Anna", "boris", "1-0", "Blitz",
         {1, 1, 0, 0, 0, 0}, BLITZ},
        {"placeholder name equals the default nickname", "Unknown", "Unknown", "boris", "0-1",
         "Blitz", {1, 0, 1, 0, 0, 0}, BLITZ},
        {"a prefix of the name is not the name", "ann", "anna", "boris", "1-0", "Blitz",
         {0, 0, 0, 0, 0, 0}, BLITZ},
        {"empty nickname counts no player", "", "", "", "1-0", "Blitz", {0, 0, 0, 0, 0, 0}, BLITZ},
        {"unknown kind", "anna", "anna", "boris", "1-0", "....", {1, 1, 0, 0, 0, 0}, NO_KIND},
        {"empty kind", "anna", "anna", "boris", "1-0", "", {1, 1, 0, 0, 0, 0}, NO_KIND},
        {"kind in other letter case", "anna", "anna", "boris", "1-0", "BLITZ", {1, 1, 0, 0, 0, 0},
         BLITZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new state and run. The expected numbers are absolute, so a count
        // carried over from the case before would break them.
        QuendalState state;
        CopyField(state.prefs.nickname, c.nickname);
        ScanRun run{};
        MessageScan msg{};
        CopyText(msg.whiteName, sizeof msg.whiteName, c.white);
        CopyText(msg.blackName, sizeof msg.blackName, c.black);
        CopyText(msg.resultText, sizeof msg.resultText, c.result);
        CopyText(msg.kindText, sizeof msg.kindText, c.kind);
        // The player's statistics land in state and the kind counters in run, so both objects are
        // checked afterwards.
        TallyGame(state.prefs, state, run, msg);
        EXPECT_EQ(state.stats.played, c.expected.played);
        EXPECT_EQ(state.stats.won, c.expected.won);
        EXPECT_EQ(state.stats.lost, c.expected.lost);
        EXPECT_EQ(state.stats.drawn, c.expected.drawn);
        EXPECT_EQ(state.stats.aborted, c.expected.aborted);
        EXPECT_EQ(state.stats.adjourned, c.expected.adjourned);
        // Goes through all the counters, not just the expected one, so a game counted under a
        // second kind fails too.
        for (int k = 0; k < GAME_KIND_COUNT; ++k) {
            EXPECT_EQ(run.KindCounts[k], k == c.kindIndex ? 1 : 0) << GAME_KINDS[k];
        }
    }
}

// ---- AppendSummary ----

TEST(AppendSummary, ElevenLinesWithTheKindsInTheirOwnOrder) {
    struct Case {
        int32_t kinds[GAME_KIND_COUNT];  // Wild, Bughouse, Bullet, Blitz, Standard, Glicko, Lightning
        const char* line;
    };
    // The third row shows the reordering: its values are chosen so that the printed line reads 1
    // to 7. Standard is at index 4 and holds 1, Blitz at index 3 holds 2, Wild at index 0 holds 5.
    // A kind with a count of zero is left out, and each printed kind is followed by a blank, hence
    // the blank before the closing parenthesis.
    const Case cases[] = {
        {{0, 0, 0, 3, 2, 0, 0}, "Games kind: (Standard=2 Blitz=3 )"},
        {{0, 0, 0, 0, 0, 0, 0}, "Games kind: ()"},
        {{5, 6, 7, 2, 1, 4, 3},
         "Games kind: (Standard=1 Blitz=2 Lightning=3 Glicko=4 Wild=5 BugHouse=6 Bullet=7 )"},
        {{0, 12, 0, 0, 0, 0, 0}, "Games kind: (BugHouse=12 )"},
        {{0, 0, 1, 0, 0, 0, 1000000}, "Games kind: (Lightning=1000000 Bullet=1 )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QuendalState state;
        CopyField(state.prefs.nickname, "anna");
        state.stats = {12, 5, 3, 2, 1, 1};  // played, won, lost, drawn, aborted, adjourned
        ScanRun run{};
        // Copies as many bytes as the run's array has, so the case's array must have the same
        // element type and length.
        std::memcpy(run.KindCounts, c.kinds, sizeof run.KindCounts);
        RecordingShell shell;
        // A line that is there beforehand shows that the summary is added after the list and does
        // not replace it.
        shell.lines = {"a game line"};
        AppendSummary(state.prefs, state, run, shell);
        std::vector<std::string> expected = {"a game line"};
        // The statistics above hold lost 3 before drawn 2; here drawn comes first, so the
        // arguments read 5, 2, 3.
        for (const std::string& line : Summary("anna", c.line, 12, 5, 2, 3, 1, 1)) {
            expected.push_back(line);
        }
        EXPECT_EQ(shell.lines, expected);
        EXPECT_GE(shell.redraws, 1);
    }
}

// The statistics and a kind counter are filled on purpose, so that the empty nickname is the only
// reason for the list to stay empty.
TEST(AppendSummary, EmptyNicknameAddsNothing) {
    QuendalState state;
    CopyField(state.prefs.nickname, "");
    state.stats = {3, 1, 1, 1, 0, 0};
    ScanRun run{};
    run.KindCounts[BLITZ] = 3;
    RecordingShell shell;
    AppendSummary(state.prefs, state, run, shell);
    EXPECT_TRUE(shell.lines.empty());
}

TEST(AppendSummary, LongNicknameIsCutToTheLinesNinetyNineCharacters) {
    struct Case {
        size_t length;
        std::string line4;
    };
    // The suffix "'S GAMES  " has 10 characters. With 89 letters the line is exactly 99 long; with
    // 90 it would be 100 and loses its last blank; from 99 letters on, nothing of the suffix is
    // left.
    const Case cases[] = {
        {89, std::string(89, 'N') + "'S GAMES  "},  // exactly 99 characters
        {90, std::string(90, 'N') + "'S GAMES "},
        {200, std::string(99, 'N')},
        {255, std::string(99, 'N')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        QuendalState state;
        CopyField(state.prefs.nickname, std::string(c.length, 'n').c_str());
        ScanRun run{};
        RecordingShell shell;
        AppendSummary(state.prefs, state, run, shell);
        // Stops the test here if the count is wrong, since the checks below index into the list.
        // They also show that the lines after the cut one are whole.
        ASSERT_EQ(shell.lines.size(), 11u);
        EXPECT_EQ(shell.lines[3], c.line4);
        EXPECT_EQ(shell.lines[4], "-----------------");
        EXPECT_EQ(shell.lines[10], "Aborted      = 0");
    }
}

// ---- FormatGameDate and InsertReportHead ----

TEST(FormatGameDate, DatesInWords) {
    struct Case {
        const char* date;
        const char* words;
    };
    // Day and year lose their leading zeros, so year 0001 becomes 1. A month that is a number
    // outside 1 to 12, even -1, gives the word WRONG. A date with question marks in a part, or
    // with other separators, comes back as it was.
    const Case cases[] = {
        {"1998.05.07", "7 May 1998"},
        {"1998.06.09", "9 June 1998"},
        {"1998.01.01", "1 January 1998"},
        {"1998.12.31", "31 December 1998"},
        {"1998.09.30", "30 September 1998"},
        {"1998.13.01", "1 WRONG 1998"},
        {"1998.00.10", "10 WRONG 1998"},
        {"1998.99.10", "10 WRONG 1998"},
        {"1998.-1.10", "10 WRONG 1998"},
        {"0001.02.03", "3 February 1"},
        {"????.??.??", "????.??.??"},
        {"1998.??.??", "1998.??.??"},
        {"1998.05.??", "1998.05.??"},
        {"1998-05-07", "1998-05-07"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(std::string(FormatGameDate(c.date)), c.words);
    }
}

TEST(InsertReportHead, HeadLineNamesThePeriodOfTheGames) {
    struct Case {
        const char* first;
        const char* last;
        std::string stamp;
    };
    // Two equal dates give the single-day wording and two different ones the period. If either
    // date is empty, the stamp already in the state stays.
    const Case cases[] = {
        {"", "", STAMP},
        {"1998.05.07", "1998.05.07", "played in date: 7 May 1998"},
        {"1998.05.07", "1998.06.09", "of period: [7 May 1998] - [9 June 1998]"},
        {"1998.09.30", "????.??.??", "of period: [30 September 1998] - [????.??.??]"},
        {"1998.13.01", "1998.13.02", "of period: [1 WRONG 1998] - [2 WRONG 1998]"},
        {"1998.05.07", "", STAMP},
        {"", "1998.05.07", STAMP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.last);
        QuendalState state;
        CopyField(state.prefs.nickname, "anna");
        CopyText(state.scanStamp, sizeof state.scanStamp, STAMP);
        ScanRun run{};
        CopyText(run.firstGameDate, sizeof run.firstGameDate, c.first);
        CopyText(run.lastGameDate, sizeof run.lastGameDate, c.last);
        RecordingShell shell;
        shell.lines = {"game one", "game two"};
        // Changes two things: state.scanStamp is replaced by the new wording, and the head line
        // and the rule go in front of the lines already in the list.
        InsertReportHead(state.prefs, state, run, shell);
        EXPECT_EQ(std::string(state.scanStamp), c.stamp);
        const std::vector<std::string> expected = {"anna's games " + c.stamp, RULE_60, "game one",
                                                   "game two"};
        EXPECT_EQ(shell.lines, expected);
        EXPECT_GE(shell.redraws, 1);
    }
}

TEST(InsertReportHead, LongNicknameAndPeriodStayInsideTheirBuffers) {
    QuendalState state;
    CopyField(state.prefs.nickname, std::string(255, 'n').c_str());
    CopyText(state.scanStamp, sizeof state.scanStamp, STAMP);
    ScanRun run{};
    // The longest dates a game date field holds: 79 characters each.
    CopyText(run.firstGameDate, sizeof run.firstGameDate, std::string(79, '1').c_str());
    CopyText(run.lastGameDate, sizeof run.lastGameDate, std::string(79, '2').c_str());
    RecordingShell shell;
    InsertReportHead(state.prefs, state, run, shell);
    // Kept whole, the period would take 12 + 79 + 5 + 79 + 1 = 176 characters. The test asks only
    // that the stored text leaves room for its NUL, and that the head line carries the same text
    // after the full nickname.
    EXPECT_LE(std::strlen(state.scanStamp), SCAN_STAMP_SIZE - 1);
    ASSERT_EQ(shell.lines.size(), 2u);
    EXPECT_EQ(shell.lines[0], std::string(255, 'n') + "'s games " + state.scanStamp);
    EXPECT_EQ(std::string(state.scanStamp).find("of period: ["), 0u);
}

// ---- the whole report list of a scan ----

TEST(ScanReportList, HeadRuleGamesAndSummaryInThisOrder) {
    ScanHarness h;
    CopyField(h.state.prefs.nickname, "anna");
    // The dates are not in mail order: the latest, 9 June, is in the second mail, so the period
    // cannot come from the first and last mail. Anna wins as White, loses as Black, draws, and
    // wins as Black. The aborted game between two others is missing from her statistics but makes
    // Blitz 3.
    const std::string inBox =
        Mail(Game("anna", "boris", "1-0", "rated standard game", "1998.05.07")) +
        Mail(Game("carl", "anna", "1-0", "rated blitz game", "1998.06.09")) +
        Mail(Game("Anna", "dora", "1/2-1/2", "rated blitz game", "1998.05.20")) +
        Mail(Game("emil", "ANNA", "0-1", "rated standard game", "1998.05.08")) +
        Mail(Game("fritz", "gert", "aborted", "rated blitz game", "1998.05.09"));
    ASSERT_TRUE(h.Scan(inBox));
    ASSERT_EQ(h.state.counters.gamesFound, 5);

    const std::vector<std::string>& lines = h.shell.lines;
    ASSERT_EQ(lines.size(), 2u + 5u + 11u);
    EXPECT_EQ(lines[0], "anna's games of period: [7 May 1998] - [9 June 1998]");
    EXPECT_EQ(lines[1], RULE_60);
    const char* whites[] = {"anna(1850)", "carl(1850)", "Anna(1850)", "emil(1850)", "fritz(1850)"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[2 + i].find(whites[i]), 0u) << lines[2 + i];
        EXPECT_EQ(lines[2 + i].size(), 60u);
    }
    // Skips the two head lines and the five games.
    const std::vector<std::string> summary(lines.begin() + 7, lines.end());
    EXPECT_EQ(summary, Summary("anna", "Games kind: (Standard=2 Blitz=3 )", 4, 2, 1, 1, 0, 0));
}

TEST(ScanReportList, GamesWithoutDatesKeepTheScanStamp) {
    ScanHarness h;
    CopyField(h.state.prefs.nickname, "anna");
    // Neither a date without leading zeros nor a lone question mark counts as a game date here, so
    // no period forms.
    ASSERT_TRUE(h.Scan(Mail(Game("anna", "boris", "1-0", "rated blitz game", "1998.5.7")) +
                       Mail(Game("boris", "anna", "1-0", "rated blitz game", "?"))));
    ASSERT_EQ(h.state.counters.gamesFound, 2);
    EXPECT_EQ(h.shell.lines[0], std::string("anna's games ") + STAMP);
    EXPECT_EQ(std::string(h.state.scanStamp), STAMP);
}

TEST(ScanReportList, UnknownLastDateKeepsItsTextInThePeriod) {
    ScanHarness h;
    CopyField(h.state.prefs.nickname, "anna");
    // The unknown date comes in the first mail but is printed as the end of the period. That fits
    // a comparison as text, where '?' sorts after the digits.
    ASSERT_TRUE(h.Scan(Mail(Game("anna", "boris", "1-0", "rated blitz game", "????.??.??")) +
                       Mail(Game("boris", "anna", "1-0", "rated blitz game", "1998.09.30"))));
    ASSERT_EQ(h.state.counters.gamesFound, 2);
    EXPECT_EQ(h.shell.lines[0], "anna's games of period: [30 September 1998] - [????.??.??]");
}

TEST(ScanReportList, EmptyNicknameGivesNoSummaryAndAHeadLineOfsGames) {
    ScanHarness h;
    CopyField(h.state.prefs.nickname, "");
    ASSERT_TRUE(h.Scan(Mail(Game("anna", "boris", "1-0", "rated blitz game", "1998.05.07"))));
    ASSERT_EQ(h.state.counters.gamesFound, 1);
    // Two head lines and one game. The game is listed although no player's statistics are kept.
    ASSERT_EQ(h.shell.lines.size(), 3u);
    EXPECT_EQ(h.shell.lines[0], "'s games played in date: 7 May 1998");
    EXPECT_EQ(h.shell.lines[1], RULE_60);
    EXPECT_EQ(h.state.stats.played, 0);
}

TEST(ScanReportList, ScanWithoutGamesStillSummarisesForTheNickname) {
    ScanHarness h;
    CopyField(h.state.prefs.nickname, "fritz");
    ASSERT_TRUE(h.Scan(EudoraMessage("no chess here", "hello\r\n")));
    ASSERT_EQ(h.state.counters.gamesFound, 0);
    std::vector<std::string> expected = {std::string("fritz's games ") + STAMP, RULE_60};
    for (const std::string& line : Summary("fritz", "Games kind: ()", 0, 0, 0, 0, 0, 0)) {
        expected.push_back(line);
    }
    EXPECT_EQ(h.shell.lines, expected);
    // Index 2 + 3: the head lines, then the summary's fourth line. It is spelled out here so that
    // the capitals do not rest on the helper alone.
    EXPECT_EQ(h.shell.lines[5], "FRITZ'S GAMES  ");
}

TEST(ScanReportList, StatisticsStartAgainWithEveryScan) {
    ScanHarness h;
    CopyField(h.state.prefs.nickname, "anna");
    const std::string inBox = Mail(Game("anna", "boris", "1-0", "rated blitz game", "1998.05.07"));
    ASSERT_TRUE(h.Scan(inBox));
    ASSERT_TRUE(h.Scan(inBox));
    // The second scan replaces the list as well, or there would be more than 14 lines. Counts
    // carried over would show as Blitz=2 and two played games.
    ASSERT_EQ(h.shell.lines.size(), 3u + 11u);
    EXPECT_EQ(h.shell.lines[4], "Games kind: (Blitz=1 )");
    EXPECT_EQ(h.shell.lines[8], "Played games = 1");
    EXPECT_EQ(h.shell.lines[9], "Won games    = 1");
}

// The four counter lines that the report panel paints and the companion
// prints: a label and the value in at least four places.
TEST(CounterLines, EachCounterInItsLineAndWidth) {
    ScanCounters counters{};
    counters.messagesScanned = 12345;
    counters.gamesFound = 7;
    counters.subjectOnly = -3;
    counters.unrecognizedHeaders = 0;
    const char* const expected[COUNTER_LINE_COUNT] = {
        "Email messages scanned.............. =12345",
        "Chess Game founded ................. =   7",
        "Subject ok but not standard of search=  -3",
        "Not recognized email message headers =   0",
    };
    // The index picks the counter, in the order of the expected lines. Short values are padded on
    // the left to four places, the minus sign included, and 12345 simply runs longer.
    for (int k = 0; k < COUNTER_LINE_COUNT; ++k) {
        char line[COUNTER_LINE_BUFFER];
        FormatCounterLine(k, counters, line, sizeof line);
        EXPECT_STREQ(line, expected[k]);
    }
    char widest[COUNTER_LINE_BUFFER];
    // The smallest 32-bit value has the longest text, 11 characters with its sign, so the buffer
    // must hold the label, those 11 and the NUL.
    FormatCounterLine(0, ScanCounters{INT32_MIN, 0, 0, 0}, widest, sizeof widest);
    EXPECT_STREQ(widest, "Email messages scanned.............. =-2147483648") << "the widest value fits";
}
