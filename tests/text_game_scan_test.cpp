// A plain-text game mail taken by a whole scan is written to the PGN file as
// a PGN game built from its move table; one whose table does not read is
// written as it arrived. The report line stays as for any text mail.
#include <gtest/gtest.h>

#include "scan_harness.h"

namespace {

std::string Fixture(const std::string& name) {
    return ReadFileBytes(std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures/text_games/" + name);
}

}  // namespace

TEST(TextGameScan, TakenTextMailIsWrittenAsPgn) {
    ScanHarness h;
    h.state.prefs.pgnOnly = 0;
    h.state.prefs.stripRecentTags = 0;
    const std::string body = Fixture("blitz_white_alone.txt");
    ASSERT_FALSE(body.empty());
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report Anna vs Bruno", body)));
    EXPECT_EQ(h.state.counters.gamesFound, 1);
    EXPECT_EQ(h.PgnBytes(), Fixture("blitz_white_alone.pgn") + "\r\n\r\n");
    ASSERT_GE(h.shell.lines.size(), 3u);
    EXPECT_EQ(h.shell.lines[2], "Anna(1850)         Bruno(UNR)          Blitz      1-0       ");
}

TEST(TextGameScan, TagBlankingLeavesOutTheTimeControl) {
    ScanHarness h;
    h.state.prefs.pgnOnly = 0;
    h.state.prefs.stripRecentTags = 1;
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", Fixture("blitz_white_alone.txt"))));
    const std::string pgn = h.PgnBytes();
    EXPECT_EQ(pgn.find("[TimeControl"), std::string::npos);
    EXPECT_NE(pgn.find("[Event \"rated blitz match\"]\r\n"), std::string::npos);
}

TEST(TextGameScan, UnreadableTableIsWrittenAsItStands) {
    ScanHarness h;
    h.state.prefs.pgnOnly = 0;
    // Row 3 comes before row 2: the table does not read completely.
    const std::string body = Crlf(
        "Anna (1850) vs. Bruno (UNR) --- Sun Mar 23, 3:28 CST 1997\n"
        "Rated Blitz match, initial time: 3 minutes, increment: 0 seconds.\n"
        "\n"
        "Move  Anna               Bruno\n"
        "----  ----------------   ----------------\n"
        "  1.  e4      (0:04)     e6      (0:12)\n"
        "  3.  Nc3     (0:03)\n"
        "  2.  d4      (0:01)     d5      (0:02)\n"
        "      {Black resigns} 1-0\n");
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", body)));
    EXPECT_EQ(h.state.counters.gamesFound, 1);
    EXPECT_EQ(h.PgnBytes(), body + "\r\n\r\n");
}

TEST(TextGameScan, PgnExtractReadsTheConvertedGame) {
    if (!FileIsThere("/usr/games/pgn-extract")) GTEST_SKIP() << "pgn-extract is not installed";
    ScanHarness h;
    h.state.prefs.pgnOnly = 0;
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", Fixture("blitz_white_alone.txt"))));
    const std::string command = "/usr/games/pgn-extract -s -r '" + h.Pgn() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    pclose(pipe);
    EXPECT_EQ(output, "") << output;
}

// Mail A, a plain-text game without a move table, is followed by mail B with
// no Return-path and no Received header, whose body is a server's move
// table, then by an ordinary mail C. A's game text runs on to C's separator
// and so holds all of B: it is written exactly as it stands, as the list
// line (A's game) says, and not as B's table converted.
TEST(TextGameScan, GameTextHoldingAnotherMailIsWrittenAsItStands) {
    ScanHarness h;
    h.state.prefs.pgnOnly = 0;
    h.state.prefs.stripRecentTags = 0;
    const std::string inBox = Fixture("three_mails.mbx");
    const std::string expected = Fixture("three_mails.pgn");
    ASSERT_FALSE(inBox.empty());
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_TRUE(h.state.counters.messagesScanned == 2 && h.state.counters.gamesFound == 1 &&
                h.state.counters.subjectOnly == 0 && h.state.counters.unrecognizedHeaders == 0);
    EXPECT_EQ(h.PgnBytes(), expected);
    ASSERT_GE(h.shell.lines.size(), 3u);
    EXPECT_EQ(h.shell.lines[2], ColumnLine("Carla(1700)", "Dmitri(1750)", "Blitz", "1-0"));
}
