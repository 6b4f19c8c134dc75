// Plain-text game mails: the players' line around " vs. ", the ratings, the
// kind and the result keywords. Each row is read by ReadPgnTags and
// ReadPlainHeader alone (the fields) and by a whole scan (the finished line).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scan_harness.h"

namespace {

// The two readers as the loop runs them for a mail without "[White ".
void ReadPlainAlone(MessageScan& msg) {
    Preferences prefs = DefaultPreferences();
    // Left at 1, this would make ReadPgnTags turn a mail without the White tag away before the
    // plain-text reader saw it.
    prefs.pgnOnly = 0;
    ReadPgnTags(prefs, msg);
    // An ASSERT ends this helper and not the test that called it, and it compiles here because the
    // function returns void.
    ASSERT_EQ(msg.hasWhiteTag, 0);
    if (msg.accepted) ReadPlainHeader(msg);
}

struct PlainCase {
    const char* name;
    std::string body;
    const char* whiteName;
    // -1 stands for no usable rating: a missing parenthesis, 0, UNR and dashes all give it. The
    // tag reader gives 0 in such cases. The line still shows the parenthesis as the mail has it,
    // as in "Anna(0)".
    int32_t whiteRate;
    const char* blackName;
    int32_t blackRate;
    const char* kind;
    const char* result;
    std::string line;
};

// Results go by a fixed order, not by place in the text: 1-0 wins over 0-1 and over a draw, so the
// "1-0" inside 2001-01-05 beats "Game drawn". Without a kind word the kind is Standard. In the row
// with the unclosed rating, "Anna(1850 vs. Brun" has 18 characters, exactly the White column,
// while the rating is still read as 1850.
const PlainCase PLAIN_CASES[] = {
    {"WorkedLine",
     Crlf("Anna (1850) vs. Bruno (1790) --- rated blitz\nBruno resigns\n\n1-0\n"),
     "Anna", 1850, "Bruno", 1790, "Blitz", "1-0",
     "Anna(1850)         Bruno(1790)         Blitz      1-0       "},
    {"WhiteWithoutRating", Crlf("Anna vs. Bruno (1790)\nAnna resigns 0-1\n"), "Anna", -1, "Bruno",
     1790, "Standard", "0-1", ColumnLine("Anna", "Bruno(1790)", "Standard", "0-1")},
    {"ZeroAndUnratedStayMinusOne", Crlf("Anna (0) vs. Bruno (UNR)\n1-0\n"), "Anna", -1, "Bruno", -1,
     "Standard", "1-0", ColumnLine("Anna(0)", "Bruno(UNR)", "Standard", "1-0")},
    {"DashesStayMinusOne", Crlf("Anna (----) vs. Bruno (1790)\n1-0\n"), "Anna", -1, "Bruno", 1790,
     "Standard", "1-0", ColumnLine("Anna(----)", "Bruno(1790)", "Standard", "1-0")},
    {"FirstWordOfTheLineIsWhite", Crlf("Game 12: Anna (1850) vs. Bruno (1790)\n1-0\n"), "Game", 1850,
     "Bruno", 1790, "Standard", "1-0", ColumnLine("Game(1850)", "Bruno(1790)", "Standard", "1-0")},
    {"BlanksAtTheLineStart", Crlf("Hello\n   Anna (1850) vs. Bruno (1790)\n0-1\n"), "Anna", 1850,
     "Bruno", 1790, "Standard", "0-1", ColumnLine("Anna(1850)", "Bruno(1790)", "Standard", "0-1")},
    {"DrawInsideWithdraw", Crlf("Anna had to withdraw from the event.\n"), "", -1, "", -1,
     "Standard", "1/2-1/2", ColumnLine("Unknown", "Unkonown", "Standard", "1/2-1/2")},
    {"BothDecisiveResultsGiveWhiteWins", Crlf("Anna (1850) vs. Bruno (1790)\n0-1 was claimed, then 1-0\n"),
     "Anna", 1850, "Bruno", 1790, "Standard", "1-0", ColumnLine("Anna(1850)", "Bruno(1790)", "Standard", "1-0")},
    {"WhiteWinsInsideADate", Crlf("Anna (1850) vs. Bruno (1790) --- 2001-01-05\nGame drawn\n"), "Anna",
     1850, "Bruno", 1790, "Standard", "1-0", ColumnLine("Anna(1850)", "Bruno(1790)", "Standard", "1-0")},
    {"HalfPoint", Crlf("Anna (1850) vs. Bruno (1790)\nResult 1/2\n"), "Anna", 1850, "Bruno", 1790,
     "Standard", "1/2-1/2", ColumnLine("Anna(1850)", "Bruno(1790)", "Standard", "1/2-1/2")},
    {"LowerCaseDraw", Crlf("Anna (1850) vs. Bruno (1790)\nGame drawn by repetition\n"), "Anna", 1850,
     "Bruno", 1790, "Standard", "1/2-1/2", ColumnLine("Anna(1850)", "Bruno(1790)", "Standard", "1/2-1/2")},
    {"Adjourned", Crlf("Anna (1850) vs. Bruno (1790) --- wild 5\nGame ADJOURNED by agreement\n"),
     "Anna", 1850, "Bruno", 1790, "Wild", "Adjourned",
     ColumnLine("Anna(1850)", "Bruno(1790)", "Wild", "Adjourned")},
    {"Aborted", Crlf("Anna (1850) vs. Bruno (1790)\nGame aborted on move 1\n"), "Anna", 1850, "Bruno",
     1790, "Standard", "Aborted", ColumnLine("Anna(1850)", "Bruno(1790)", "Standard", "Aborted")},
    {"NoResultKeyword", Crlf("Anna (1850) vs. Bruno (1790)\nto be continued\n"), "Anna", 1850, "Bruno",
     1790, "Standard", "", ColumnLine("Anna(1850)", "Bruno(1790)", "Standard", "Unknown")},
    // The Black name ends at its line's end: the next line's words and its
    // parenthesis are not taken.
    {"BlackNameEndsItsLine", Crlf("Anna (1850) vs. Bruno\nRated blitz match (3 0)\n1-0\n"), "Anna", 1850,
     "Bruno", -1, "Blitz", "1-0", ColumnLine("Anna(1850)", "Bruno", "Blitz", "1-0")},
    // A '(' without its ')' on the line: the copy stops at the line end, so
    // no line break reaches the report line.
    {"UnclosedRatingStopsAtItsLineEnd", Crlf("Anna (1850 vs. Bruno (1790\nlater (x) 1-0\n"), "Anna",
     1850, "Bruno", 1790, "Standard", "1-0", ColumnLine("Anna(1850 vs. Brun", "Bruno(1790", "Standard", "1-0")},
    {"BlackNameThenBlanksEndItsLine", Crlf("Anna (1850) vs. Bruno   \nnext (7)\n1-0\n"), "Anna", 1850,
     "Bruno", -1, "Standard", "1-0", ColumnLine("Anna(1850)", "Bruno", "Standard", "1-0")},
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainTextTable : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainTextTable, FieldsAndLine) {
    const PlainCase& c = GetParam();
    MailboxText text(c.body);
    MessageScan msg = GameTextMessage(text, 0, c.body.size());
    ReadPlainAlone(msg);
    // Either sign of a game is enough: the withdraw row has a keyword and no players' line, and
    // the row without a keyword has the players' line.
    EXPECT_EQ(msg.accepted, 1);
    EXPECT_STREQ(msg.whiteName, c.whiteName);
    EXPECT_EQ(msg.whiteRate, c.whiteRate);
    EXPECT_STREQ(msg.blackName, c.blackName);
    EXPECT_EQ(msg.blackRate, c.blackRate);
    EXPECT_STREQ(msg.kindText, c.kind);
    // An empty result is kept as an empty field and shows as Unknown in the finished line.
    EXPECT_STREQ(msg.resultText, c.result);

    ScanHarness h;
    h.state.prefs.pgnOnly = 0;
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", c.body)));
    const std::vector<std::string> lines = GameLines(h);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlainTextTable, testing::ValuesIn(PLAIN_CASES),
                         [](const testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

TEST(PlainText, NeitherPlayersLineNorKeywordIsRejected) {
    // Holds neither " vs. " nor a result keyword. The word "game" alone is not enough, and nothing
    // is written to the PGN file though the subject matches.
    const std::string body = Crlf("Hello Anna,\nsee you on Friday for our game.\n");
    MailboxText text(body);
    MessageScan msg = GameTextMessage(text, 0, body.size());
    ReadPlainAlone(msg);
    EXPECT_EQ(msg.accepted, 0);

    ScanHarness h;
    h.state.prefs.pgnOnly = 0;
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", body)));
    EXPECT_EQ(h.state.counters.subjectOnly, 1);
    EXPECT_EQ(h.state.counters.gamesFound, 0);
    EXPECT_EQ(h.PgnBytes(), "");
}

// With a bare LF ending the Black name's line the name stops there too.
TEST(PlainText, BlackNameEndsAtABareLineFeed) {
    // No Crlf here, so the name ends at "\n" with no carriage return before it. If the copy ran
    // on, "(7)" would be read as Bruno's rating.
    const std::string body = "Anna (1850) vs. Bruno\nnext (7)\n1-0\n";
    MailboxText text(body);
    MessageScan msg = GameTextMessage(text, 0, body.size());
    ReadPlainAlone(msg);
    EXPECT_STREQ(msg.blackName, "Bruno");
    EXPECT_EQ(msg.blackRate, -1);
}

// The look-back for the line start stops at bodyStart.
TEST(PlainText, LineStartIsNotLookedForBeforeTheGameText) {
    // Has no line break, so for a look-back without a limit the line would start here and White
    // would be "Header-word".
    const std::string before = "Header-word ";
    const std::string body = Crlf("Anna (1850) vs. Bruno (1790)\n1-0\n");
    MailboxText text(before + body);
    MessageScan msg = GameTextMessage(text, before.size(), before.size() + body.size());
    ReadPlainAlone(msg);
    EXPECT_STREQ(msg.whiteName, "Anna");
    EXPECT_EQ(msg.whiteRate, 1850);
}

// " vs. " and the keywords count only inside the game text.
TEST(PlainText, OnlyTheGameTextIsSearched) {
    const std::string text = Crlf("Hello\nsee you\nAnna (1850) vs. Bruno (1790) 1-0\n");
    MailboxText mailbox(text);
    // The end is where the players' line begins, so both the " vs. " and the 1-0 lie outside.
    MessageScan msg = GameTextMessage(mailbox, 0, text.find("Anna"));
    ReadPlainAlone(msg);
    EXPECT_EQ(msg.accepted, 0);
}

// Names longer than their fields, and a '(' without a ')': everything stays
// inside the fields and the line.
TEST(PlainText, LongNamesAndOpenParenthesesStayInsideTheFields) {
    const std::string white(70, 'w');
    const std::string black(80, 'b');
    // The second body has opening parentheses with no closing one; the third puts 120 digits
    // behind them. The last two end without a line break, so a copy must stop at the end of the
    // game text. The last one has no result keyword either and still gives a line.
    const std::string bodies[] = {
        Crlf(white + " (1850) vs. " + black + " (1790)\n1-0\n"),
        Crlf("Anna (1850 vs. Bruno (1790\nno closing parenthesis anywhere 1-0\n"),
        Crlf("Anna (" + std::string(120, '9') + " vs. Bruno (" + std::string(120, '8')),
        Crlf("Anna vs. " + black),
    };
    for (const std::string& body : bodies) {
        MailboxText text(body);
        MessageScan msg = GameTextMessage(text, 0, body.size());
        ReadPlainAlone(msg);
        // A length below the field size means the NUL lies inside the field.
        EXPECT_LT(std::strlen(msg.whiteName), sizeof msg.whiteName);
        EXPECT_LT(std::strlen(msg.blackName), sizeof msg.blackName);
        EXPECT_EQ(text.Text(), body);

        ScanHarness h;
        h.state.prefs.pgnOnly = 0;
        ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", body)));
        const std::vector<std::string> lines = GameLines(h);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].size(), 60u);
    }
    MailboxText text(bodies[0]);
    MessageScan msg = GameTextMessage(text, 0, bodies[0].size());
    ReadPlainAlone(msg);
    // 59 letters and the NUL fill the name field. The ratings are right although they stand behind
    // letters that were cut, so they are not looked for in the shortened names.
    EXPECT_EQ(std::string(msg.whiteName), std::string(59, 'w'));
    EXPECT_EQ(std::string(msg.blackName), std::string(59, 'b'));
    EXPECT_EQ(msg.whiteRate, 1850);
    EXPECT_EQ(msg.blackRate, 1790);
}

// A plain-text game with a rating missing is never turned away by the
// rating filter.
TEST(PlainText, MissingRatingPassesTheRatingFilter) {
    ScanHarness h;
    h.state.prefs.pgnOnly = 0;
    h.state.prefs.minOpponentRate = 1800;
    // Makes Bruno the player himself, so White is the opponent, and with no rating Anna has -1.
    // That is below 1800 yet passes: a missing rating is no ground for turning the game away. Had
    // 1790 been taken as the opponent's rating, the game would have been dropped.
    CopyField(h.state.prefs.nickname, "Bruno");
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", Crlf("Anna vs. Bruno (1790)\n0-1\n"))));
    EXPECT_EQ(h.state.counters.gamesFound, 1);
}

}  // namespace
