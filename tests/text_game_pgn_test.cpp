// ConvertTextGame: a chess server's plain-text move table written as a PGN
// game, and the tables that must be left as raw text.
#include "engine/text_game_pgn.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef QUENDAL_SOURCE_DIR
#define QUENDAL_SOURCE_DIR "."
#endif

// The fast form as the 32-bit build compiles it, without its SSE2 blocks
// (tests/text_game_portable_form.cpp).
namespace portable_form {
bool ConvertTextGame(const char* begin, const char* end, bool stripRecentTags, std::string& out);
}  // namespace portable_form

namespace {

const char* const PGN_EXTRACT = "/usr/games/pgn-extract";
const char* const UNTOUCHED = "left as it was";

// The cases are written with \n line ends; mails have CR LF.
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures/text_games/" + name,
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs the conversion on an exact-size heap copy of text, with no NUL after
// it, so that a read past the end is caught by the address sanitizer.
bool Convert(const std::string& text, bool stripRecentTags, std::string& out) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    if (!text.empty()) text.copy(copy.get(), text.size());
    return ConvertTextGame(copy.get(), copy.get() + text.size(), stripRecentTags, out);
}

std::string ConvertOrFail(const std::string& text, bool stripRecentTags = false) {
    std::string out = UNTOUCHED;
    EXPECT_TRUE(Convert(text, stripRecentTags, out)) << text;
    return out;
}

// The main example of a mailed game, with its parts replaceable.
std::string Mail(const std::string& players, const std::string& match, const std::string& rows,
                 const std::string& endLine) {
    return Crlf(players + "\n" + match + "\n\nMove  Anna               Bruno\n"
                "----  ----------------   ----------------\n" +
                rows + endLine + "\n");
}

const char* const PLAYERS = "Anna (1850) vs. Bruno (1790) --- Sun Mar 23, 3:28 CST 1997";
const char* const BLITZ = "Rated Blitz match, initial time: 3 minutes, increment: 0 seconds.";
const char* const ROWS =
    "  1.  e4      (0:04)     e6      (0:12)\n"
    "  2.  d4      (0:01)     d5      (0:02)\n";

std::string Tags(const std::string& event, const std::string& date, const std::string& result,
                 const std::string& extra) {
    return Crlf("[Event \"" + event + "\"]\n[Site \"?\"]\n[Date \"" + date +
                "\"]\n[Round \"-\"]\n[White \"Anna\"]\n[Black \"Bruno\"]\n[Result \"" + result + "\"]\n" +
                extra + "\n");
}

const char* const ELOS = "[WhiteElo \"1850\"]\n[BlackElo \"1790\"]\n";

struct ConvertCase {
    const char* name;
    std::string text;      // the game text of the mail
    bool stripRecentTags;
    std::string expected;  // the exact PGN game
    bool standardChess;    // pgn-extract, which plays standard chess only, can read it
};

std::vector<ConvertCase> ConvertCases() {
    const std::string blitzTags = Tags("rated blitz match", "1997.03.23", "1-0",
                                       std::string(ELOS) + "[TimeControl \"180+0\"]\n");
    return {
        {"FullLastRowNoClockTimes",
         Mail(PLAYERS, BLITZ,
              "  1.  e4                 e6\n"
              "  2.  d4                 d5\n",
              "      {White resigns} 0-1"),
         false,
         Tags("rated blitz match", "1997.03.23", "0-1", std::string(ELOS) + "[TimeControl \"180+0\"]\n") +
             "1. e4 e6 2. d4 d5 {White resigns} 0-1",
         true},
        {"ClockTimesWithFractions",
         Mail(PLAYERS, BLITZ,
              "  1.  e4      (0:00.000)     e6      (0:01.250)\n"
              "  2.  d4      (1:02:03)      d5      (0:02)\n",
              "      {Black resigns} 1-0"),
         false, blitzTags + "1. e4 e6 2. d4 d5 {Black resigns} 1-0", true},
        {"StripRecentTagsLeavesOutTimeControl",
         Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns} 1-0"), true,
         Tags("rated blitz match", "1997.03.23", "1-0", ELOS) + "1. e4 e6 2. d4 d5 {Black resigns} 1-0", true},
        {"DashesAndUnrAreNoElo",
         Mail("Anna (----) vs. Bruno (UNR) --- Sun Mar 23, 3:28 CST 1997", BLITZ, ROWS,
              "      {Black resigns} 1-0"),
         false,
         Tags("rated blitz match", "1997.03.23", "1-0", "[TimeControl \"180+0\"]\n") +
             "1. e4 e6 2. d4 d5 {Black resigns} 1-0",
         true},
        {"ZeroRatingAndNoRatingAreNoElo",
         Mail("Anna (0) vs. Bruno --- Sun Mar 23, 3:28 CST 1997", BLITZ, ROWS, "      {Black resigns} 1-0"),
         false,
         Tags("rated blitz match", "1997.03.23", "1-0", "[TimeControl \"180+0\"]\n") +
             "1. e4 e6 2. d4 d5 {Black resigns} 1-0",
         true},
        {"UnratedStandardWithIncrement",
         Mail(PLAYERS, "Unrated Standard match, initial time: 15 minutes, increment: 5 seconds.", ROWS,
              "      {Game drawn by mutual agreement} 1/2-1/2"),
         false,
         Tags("unrated standard match", "1997.03.23", "1/2-1/2", std::string(ELOS) + "[TimeControl \"900+5\"]\n") +
             "1. e4 e6 2. d4 d5 {Game drawn by mutual agreement} 1/2-1/2",
         true},
        {"UntimedMatchHasNoTimeControl",
         Mail(PLAYERS, "Unrated Untimed match, initial time: 0 minutes, increment: 0 seconds.", ROWS,
              "      {Black resigns} 1-0"),
         false,
         Tags("unrated untimed match", "1997.03.23", "1-0", std::string(ELOS) + "[TimeControl \"-\"]\n") +
             "1. e4 e6 2. d4 d5 {Black resigns} 1-0",
         true},
        {"NumericDate",
         Mail("Anna (1850) vs. Bruno (1790) --- 1999.09.28 19:18:56", BLITZ, ROWS, "      {Black resigns} 1-0"),
         false, Tags("rated blitz match", "1999.09.28", "1-0", std::string(ELOS) + "[TimeControl \"180+0\"]\n") +
                    "1. e4 e6 2. d4 d5 {Black resigns} 1-0",
         true},
        {"WordDateWithOneDigitDay",
         Mail("Anna (1850) vs. Bruno (1790) --- Tue Sep 7, 19:18 PDT 1999", BLITZ, ROWS,
              "      {Black resigns} 1-0"),
         false, Tags("rated blitz match", "1999.09.07", "1-0", std::string(ELOS) + "[TimeControl \"180+0\"]\n") +
                    "1. e4 e6 2. d4 d5 {Black resigns} 1-0",
         true},
        {"UnreadableDate",
         Mail("Anna (1850) vs. Bruno (1790) --- Sun Mar 32, 3:28 CST 1997", BLITZ, ROWS,
              "      {Black resigns} 1-0"),
         false, Tags("rated blitz match", "????.??.??", "1-0", std::string(ELOS) + "[TimeControl \"180+0\"]\n") +
                    "1. e4 e6 2. d4 d5 {Black resigns} 1-0",
         true},
        {"NoDateAfterTheRatings",
         Mail("Anna (1850) vs. Bruno (1790)", BLITZ, ROWS, "      {Black resigns} 1-0"), false,
         Tags("rated blitz match", "????.??.??", "1-0", std::string(ELOS) + "[TimeControl \"180+0\"]\n") +
             "1. e4 e6 2. d4 d5 {Black resigns} 1-0",
         true},
        {"AbortedWithoutMoves", Mail(PLAYERS, BLITZ, "", "      {Game aborted on move 1} *"), false,
         Tags("rated blitz match", "1997.03.23", "*", std::string(ELOS) + "[TimeControl \"180+0\"]\n") +
             "{Game aborted on move 1} *",
         true},
        {"AdjournedEndsInStar", Mail(PLAYERS, BLITZ, ROWS, "      {Game adjourned by mutual agreement} *"),
         false,
         Tags("rated blitz match", "1997.03.23", "*", std::string(ELOS) + "[TimeControl \"180+0\"]\n") +
             "1. e4 e6 2. d4 d5 {Game adjourned by mutual agreement} *",
         true},
        {"ResultWithoutEndText", Mail(PLAYERS, BLITZ, ROWS, "      1-0"), false,
         blitzTags + "1. e4 e6 2. d4 d5 1-0", true},
        {"CastlingPromotionAndMate",
         Mail(PLAYERS, BLITZ,
              "  1.  e4        f5\n"
              "  2.  exf5      g6\n"
              "  3.  fxg6      Bg7\n"
              "  4.  gxh7      Nc6\n"
              "  5.  hxg8=Q+   Rxg8\n"
              "  6.  Qh5+      Kf8\n"
              "  7.  Nf3       d6\n"
              "  8.  Bc4       Bg4\n"
              "  9.  O-O       Nb4\n"
              " 10.  Qf7#\n",
              "      {Black checkmated} 1-0"),
         false,
         blitzTags +
             "1. e4 f5 2. exf5 g6 3. fxg6 Bg7 4. gxh7 Nc6 5. hxg8=Q+ Rxg8 6. Qh5+ Kf8 7. Nf3\r\n"
             "d6 8. Bc4 Bg4 9. O-O Nb4 10. Qf7# {Black checkmated} 1-0",
         true},
        {"WildGameNamesItsVariant",
         Mail(PLAYERS, "Rated wild/fr match, initial time: 2 minutes, increment: 12 seconds.",
              "  1.  e4      (0:01)     e5      (0:02)\n"
              "  2.  O-O     (0:03)     O-O-O   (0:05)\n",
              "      {White resigns} 0-1"),
         false,
         Tags("rated wild/fr match", "1997.03.23", "0-1",
              std::string(ELOS) + "[Variant \"wild/fr\"]\n[TimeControl \"120+12\"]\n") +
             "1. e4 e5 2. O-O O-O-O {White resigns} 0-1",
         false},
        {"MailWithGreetingAndFooter",
         Crlf("Hello Anna,\n\nhere is your game.\n\n") + Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns} 1-0") +
             Crlf("\n-- \nThe chess server\n"),
         false, blitzTags + "1. e4 e6 2. d4 d5 {Black resigns} 1-0", true},
        {"WordsBeforeWhiteName",
         Crlf("Game 12 (Anna vs. Bruno)\n\n") +
             Mail("Game 12: Anna (1850) vs. Bruno (1790) --- Sun Mar 23, 3:28 CST 1997", BLITZ, ROWS,
                  "      {Black resigns} 1-0"),
         false, blitzTags + "1. e4 e6 2. d4 d5 {Black resigns} 1-0", true},
        {"NoPlayersLineTakesTheHeaderNames",
         Crlf("Move  Anna               Bruno\n----  ----------------   ----------------\n") +
             Crlf(ROWS) + Crlf("      {Black resigns} 1-0\n"),
         false, Tags("?", "????.??.??", "1-0", "") + "1. e4 e6 2. d4 d5 {Black resigns} 1-0", true},
        {"LfLineEndsGiveCrLfPgn",
         std::string(PLAYERS) + "\n" + BLITZ + "\n\nMove  Anna               Bruno\n----  ----   ----\n" + ROWS +
             "      {Black resigns} 1-0\n",
         false, blitzTags + "1. e4 e6 2. d4 d5 {Black resigns} 1-0", true},
        {"TextEndsRightAfterTheResult",
         Crlf(std::string(PLAYERS) + "\n" + BLITZ + "\n\nMove  Anna   Bruno\n----  ----   ----\n" + ROWS +
              "      {Black resigns} 1-0"),
         false, blitzTags + "1. e4 e6 2. d4 d5 {Black resigns} 1-0", true},
        {"BlankLinesBeforeTheEndLine", Mail(PLAYERS, BLITZ, std::string(ROWS) + "\n   \n", "      {Black resigns} 1-0"),
         false, blitzTags + "1. e4 e6 2. d4 d5 {Black resigns} 1-0", true},
        {"PlayersNamedAgainAfterTheTable",
         Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns} 1-0") + Crlf("\nThanks for Anna vs. Bruno.\n"),
         false, blitzTags + "1. e4 e6 2. d4 d5 {Black resigns} 1-0", true},
    };
}

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class ConvertTable : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTable, GivesTheExactPgnGame) {
    const ConvertCase& c = GetParam();
    std::string out = UNTOUCHED;
    ASSERT_TRUE(Convert(c.text, c.stripRecentTags, out));
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(TextGames, ConvertTable, ::testing::ValuesIn(ConvertCases()),
                         [](const ::testing::TestParamInfo<ConvertCase>& info) { return info.param.name; });

TEST(ConvertTextGame, MainExampleGivesTheFixtureBytes) {
    std::string text = ReadFixture("blitz_white_alone.txt");
    std::string expected = ReadFixture("blitz_white_alone.pgn");
    ASSERT_FALSE(text.empty());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ConvertOrFail(text), expected);
}

TEST(ConvertTextGame, BughouseDropsAndVariantTag) {
    std::string text = ReadFixture("bughouse_drops.txt");
    std::string expected = ReadFixture("bughouse_drops.pgn");
    ASSERT_FALSE(text.empty());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ConvertOrFail(text), expected);
}

TEST(ConvertTextGame, VariantTagIsLeftOutWithStripRecentTags) {
    std::string out = ConvertOrFail(ReadFixture("bughouse_drops.txt"), true);
    EXPECT_EQ(out.find("[Variant"), std::string::npos);
    EXPECT_EQ(out.find("[TimeControl"), std::string::npos);
    EXPECT_NE(out.find("[BlackElo \"1580\"]\r\n\r\n1. e4 Nc6"), std::string::npos);
}

TEST(ConvertTextGame, QuotesAndBackslashesInTagValuesAreEscaped) {
    std::string text = Crlf(
        "An\"na (1850) vs. Br\\uno (1790) --- Sun Mar 23, 3:28 CST 1997\n"
        "Rated \"Blitz\" match\n\n"
        "Move  An\"na              Br\\uno\n"
        "----  ----------------   ----------------\n"
        "  1.  e4                 e6\n"
        "      {Black resigns} 1-0\n");
    std::string out = ConvertOrFail(text);
    EXPECT_NE(out.find("[Event \"rated \\\"blitz\\\" match\"]\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[White \"An\\\"na\"]\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[Black \"Br\\\\uno\"]\r\n"), std::string::npos) << out;
}

// A long game: every movetext line stays under 80 columns, lines are filled
// as far as the next token allows, and no token is lost or split.
TEST(ConvertTextGame, LongMovetextIsWrappedUnder80Columns) {
    const char* const dance[4][2] = {{"Nf3", "Nf6"}, {"Ng1", "Ng8"}, {"Nc3", "Nc6"}, {"Nb1", "Nb8"}};
    std::string rows;
    std::vector<std::string> tokens;
    for (int n = 1; n <= 60; ++n) {
        const char* const* pair = dance[(n - 1) % 4];
        char row[80];
        std::snprintf(row, sizeof row, "%3d.  %-6s  (0:01)     %-6s  (0:02)\n", n, pair[0], pair[1]);
        rows += row;
        tokens.push_back(std::to_string(n) + ".");
        tokens.push_back(pair[0]);
        tokens.push_back(pair[1]);
    }
    tokens.push_back("{Game drawn by repetition}");
    tokens.push_back("1/2-1/2");
    std::string out = ConvertOrFail(Mail(PLAYERS, BLITZ, rows, "      {Game drawn by repetition} 1/2-1/2"));

    size_t movetextStart = out.find("\r\n\r\n");
    ASSERT_NE(movetextStart, std::string::npos);
    std::string movetext = out.substr(movetextStart + 4);
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t stop = movetext.find("\r\n", start);
        lines.push_back(movetext.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
        if (stop == std::string::npos) break;
        start = stop + 2;
    }
    ASSERT_GT(lines.size(), 3u);
    size_t next = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LT(lines[i].size(), 80u) << lines[i];
        EXPECT_EQ(lines[i].find('\n'), std::string::npos);
        std::istringstream words(lines[i]);
        std::string word;
        std::string lineTokens;
        // The end text is one token of several words.
        while (words >> word) {
            for (std::string more; word[0] == '{' && word.back() != '}' && words >> more;) word += " " + more;
            ASSERT_LT(next, tokens.size());
            EXPECT_EQ(word, tokens[next]) << "line " << i;
            ++next;
        }
        if (i + 1 < lines.size()) {
            EXPECT_GT(lines[i].size() + 1 + tokens[next].size(), 79u) << "line " << i << " could hold more";
        }
    }
    EXPECT_EQ(next, tokens.size());
}

// Each accepted move form in a one-row table, where White's move may stand
// alone; every other word there makes the table unreadable.
struct TokenCase {
    const char* token;
    bool isMove;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.token; }

class MoveTokenTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(MoveTokenTable, DecidesWhetherTheTableIsRead) {
    const TokenCase& c = GetParam();
    std::string text = Mail(PLAYERS, BLITZ, std::string("  1.  ") + c.token + "   (0:01)\n", "      {Black resigns} 1-0");
    std::string out = UNTOUCHED;
    EXPECT_EQ(Convert(text, false, out), c.isMove) << c.token;
    if (c.isMove) {
        EXPECT_NE(out.find(std::string("\r\n\r\n1. ") + c.token + " {Black resigns} 1-0"), std::string::npos) << out;
    } else {
        EXPECT_EQ(out, UNTOUCHED);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, MoveTokenTable,
    ::testing::Values(TokenCase{"e4", true}, TokenCase{"exd5", true}, TokenCase{"Nf3", true},
                      TokenCase{"Nbd7", true}, TokenCase{"R1e2", true}, TokenCase{"Qh4xe1", true},
                      TokenCase{"Kxe2", true}, TokenCase{"O-O", true}, TokenCase{"O-O-O", true},
                      TokenCase{"O-O+", true}, TokenCase{"e8=Q", true}, TokenCase{"bxa1=N+", true},
                      TokenCase{"e1=K", true}, TokenCase{"Qxf7#", true}, TokenCase{"P@e4", true},
                      TokenCase{"N@f7+", true}, TokenCase{"Q@h8#", true},
                      TokenCase{"e9", false}, TokenCase{"i4", false}, TokenCase{"e", false},
                      TokenCase{"Zf3", false}, TokenCase{"Nf", false}, TokenCase{"xe4", false},
                      TokenCase{"O-O-O-O", false}, TokenCase{"0-0", false}, TokenCase{"e8", false},
                      TokenCase{"e7=Q", false}, TokenCase{"e8=P", false}, TokenCase{"exe5", false},
                      TokenCase{"axc3", false}, TokenCase{"K@e4", false}, TokenCase{"P@e9", false},
                      TokenCase{"Nf3++", false}, TokenCase{"e4!", false}, TokenCase{"...", false},
                      TokenCase{"--", false}, TokenCase{"resigns", false}, TokenCase{"(0:01)", false}));

// Tables that cannot be read completely give false and leave out as it was,
// so the caller writes the raw text.
struct FallbackCase {
    const char* name;
    std::string text;
};

std::vector<FallbackCase> FallbackCases() {
    const std::string end = "      {Black resigns} 1-0";
    return {
        {"RowNumberSkipped", Mail(PLAYERS, BLITZ, "  1.  e4   e6\n  3.  d4   d5\n", end)},
        {"RowNumberRepeated", Mail(PLAYERS, BLITZ, "  1.  e4   e6\n  1.  d4   d5\n", end)},
        {"FirstRowNotOne", Mail(PLAYERS, BLITZ, "  2.  e4   e6\n", end)},
        {"WhiteAloneBeforeTheLastRow", Mail(PLAYERS, BLITZ, "  1.  e4\n  2.  d4   d5\n", end)},
        {"BlackMoveNotAMove", Mail(PLAYERS, BLITZ, "  1.  e4   (0:01)   e9   (0:02)\n", end)},
        {"WordsAfterBlackClock", Mail(PLAYERS, BLITZ, "  1.  e4   (0:01)   e6   (0:02)  !!\n", end)},
        {"ClockWithLetters", Mail(PLAYERS, BLITZ, "  1.  e4   (0:0a)   e6\n", end)},
        {"NumberWithoutStop", Mail(PLAYERS, BLITZ, "  1   e4   e6\n", end)},
        {"MoveGluedToNumber", Mail(PLAYERS, BLITZ, "  1.e4     e6\n", end)},
        {"TextBetweenRowsAndEndLine", Mail(PLAYERS, BLITZ, std::string(ROWS) + "  (game continued)\n", end)},
        {"EndLineWithoutResult", Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns}")},
        {"EndLineWithWrongResult", Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns} 2-0")},
        {"EndTextNotClosed", Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns 1-0")},
        {"WordsAfterResult", Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns} 1-0 thanks")},
        {"NoEndLine", Crlf(std::string(PLAYERS) + "\n" + BLITZ + "\n\nMove  Anna  Bruno\n----  ----  ----\n" + ROWS)},
        {"PlayersLineDisagreesWithHeader",
         Mail("Carla (1850) vs. Bruno (1790) --- Sun Mar 23, 3:28 CST 1997", BLITZ, ROWS, end)},
        {"TwoTablesInOneMail",
         Mail(PLAYERS, BLITZ, ROWS, end) + Mail(PLAYERS, BLITZ, ROWS, "      {White resigns} 0-1")},
        {"HeaderWithoutRule",
         Crlf(std::string(PLAYERS) + "\n" + BLITZ + "\n\nMove  Anna  Bruno\n" + ROWS + end + "\n")},
        {"NoTableAtAll", Crlf(std::string(PLAYERS) + "\n" + BLITZ + "\n\nBlack resigns 1-0\n")},
        {"EmptyText", ""},
        // A game text runs on to the next separator the scan finds, so it
        // may hold another mail; converting the table alone would drop it.
        {"OtherPlayersLineBeforeTheTable",
         Crlf("Carla (1700) vs. Dmitri (1750) --- rated blitz\n1. e4 e5 2. Nf3 Nc6\n{Dmitri resigns} 1-0\n\n") +
             Mail(PLAYERS, BLITZ, ROWS, end)},
        {"OtherPlayersLineAfterTheTable",
         Mail(PLAYERS, BLITZ, ROWS, end) + Crlf("\nCarla (1700) vs. Dmitri (1750) --- rated blitz\n1-0\n")},
        {"SubjectOfAnotherMail", Mail(PLAYERS, BLITZ, ROWS, end) + Crlf("\nSubject: FICS game report\n")},
        {"SubjectInsideALine", Crlf("Re: X-Subject: the club\n\n") + Mail(PLAYERS, BLITZ, ROWS, end)},
        {"EnvelopeLineOfAnotherMail",
         Crlf("Hello\n\nFrom ???@??? Sun Mar 23 09:40:00 1997\n\n") + Mail(PLAYERS, BLITZ, ROWS, end)},
        {"DateHeaderOfAnotherMail",
         Mail(PLAYERS, BLITZ, ROWS, end) + Crlf("\nDATE: Sun, 23 Mar 1997 09:39:58 -0600\n")},
        {"ReceivedHeaderOfAnotherMail",
         Mail(PLAYERS, BLITZ, ROWS, end) + Crlf("\nReceived: from chess.server by mail.example.org\n")},
    };
}

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class FallbackTable : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackTable, GivesFalseAndLeavesOutAlone) {
    std::string out = UNTOUCHED;
    EXPECT_FALSE(Convert(GetParam().text, false, out));
    EXPECT_EQ(out, UNTOUCHED);
}

INSTANTIATE_TEST_SUITE_P(TextGames, FallbackTable, ::testing::ValuesIn(FallbackCases()),
                         [](const ::testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

TEST(ConvertTextGame, NullOrReversedRangeGivesFalse) {
    const char text[] = "x";
    std::string out = UNTOUCHED;
    EXPECT_FALSE(ConvertTextGame(nullptr, nullptr, false, out));
    EXPECT_FALSE(ConvertTextGame(text + 1, text, false, out));
    EXPECT_EQ(out, UNTOUCHED);
}

// Every cut of the main example is read only inside its range (an exact-size
// buffer each time), and only the cuts that keep the whole result convert.
TEST(ConvertTextGame, EveryCutOfTheTextStaysInsideItsRange) {
    std::string text = ReadFixture("blitz_white_alone.txt");
    size_t resultEnd = text.find("1-0");
    ASSERT_NE(resultEnd, std::string::npos);
    resultEnd += 3;
    for (size_t length = 0; length <= text.size(); ++length) {
        std::string out = UNTOUCHED;
        bool converted = Convert(text.substr(0, length), false, out);
        EXPECT_EQ(converted, length >= resultEnd) << "length " << length;
        if (!converted) {
            EXPECT_EQ(out, UNTOUCHED);
        }
    }
}

// ---- pgn-extract reads what is written ----

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/text_game_pgn_XXXXXX";
        if (mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        for (const std::string& file : files_) std::remove(file.c_str());
        if (!path_.empty()) rmdir(path_.c_str());
    }
    bool ok() const { return !path_.empty(); }
    std::string File(const char* name) {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

size_t CountGames(const std::string& pgn) {
    size_t count = 0;
    for (size_t at = pgn.find("[Event "); at != std::string::npos; at = pgn.find("[Event ", at + 1)) {
        if (at == 0 || pgn[at - 1] == '\n') ++count;
    }
    return count;
}

// Writes the games as the output step does (each followed by CR LF CR LF),
// lets pgn-extract read them, and gives its diagnostics and the number of
// games it passed on.
struct ExtractResult {
    std::string errors;
    size_t games = 0;
};

ExtractResult RunPgnExtract(const std::vector<std::string>& games) {
    ExtractResult result;
    TempDir dir;
    if (!dir.ok()) {
        result.errors = "no temporary directory";
        return result;
    }
    std::string input = dir.File("in.pgn"), output = dir.File("out.pgn"), log = dir.File("log.txt");
    {
        std::ofstream in(input, std::ios::binary);
        for (const std::string& game : games) in << game << "\r\n\r\n";
    }
    // The paths are made here from a fixed pattern; nothing from the games
    // reaches the command line.
    std::string command = std::string(PGN_EXTRACT) + " -s -o " + output + " " + input + " 2>" + log;
    if (std::system(command.c_str()) != 0) result.errors = "pgn-extract failed to run\n";
    result.errors += ReadFile(log);
    result.games = CountGames(ReadFile(output));
    return result;
}

TEST(ConvertTextGame, PgnExtractReadsEveryConvertedGame) {
    if (access(PGN_EXTRACT, X_OK) != 0) GTEST_SKIP() << "pgn-extract is not installed";
    std::vector<std::string> all;
    std::vector<std::pair<std::string, std::string>> named;
    named.emplace_back("MainExample", ConvertOrFail(ReadFixture("blitz_white_alone.txt")));
    for (const ConvertCase& c : ConvertCases()) {
        if (c.standardChess) named.emplace_back(c.name, ConvertOrFail(c.text, c.stripRecentTags));
    }
    for (const auto& [name, game] : named) {
        ExtractResult one = RunPgnExtract({game});
        EXPECT_EQ(one.errors, "") << name << "\n" << game;
        EXPECT_EQ(one.games, 1u) << name;
        all.push_back(game);
    }
    ExtractResult together = RunPgnExtract(all);
    EXPECT_EQ(together.errors, "");
    EXPECT_EQ(together.games, all.size());
}

// The check itself must be able to fail: a game with an impossible move and
// a game whose Result tag disagrees with its movetext are both reported.
TEST(ConvertTextGame, PgnExtractCheckSeesFaults) {
    if (access(PGN_EXTRACT, X_OK) != 0) GTEST_SKIP() << "pgn-extract is not installed";
    std::string good = ConvertOrFail(ReadFixture("blitz_white_alone.txt"));
    std::string badMove = good;
    badMove.replace(badMove.find("3. Nc3"), 6, "3. Nc6");
    EXPECT_NE(RunPgnExtract({badMove}).errors, "");
    std::string badResult = good;
    badResult.replace(badResult.find("[Result \"1-0\"]"), 14, "[Result \"0-1\"]");
    EXPECT_NE(RunPgnExtract({badResult}).errors, "");
}

// ---- the fast form against the plain form ----

// Random edits of the fixtures' games: lines dropped, doubled or swapped,
// words and whole lines of every kind the reader tells apart put in, letter
// case changed, line ends made bare; the fast and the plain conversion give
// the same answer and the same bytes, with and without stripRecentTags, into
// an empty string and into one that already holds a game.
TEST(ConvertTextGame, FastFormAgreesWithThePlainForm) {
    const std::string bases[] = {ReadFixture("blitz_white_alone.txt"), ReadFixture("bughouse_drops.txt")};
    const char* const PIECES[] = {
        " vs. ", "Anna (1850) vs. Carl (1700)", "Subject: x", "subject:", "From x", "From: y", "Date: z",
        "Received: a", "Return-path: b", "Message-ID: c", "Move  Anna  Bruno", "----  ----", "{Anna resigns} 1-0",
        "*", "1/2-1/2", "\"", "\\", "match", "Rated wild/fr match,", "crazyhouse", "initial time: 3 minutes",
        "increment: 12 seconds", "--- Sun Mar 23, 3:28 CST 1997", "--- 1999.09.28", "Mon,, Feb 30 1998",
        "  9.  e4  (0:01)", "  1.  P@e4", "(0:02.5)", "e8=Q", "O-O-O+", "x", "  ", "\t", "\r",
        "averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongword",
    };
    std::mt19937 rng(20240614);
    int converted = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> lines;
        {
            const std::string& base = bases[round % 2];
            size_t from = 0;
            while (from <= base.size()) {
                size_t lf = base.find('\n', from);
                if (lf == std::string::npos) lf = base.size();
                lines.push_back(base.substr(from, lf - from));
                from = lf + 1;
            }
        }
        const int edits = static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !lines.empty(); ++e) {
            const size_t at = rng() % lines.size();
            const std::string piece = PIECES[rng() % (sizeof PIECES / sizeof PIECES[0])];
            switch (rng() % 7) {
                case 0: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); break;
                case 1: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]); break;
                case 2: std::swap(lines[at], lines[rng() % lines.size()]); break;
                case 3: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), piece); break;
                case 4: lines[at].insert(rng() % (lines[at].size() + 1), piece); break;
                case 5:
                    for (char& c : lines[at]) {
                        if (rng() % 3 == 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
                    }
                    break;
                default:
                    if (!lines[at].empty() && lines[at].back() == '\r') lines[at].pop_back();
                    break;
            }
        }
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
        for (bool strip : {false, true}) {
            std::unique_ptr<char[]> copy(new char[text.size() + 1]);
            if (!text.empty()) text.copy(copy.get(), text.size());
            std::string fast = round % 3 == 0 ? "a game before" : "";
            std::string plain = fast;
            const bool fastConverted = ConvertTextGame(copy.get(), copy.get() + text.size(), strip, fast);
            const bool plainConverted = ConvertTextGamePlain(copy.get(), copy.get() + text.size(), strip, plain);
            ASSERT_EQ(fastConverted, plainConverted) << "round " << round << "\n" << text;
            ASSERT_EQ(fast, plain) << "round " << round << "\n" << text;
            std::string portable = round % 3 == 0 ? "a game before" : "";
            ASSERT_EQ(portable_form::ConvertTextGame(copy.get(), copy.get() + text.size(), strip, portable),
                      plainConverted)
                << "eight bytes at a time, round " << round << "\n" << text;
            ASSERT_EQ(portable, plain) << "eight bytes at a time, round " << round << "\n" << text;
            ++(fastConverted ? converted : refused);
        }
    }
    // Both answers are well represented.
    EXPECT_GT(converted, 1000);
    EXPECT_GT(refused, 1000);
}

// The fast form's scanners take 8 or 16 bytes at once, map up to 64 bytes
// of a row or 32 of a line's words into bits, and read the text's last
// bytes one by one; the texts below put every kind of word, pattern and
// byte on each side of those edges, and the last bytes of each text are cut
// off one after another so that every line also meets the text's end.
// Each is converted on an exact-size buffer by the plain form and by the
// fast one, as this build runs it and without its SSE2 blocks, with and
// without stripRecentTags, into an empty string and into one that holds a
// game.
class FormsAgree {
public:
    void Check(const std::string& text, int cuts = 0) {
        for (int cut = 0; cut <= cuts && static_cast<size_t>(cut) <= text.size(); ++cut) {
            const std::string piece = text.substr(0, text.size() - static_cast<size_t>(cut));
            for (int way = 0; way < 4; ++way) {
                const bool strip = (way & 1) != 0;
                std::unique_ptr<char[]> copy(new char[piece.size() + 1]);
                if (!piece.empty()) piece.copy(copy.get(), piece.size());
                std::string fast = (way & 2) != 0 ? "a game before" : "";
                std::string plain = fast;
                const bool fastConverted = ConvertTextGame(copy.get(), copy.get() + piece.size(), strip, fast);
                const bool plainConverted = ConvertTextGamePlain(copy.get(), copy.get() + piece.size(), strip, plain);
                ASSERT_EQ(fastConverted, plainConverted) << Shown(piece);
                ASSERT_EQ(fast, plain) << Shown(piece);
                std::string portable = (way & 2) != 0 ? "a game before" : "";
                ASSERT_EQ(portable_form::ConvertTextGame(copy.get(), copy.get() + piece.size(), strip, portable),
                          plainConverted)
                    << "eight bytes at a time\n" << Shown(piece);
                ASSERT_EQ(portable, plain) << "eight bytes at a time\n" << Shown(piece);
                ++(fastConverted ? converted : refused);
            }
        }
    }
    int converted = 0, refused = 0;

private:
    // The text with its control bytes and bytes of 0x7F and more as \xNN.
    static std::string Shown(const std::string& text) {
        std::string shown;
        for (unsigned char c : text) {
            if ((c < 0x20 && c != '\n') || c >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                shown += hex;
            } else {
                shown += static_cast<char>(c);
            }
        }
        return shown;
    }
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Rows of every length from 40 to 80 bytes (the map of a row holds 63), the
// blanks spread over each gap in turn, full rows and a last row of White's
// move alone, with LF and CR LF ends, the end line right after them or a
// blank line between.
TEST(ConvertTextGame, FastFormAgreesOnRowsOfEveryLength) {
    FormsAgree forms;
    const char* const ends[] = {"\n", "\r\n"};
    for (size_t length = 40; length <= 80; ++length) {
        for (int gap = 0; gap < 4; ++gap) {
            for (const char* end : ends) {
                // "  1.  e4  (0:04)  e6  (0:12)" with the blanks of one gap
                // widened until the row is length bytes long.
                const char* const words[] = {"1.", "e4", "(0:04)", "e6", "(0:12)"};
                size_t used = 2;
                for (const char* w : words) used += std::strlen(w) + 2;
                std::string row = "  ";
                for (int w = 0; w < 5; ++w) {
                    row += words[w];
                    row += w + 1 < 5 ? Repeat(' ', 2 + (w == gap ? length - used : 0)) : "";
                }
                std::string second = row;
                second.replace(second.find("1."), 2, "2.");
                const std::string whiteAlone = "  3.  Nc3" + Repeat('\t', length - 9);
                const std::string head = std::string(PLAYERS) + end + BLITZ + end + end +
                                         "Move  Anna               Bruno" + end +
                                         "----  ----------------   ----------------" + end;
                forms.Check(head + row + end + second + end + "      {Black resigns} 1-0" + end, 12);
                forms.Check(head + row + end + second + end + whiteAlone + end + end + "1-0", 12);
                forms.Check(head + row + end + "      {Black resigns} 1-0", 6);
            }
        }
    }
    // Rules of every length, so that their line end meets each place of a
    // block, with the row (and its digits) right after it.
    for (size_t length = 2; length <= 48; ++length) {
        std::string rule = "--";
        while (rule.size() < length) rule += rule.size() % 5 == 4 ? ' ' : '-';
        for (const char* end : {"\n", "\r\n", " \x7F\n"}) {
            forms.Check(std::string(PLAYERS) + "\n" + BLITZ + "\n\nMove  Anna  Bruno\n" + rule + end +
                            "1. e4 e6\n2. d4\n1-0",
                        3);
            // No rows, the text's end within a block of the rule's end.
            forms.Check(std::string(PLAYERS) + "\n" + BLITZ + "\n\nMove  Anna  Bruno\n" + rule + end + "1-0", 1);
        }
    }
    EXPECT_GT(forms.converted, 1000);
    EXPECT_GT(forms.refused, 1000);
}

// " vs. " and "subject:" (and words of v and j that are neither) at every
// place of a line of up to 70 bytes, at a line's start and end and across
// the 8- and 16-byte blocks, in the lines before and after the table, and
// the words around them of every length for the 32-byte word maps.
TEST(ConvertTextGame, FastFormAgreesOnSignsAtEveryPlace) {
    FormsAgree forms;
    const char* const signs[] = {" vs. ", " VS. ", "vs. ", " vs.", " v s. ", "Subject:", "subJECT:", "subjec:",
                                 "jjj", "vvv", " Anna vs. Bruno ", " Carl vs. Bruno ", "(Anna vs. Bruno)"};
    const std::string rows = Crlf(ROWS);
    for (const char* sign : signs) {
        for (size_t at = 0; at <= 70; ++at) {
            const std::string line = Repeat('x', at) + sign + Repeat('y', 70 - at);
            forms.Check(line + "\r\n" + Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns} 1-0"));
            forms.Check(Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns} 1-0") + line, 3);
            forms.Check(Mail(PLAYERS, line, ROWS, "      {Black resigns} 1-0"));
            forms.Check(Mail(Repeat('a', at) + " " + PLAYERS, BLITZ, ROWS, "      {Black " + line + "} 1-0"));
        }
    }
    EXPECT_GT(forms.converted, 1000);
    EXPECT_GT(forms.refused, 1000);
}

// Bytes that are blanks to the reader (NUL, tab, CR, 0x7F) and bytes that
// are not (0x80, 0xC1, 0xFF, whose low seven bits look like a blank or a
// capital), next to the words of every line of the game at every place.
TEST(ConvertTextGame, FastFormAgreesOnUnusualBytesNextToWords) {
    FormsAgree forms;
    const std::string base = Mail(PLAYERS, BLITZ,
                                  "  1.  e4      (0:04)     e6      (0:12)\n"
                                  "  2.  d4      (0:01)     d5      (0:02)\n",
                                  "      {Black resigns} 1-0");
    const char bytes[] = {'\0', '\t', '\r', '\x7F', '\x80', '\xA0', '\xC1', '\xDA', '\xFF', '\x0B'};
    for (char byte : bytes) {
        for (size_t at = 0; at <= base.size(); ++at) {
            std::string text = base;
            text.insert(at, 1, byte);
            forms.Check(text);
            std::string replaced = base;
            if (at < replaced.size()) {
                replaced[at] = byte;
                forms.Check(replaced);
            }
        }
    }
    EXPECT_GT(forms.converted, 1000);
    EXPECT_GT(forms.refused, 1000);
}

// Match lines whose words cross the word maps' 32-byte windows and the
// 8-byte blocks of the lower-case copy, with capitals and bytes above 0x7F
// in the Event words, and Event and name values on each side of 255 bytes
// once escaped (quotes and backslashes counted twice).
TEST(ConvertTextGame, FastFormAgreesOnLongWordsAndValues) {
    FormsAgree forms;
    for (size_t n = 1; n <= 80; ++n) {
        const std::string word = "Ab" + Repeat('C', n) + "\xC1\xDA";
        forms.Check(Mail(PLAYERS, "Rated " + word + " Crazyhouse" + Repeat(' ', n % 7) + " match, initial time: " +
                                      std::to_string(n) + " minutes, increment: 3 seconds.",
                         ROWS, "      {Black resigns} 1-0"));
        forms.Check(Mail(PLAYERS, Repeat(' ', n) + "initial time: 2 min increment: 1 sec", ROWS, "      1-0"));
    }
    for (size_t n = 230; n <= 262; ++n) {
        const std::string quoted = std::string("\"") + Repeat('e', n % 3) + "\\";
        forms.Check(Mail(PLAYERS, Repeat('W', n - 30) + " " + quoted + " Wild match", ROWS, "      1-0"));
        std::string name = Repeat('A', n - 8) + "\"q\\" + Repeat('n', 5);
        const std::string table = "Move  " + name + "  Bruno\n----  ----\n";
        forms.Check(Crlf(name + " (1850) vs. Bruno (1790) --- 1999.09.28\n" + BLITZ + "\n\n" + table + ROWS +
                         "      {Black resigns} 1-0\n"));
    }
    EXPECT_GT(forms.converted, 100);
    EXPECT_GT(forms.refused, 10);
}

// An end text of one word and of several, on each side of a token of 79
// characters and of a line that holds the whole comment.
TEST(ConvertTextGame, FastFormAgreesOnCommentsAroundTheLineLength) {
    FormsAgree forms;
    for (size_t n = 60; n <= 90; ++n) {
        forms.Check(Mail(PLAYERS, BLITZ, ROWS, "      {" + Repeat('w', n - 2) + "} 1-0"));
        forms.Check(Mail(PLAYERS, BLITZ, ROWS, "      {Game " + Repeat('w', n - 8) + " end} 1-0"));
        forms.Check(Mail(PLAYERS, BLITZ, ROWS, "      {" + Repeat('w', n / 2) + "  " + Repeat('x', n / 2) + "} 1/2-1/2"));
    }
    EXPECT_GT(forms.converted, 50);
    EXPECT_GT(forms.refused, 10);
}

// Each short word of move letters as White's move and as Black's: every
// word of up to three of these bytes, and many longer ones; and clock
// times of every short form.
TEST(ConvertTextGame, FastFormAgreesOnEveryShortMoveWord) {
    FormsAgree forms;
    const std::string letters = "aehix0189=+#@OPKQRN-";
    std::vector<std::string> words;
    for (char a : letters) {
        words.push_back(std::string(1, a));
        for (char b : letters) {
            words.push_back(std::string(1, a) + b);
            for (char c : letters) words.push_back(std::string(1, a) + b + c);
        }
    }
    std::mt19937 rng(4711);
    for (int i = 0; i < 6000; ++i) {
        std::string word;
        const size_t length = 4 + rng() % 5;
        for (size_t k = 0; k < length; ++k) word += letters[rng() % letters.size()];
        words.push_back(word);
    }
    // The words most likely to be moves, in every place of those forms.
    for (const char* move : {"Nf3", "Nbd7", "R1e2", "Qh4xe1", "exd5", "e8=Q", "P@e4", "O-O-O"}) {
        for (size_t at = 0; at < std::strlen(move); ++at) {
            for (char c : letters) {
                std::string word = move;
                word[at] = c;
                words.push_back(word);
                words.push_back(word + "+");
            }
        }
    }
    for (const std::string& word : words) {
        forms.Check(Mail(PLAYERS, BLITZ, "  1.  " + word + "   (0:01)\n", "      {Black resigns} 1-0"));
        forms.Check(Mail(PLAYERS, BLITZ, "  1.  e4  " + word + "\n", "      {White resigns} 0-1"));
    }
    const std::string clock = "09:.a";
    for (size_t length = 0; length <= 4; ++length) {
        for (size_t code = 0, codes = static_cast<size_t>(std::pow(5.0, static_cast<double>(length))); code < codes;
             ++code) {
            std::string inner;
            for (size_t k = 0, c = code; k < length; ++k, c /= 5) inner += clock[c % 5];
            forms.Check(Mail(PLAYERS, BLITZ, "  1.  e4  (" + inner + ")  e5 (" + inner + ")\n", "      1-0"));
        }
    }
    EXPECT_GT(forms.converted, 500);
    EXPECT_GT(forms.refused, 10000);
}

// The row numbers past 9, 99 and 999, and more moves than the fast form
// holds without an allocation.
TEST(ConvertTextGame, FastFormAgreesOnAThousandRows) {
    const char* const dance[4][2] = {{"Nf3", "Nf6"}, {"Ng1", "Ng8"}, {"Nc3", "Nc6"}, {"Nb1", "Nb8"}};
    std::string rows;
    for (int n = 1; n <= 1100; ++n) {
        char row[80];
        std::snprintf(row, sizeof row, "%4d.  %-6s  (0:01)     %-6s  (0:02)\n", n, dance[(n - 1) % 4][0],
                      dance[(n - 1) % 4][1]);
        rows += row;
    }
    const std::string text = Mail(PLAYERS, BLITZ, rows, "      {Game drawn by repetition} 1/2-1/2");
    FormsAgree forms;
    forms.Check(text);
    EXPECT_EQ(forms.converted, 4);
    // The movetext with its line ends as blanks.
    std::string out = ConvertOrFail(text);
    for (size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at)) out.replace(at, 2, " ");
    for (const char* number : {" 9. Nf3 ", " 10. Ng1 ", " 99. Nc3 ", " 100. Nb1 ", " 999. Nc3 ", " 1000. Nb1 ",
                               " 1100. Nb1 Nb8 {Game"}) {
        EXPECT_NE(out.find(number), std::string::npos) << number;
    }
}

// Several " vs. " lines before the table: each must name the players, the
// names are the starts of their words, letter case ignored.
TEST(ConvertTextGame, FastFormAgreesOnSeveralPlayersLines) {
    FormsAgree forms;
    const char* const lines[] = {"Anna vs. Bruno", "annabel vs. BRUNOS", "Ann vs. Bruno", "Anna vs. Brun",
                                 "(Anna vs. Bruno)", "Game 3 (((Anna (1) vs. Bruno) x", "Anna vs. Carl",
                                 "Carla vs. Bruno", "x vs. y", " vs. "};
    const size_t count = sizeof lines / sizeof lines[0];
    for (size_t a = 0; a < count; ++a) {
        for (size_t b = 0; b < count; ++b) {
            forms.Check(Crlf(std::string(lines[a]) + "\n" + lines[b] + "\n\n") +
                        Mail(PLAYERS, BLITZ, ROWS, "      {Black resigns} 1-0"));
            forms.Check(Crlf(std::string(lines[a]) + "\n") + Mail(PLAYERS, BLITZ, ROWS, "      1-0") +
                        Crlf(std::string("\n") + lines[b] + "\n"));
        }
    }
    EXPECT_GT(forms.converted, 50);
    EXPECT_GT(forms.refused, 50);
}

}  // namespace

// The players' line after other " vs. " lines: what an earlier one gave
// (ratings, a date) must not stay, and the parentheses around and inside
// the names and ratings are read as the plain form reads them, for the
// names that the table must agree with and for the tags.
TEST(ConvertTextGame, FastFormAgreesOnPlayersLinesAfterOthers) {
    FormsAgree forms;
    const char* const earlier[] = {"", "Anna (1850) vs. Bruno (1790) --- 1999.09.28", "Anna (1) vs. Bruno (2) x"};
    const char* const players[] = {
        "Anna vs. Bruno", "Anna vs. Bruno (1790)", "Anna (1850) vs. Bruno", "Anna) vs. Bruno",
        "Anna vs. Bruno) (1790)", "Anna vs. Bruno (1790", "(Anna (1850) vs. Bruno)",
        "Anna vs. Bruno --- Mon Feb 3 1998",
        "((Anna vs. (Bruno", "Anna vs. Br)uno", "Anna () vs. Bruno ()", "Anna vs. Bruno(1790)---1999.09.28",
        "x (Anna vs. Bruno) (1850)", "Anna   (1850)   vs.   Bruno   (1790)   ---   Sun Mar 23, 1997  "};
    for (const char* before : earlier) {
        for (const char* line : players) {
            const std::string lead = *before != '\0' ? Crlf(std::string(before) + "\n") : "";
            forms.Check(lead + Mail(line, BLITZ, ROWS, "      {Black resigns} 1-0"));
        }
    }
    // Names that hold parentheses themselves: a name must begin the word
    // that ends at the first parenthesis, not only the players' word.
    const char* const headers[][2] = {{"Anna", "Br)uno"}, {"An(na", "Bruno"}, {"(Anna", "Bruno"}, {"Anna)", "Bruno)"}};
    for (const auto& names : headers) {
        const std::string table = std::string("Move  ") + names[0] + "  " + names[1] + "\n----  ----\n";
        for (const char* line : players) {
            forms.Check(Crlf(std::string(line) + "\n" + BLITZ + "\n\n" + table + ROWS + "      1-0\n"));
            forms.Check(Crlf(std::string(names[0]) + " vs. " + names[1] + "\n" + BLITZ + "\n\n" + table + ROWS +
                             "      1-0\n" + line + "\n"));
        }
    }
    EXPECT_GT(forms.converted, 50);
    EXPECT_GT(forms.refused, 10);
}

// The clock's labels and units in every letter case, order and place of
// the match line, and the numbers and units around them.
TEST(ConvertTextGame, FastFormAgreesOnClockLabelsAndUnits) {
    FormsAgree forms;
    const char* const initials[] = {"initial time:", "INITIAL TIME:", "Initial Time:", "initial  time:",
                                    "initial time", "xinitial time:", "initial time::"};
    const char* const increments[] = {"increment:", "INCREMENT:", "Increment:", "increment", "increment ::"};
    const char* const clocks[] = {" 3 minutes,", " 3 min", "\t3\tMINS", " 3minutes", " 3", " 3 mi", " 1234567 min",
                                  " 0 m", "  12  min"};
    const char* const seconds[] = {" 0 seconds.", " 0 sec", " 5\tSEC", " 0seconds", " 0", " 0 se", " 00 sec"};
    for (const char* initial : initials) {
        for (const char* increment : increments) {
            for (size_t k = 0; k < 9; ++k) {
                const std::string clock = initial + std::string(clocks[k]);
                const std::string extra = increment + std::string(seconds[k % 7]);
                forms.Check(Mail(PLAYERS, "Rated Blitz match, " + clock + " " + extra, ROWS, "      1-0"));
                forms.Check(Mail(PLAYERS, extra + " " + clock, ROWS, "      1-0"));
                forms.Check(Mail(PLAYERS, clock + ":" + extra + " " + initial + " 9 min", ROWS, "      1-0"));
                forms.Check(Mail(PLAYERS, clock + " " + initial + " 9 min " + extra + " " + increment + " 7 sec",
                                 ROWS, "      1-0"));
            }
        }
    }
    EXPECT_GT(forms.converted, 500);
}
