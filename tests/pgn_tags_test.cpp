// PGN tag extraction and the 60-column game line. Each row is read by
// ReadPgnTags alone (the fields it fills) and by a whole scan (the finished
// line in the report list).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "scan_harness.h"

namespace {

// Leaves a tag out of the section altogether. An empty string is a different case: it still writes
// the tag, as in [White ""], and the rows below expect the two to be read differently.
const char* const ABSENT = nullptr;

// The tag section of a game: one tag pair a line, absent tags left out.
struct Tags {
    // The default event holds none of the kind words, so in an unchanged section the kind comes
    // from the time control, and 180+2 gives Blitz.
    const char* event = "ICS rated game";
    const char* white = "Anna";
    const char* whiteElo = "1850";
    const char* black = "Bruno";
    const char* blackElo = "1790";
    const char* timeControl = "180+2";
    const char* date = "1998.10.10";
    const char* result = "1-0";
};

std::string TagSection(const Tags& t) {
    const std::pair<const char*, const char*> pairs[] = {
        {"Event", t.event}, {"Site", "FICS"},           {"Date", t.date},
        {"Round", "-"},     {"White", t.white},         {"Black", t.black},
        {"Result", t.result}, {"WhiteElo", t.whiteElo}, {"BlackElo", t.blackElo},
        {"TimeControl", t.timeControl},
    };
    std::string out;
    for (const auto& pair : pairs) {
        // This compares pointers, not text: a null value drops the whole line, while "" passes and
        // gives an empty value. Testing before the concatenation also matters, since adding a null
        // char pointer to a std::string is undefined.
        if (pair.second != ABSENT) out += std::string("[") + pair.first + " \"" + pair.second + "\"]\n";
    }
    return out;
}

std::string GameText(const Tags& t, const std::string& moves) {
    return Crlf(TagSection(t) + "\n" + moves + "\n");
}

// One row: the tags and moves to read, the fields ReadPgnTags must fill, and the line a whole scan
// must give. Fields and line are stated separately because a field may hold more than its column
// shows.
struct TagCase {
    const char* name;
    Tags tags;
    std::string moves;
    const char* whiteName;
    int32_t whiteRate;
    const char* blackName;
    int32_t blackRate;
    const char* kind;
    const char* gameDate;
    std::string result;
    std::string line;  // the finished 60-column line
};

// Takes a plain function pointer, so a lambda passed here may capture nothing. The long names it
// uses are therefore namespace constants, which also keeps the c_str() pointers stored in Tags
// valid after this returns.
Tags With(void (*change)(Tags&)) {
    Tags t;
    change(t);
    return t;
}

// These strings must stay above TAG_CASES: objects of one source file are initialised in the order
// of their definitions, and the rows copy them or call c_str() on them. This one holds no kind
// word, so it leaves the kind to the tags.
const std::string DECISIVE = "1. e4 e5 2. Nf3 Nc6 {Black resigns} 1-0";
const std::string NAME_18 = "Abcdefghijklmnopqr";
// With "(1790)" this makes 31 characters from position 19 on, so it ends at 49, just before the
// result at 50. The kind Blitz covers 39 to 43; the digits 1790 at 45 to 48 stay visible behind
// it, with blanks at 38, 44 and 49.
const std::string NAME_25 = "Bcdefghijklmnopqrstuvwxyz";
const std::string NAME_80(80, 'n');
// 43 characters. The result field keeps the first 31, up to "room, s", and the line has space for
// ten, "Game goes " at 50 to 59.
const std::string LONG_RESULT = "Game goes on in another room, see you there";

// The columns start at 0, 19, 39 and 50 of 60 positions. Anna(1850) has 10 characters and 9 blanks
// after it, Bruno(1790) 11 and 9, Blitz 5 and 6, 1-0 3 and 7. WorkedLine spells its line out in
// full, so it does not lean on ColumnLine. For the kinds, "club bulletin blitz" gives Bullet
// because "bulletin" begins with that word and Bullet comes before Blitz in the table order.
const TagCase TAG_CASES[] = {
    {"WorkedLine", Tags{}, DECISIVE, "Anna", 1850, "Bruno", 1790, "Blitz", "1998.10.10", "1-0",
     "Anna(1850)         Bruno(1790)         Blitz      1-0       "},
    {"EmptyWhiteIsUnknown", With([](Tags& t) { t.white = ""; }), DECISIVE, "Unknown", 1850, "Bruno",
     1790, "Blitz", "1998.10.10", "1-0", ColumnLine("Unknown(1850)", "Bruno(1790)", "Blitz", "1-0")},
    {"MissingBlackIsUnknownRatedZero",
     With([](Tags& t) {
         t.black = ABSENT;
         t.blackElo = ABSENT;
     }),
     DECISIVE, "Anna", 1850, "Unknown", 0, "Blitz", "1998.10.10", "1-0",
     ColumnLine("Anna(1850)", "Unknown(0)", "Blitz", "1-0")},
    {"EmptyBlackShowsOnlyItsRating",
     With([](Tags& t) {
         // Unlike an empty White, which becomes Unknown, an empty Black stays empty. Its column
         // then begins directly with the rating in parentheses.
         t.black = "";
         t.blackElo = ABSENT;
     }),
     DECISIVE, "Anna", 1850, "", 0, "Blitz", "1998.10.10", "1-0",
     ColumnLine("Anna(1850)", "(0)", "Blitz", "1-0")},
    {"RatingsThatAreNoNumbers",
     With([](Tags& t) {
         // Text that is no number reads as 0, the same as a missing tag, and not as the -1 a
         // message holds before its tags are read.
         t.whiteElo = "?";
         t.blackElo = "-";
     }),
     DECISIVE, "Anna", 0, "Bruno", 0, "Blitz", "1998.10.10", "1-0",
     ColumnLine("Anna(0)", "Bruno(0)", "Blitz", "1-0")},
    {"MissingWhiteElo", With([](Tags& t) { t.whiteElo = ABSENT; }), DECISIVE, "Anna", 0, "Bruno",
     1790, "Blitz", "1998.10.10", "1-0", ColumnLine("Anna(0)", "Bruno(1790)", "Blitz", "1-0")},
    // Kinds: table order decides, not the place in the text.
    {"WildBeforeBlitz", With([](Tags& t) { t.event = "rated blitz wild game"; }), DECISIVE, "Anna",
     1850, "Bruno", 1790, "Wild", "1998.10.10", "1-0", ColumnLine("Anna(1850)", "Bruno(1790)", "Wild", "1-0")},
    {"KindInsideALongerWord", With([](Tags& t) { t.event = "club bulletin blitz"; }), DECISIVE,
     "Anna", 1850, "Bruno", 1790, "Bullet", "1998.10.10", "1-0",
     ColumnLine("Anna(1850)", "Bruno(1790)", "Bullet", "1-0")},
    {"KindInTheTablesLetters", With([](Tags& t) { t.event = "BUGHOUSE"; }), DECISIVE, "Anna", 1850,
     "Bruno", 1790, "Bughouse", "1998.10.10", "1-0",
     ColumnLine("Anna(1850)", "Bruno(1790)", "Bughouse", "1-0")},
    {"StandardBeforeLightning", With([](Tags& t) { t.event = "lightning or standard"; }), DECISIVE,
     "Anna", 1850, "Bruno", 1790, "Standard", "1998.10.10", "1-0",
     ColumnLine("Anna(1850)", "Bruno(1790)", "Standard", "1-0")},
    {"KindWordInTheMovesBeatsTheTimeControl", With([](Tags& t) { t.timeControl = "900"; }),
     "1. e4 e5 {a lightning attack} 2. Qh5 {Black resigns} 1-0", "Anna", 1850, "Bruno", 1790,
     "Lightning", "1998.10.10", "1-0", ColumnLine("Anna(1850)", "Bruno(1790)", "Lightning", "1-0")},
    // Dates.
    {"UnknownDateHasTenCharacters", With([](Tags& t) { t.date = "????.??.??"; }), DECISIVE, "Anna",
     1850, "Bruno", 1790, "Blitz", "????.??.??", "1-0", ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "1-0")},
    {"ShortDateIsDropped", With([](Tags& t) { t.date = "1998.1.5"; }), DECISIVE, "Anna", 1850,
     "Bruno", 1790, "Blitz", "", "1-0", ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "1-0")},
    {"LongDateIsDropped", With([](Tags& t) { t.date = "1998.10.100"; }), DECISIVE, "Anna", 1850,
     "Bruno", 1790, "Blitz", "", "1-0", ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "1-0")},
    {"MissingDate", With([](Tags& t) { t.date = ABSENT; }), DECISIVE, "Anna", 1850, "Bruno", 1790,
     "Blitz", "", "1-0", ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "1-0")},
    // Unfinished games: the comment closest to the game's end decides.
    {"StarWithAbortComment", With([](Tags& t) { t.result = "*"; }),
     "1. e4 e5 {Game aborted by mutual agreement} *", "Anna", 1850, "Bruno", 1790, "Blitz",
     "1998.10.10", "Aborted", ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "Aborted")},
    {"StarWithAbortInCapitals", With([](Tags& t) { t.result = "*"; }),
     "{draw offered} 1. e4 e5 {GAME ABORTED} *", "Anna", 1850, "Bruno", 1790, "Blitz",
     "1998.10.10", "Aborted", ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "Aborted")},
    {"StarWithOtherComment", With([](Tags& t) { t.result = "*"; }),
     "1. e4 e5 {Game adjourned when White lost connection} *", "Anna", 1850, "Bruno", 1790,
     "Blitz", "1998.10.10", "Adjourned", ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "Adjourned")},
    {"StarOnlyTheLastCommentCounts", With([](Tags& t) { t.result = "*"; }),
     "1. e4 {aborted? no} e5 {still thinking} *", "Anna", 1850, "Bruno", 1790, "Blitz",
     "1998.10.10", "Adjourned", ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "Adjourned")},
    {"StarWithoutComment", With([](Tags& t) { t.result = "*"; }), "1. e4 e5 *", "Anna", 1850,
     "Bruno", 1790, "Blitz", "1998.10.10", "*", ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "*")},
    {"MissingResultIsUnknown", With([](Tags& t) { t.result = ABSENT; }), "1. e4 e5", "Anna", 1850,
     "Bruno", 1790, "Blitz", "1998.10.10", "Unknown",
     ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "Unknown")},
    // Long texts run on into the next column, which overwrites them.
    {"WhiteOf17ShowsTheParenthesis", With([](Tags& t) { t.white = "Abcdefghijklmnopq"; }), DECISIVE,
     "Abcdefghijklmnopq", 1850, "Bruno", 1790, "Blitz", "1998.10.10", "1-0",
     "Abcdefghijklmnopq( Bruno(1790)         Blitz      1-0       "},
    {"WhiteOf18HidesTheRating", With([](Tags& t) { t.white = NAME_18.c_str(); }), DECISIVE,
     "Abcdefghijklmnopqr", 1850, "Bruno", 1790, "Blitz", "1998.10.10", "1-0",
     "Abcdefghijklmnopqr Bruno(1790)         Blitz      1-0       "},
    {"LongBlackSpillsPastAShortKind", With([](Tags& t) { t.black = NAME_25.c_str(); }), DECISIVE,
     "Anna", 1850, "Bcdefghijklmnopqrstuvwxyz", 1790, "Blitz", "1998.10.10", "1-0",
     "Anna(1850)         Bcdefghijklmnopqrst Blitz 1790 1-0       "},
    {"NamesLongerThanTheirFields",
     With([](Tags& t) {
         t.white = NAME_80.c_str();
         t.black = NAME_80.c_str();
     }),
     DECISIVE, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 1850,
     "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 1790, "Blitz", "1998.10.10",
     "1-0", std::string(18, 'n') + " " + std::string(19, 'n') + " Blitz nnnn 1-0 nnnnnn"},
    {"ResultLongerThanItsField", With([](Tags& t) { t.result = LONG_RESULT.c_str(); }),
     "1. e4 e5 " + LONG_RESULT, "Anna", 1850, "Bruno", 1790, "Blitz", "1998.10.10",
     LONG_RESULT.substr(0, 31), ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", LONG_RESULT)},
};

// The kind a TimeControl value gives when no kind word is in the game text.
struct TimeControlCase {
    const char* value;  // ABSENT: no TimeControl tag
    const char* kind;
};

// The rows fit base plus two thirds of the increment, with Blitz from 180 and Standard from 900.
// 179+2 makes 180.3 and is Blitz, where 179+1 makes 179.7 and is Lightning; 600+450 makes exactly
// 900 and 0+270 exactly 180. An empty value, "-" and "?" count as Lightning, and so does 40/7200,
// whose 7200 does not lift it to Standard. A missing tag is a case of its own.
const TimeControlCase TIME_CONTROLS[] = {
    {"179+1", "Lightning"}, {"179+2", "Blitz"},    {"180+2", "Blitz"},     {"180+0", "Blitz"},
    {"900", "Standard"},    {"899+1", "Blitz"},    {"600+450", "Standard"}, {"0+270", "Blitz"},
    {"300+5", "Blitz"},     {"40/7200", "Lightning"}, {"-", "Lightning"},   {"?", "Lightning"},
    {"", "Lightning"},      {ABSENT, "...."},
};

// ReadPgnTags with the default preferences, pgnOnly as given.
void ReadAlone(MessageScan& msg, int32_t pgnOnly = 1) {
    Preferences prefs = DefaultPreferences();
    prefs.pgnOnly = pgnOnly;
    ReadPgnTags(prefs, msg);
}

// googletest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TagCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class PgnTagTable : public testing::TestWithParam<TagCase> {};

// Runs a row along two paths: first the reader on the bare game text, then the same text as a mail
// through a full scan. A fault in the fields thus shows apart from one in laying out the line.
TEST_P(PgnTagTable, FieldsAndLine) {
    const TagCase& c = GetParam();
    const std::string game = GameText(c.tags, c.moves);

    MailboxText text(game);
    MessageScan msg = GameTextMessage(text, 0, game.size());
    ReadAlone(msg);
    EXPECT_EQ(msg.accepted, 1);
    EXPECT_EQ(msg.hasWhiteTag, 1);
    EXPECT_STREQ(msg.whiteName, c.whiteName);
    EXPECT_EQ(msg.whiteRate, c.whiteRate);
    EXPECT_STREQ(msg.blackName, c.blackName);
    EXPECT_EQ(msg.blackRate, c.blackRate);
    EXPECT_STREQ(msg.kindText, c.kind);
    EXPECT_STREQ(msg.gameDate, c.gameDate);
    EXPECT_EQ(std::string(msg.resultText), c.result);
    EXPECT_EQ(text.Text(), game) << "reading changes no byte";

    ScanHarness h;
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", game)));
    const std::vector<std::string> lines = GameLines(h);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(lines[0].size(), 60u);
}

// The row name becomes part of the test name, so a new row needs a name that is unique in the
// table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, PgnTagTable, testing::ValuesIn(TAG_CASES),
                         [](const testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

TEST(PgnTags, TimeControlGivesTheKind) {
    for (const TimeControlCase& c : TIME_CONTROLS) {
        Tags tags;
        tags.timeControl = c.value;
        const std::string game = GameText(tags, DECISIVE);
        MailboxText text(game);
        MessageScan msg = GameTextMessage(text, 0, game.size());
        ReadAlone(msg);
        EXPECT_STREQ(msg.kindText, c.kind) << (c.value ? c.value : "(no tag)");
        // The kind is written at position 39 with its terminator.
        EXPECT_EQ(std::string(msg.GameLine + 39), c.kind) << (c.value ? c.value : "(no tag)");
    }
}

// "[White " with its blank makes a PGN game; a WhiteElo tag alone does not.
TEST(PgnTags, WhiteTagNeedsItsBlank) {
    const std::string game = Crlf("[WhiteElo \"1850\"]\n[Black \"Bruno\"]\n\n1. e4 1-0\n");
    MailboxText text(game);
    MessageScan msg = GameTextMessage(text, 0, game.size());
    ReadAlone(msg);
    EXPECT_EQ(msg.hasWhiteTag, 0);
    EXPECT_EQ(msg.accepted, 0);
}

TEST(PgnTags, LowerCaseWhiteTagCounts) {
    const std::string game = Crlf("[white \"anna\"]\n[black \"bruno\"]\n[result \"0-1\"]\n\n1. e4 0-1\n");
    MailboxText text(game);
    MessageScan msg = GameTextMessage(text, 0, game.size());
    ReadAlone(msg);
    EXPECT_EQ(msg.hasWhiteTag, 1);
    EXPECT_STREQ(msg.whiteName, "anna");
    EXPECT_STREQ(msg.blackName, "bruno");
    EXPECT_STREQ(msg.resultText, "0-1");
}

// Only the game text counts: a "[White " after gameEnd, or one that begins
// before gameEnd and ends after it, is absent.
TEST(PgnTags, WhiteTagAfterTheGameEndDoesNotCount) {
    const std::string text = Crlf("Anna (1850) vs. Bruno (1790)\n1-0\n[White \"Carl\"]\n");
    MailboxText mailbox(text);
    // "[White " has seven characters. These ends leave none, four and six of them inside the game
    // text; the seventh, in the check after the loop, makes the match complete.
    for (size_t end : {text.find("[White"), text.find("[White") + 4, text.find("[White") + 6}) {
        MessageScan msg = GameTextMessage(mailbox, 0, end);
        ReadAlone(msg);
        EXPECT_EQ(msg.hasWhiteTag, 0) << end;
        EXPECT_EQ(msg.accepted, 0) << "pgnOnly rejects the message, end " << end;
    }
    MessageScan whole = GameTextMessage(mailbox, 0, text.find("[White") + 7);
    ReadAlone(whole);
    EXPECT_EQ(whole.hasWhiteTag, 1) << "a match that ends exactly at gameEnd counts";

    // In a whole scan the White tag of the next message does not make this one a PGN game.
    ScanHarness h;
    // The first subject matches and its text has no White tag, which gives the one subjectOnly.
    // The second mail has the tag but not the subject, so it adds to neither counter.
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", Crlf("Anna (1850) vs. Bruno (1790)\n1-0\n")) +
                       EudoraMessage("Lunch", Crlf("[White \"Carl\"]\n\nx\n"))));
    EXPECT_EQ(h.state.counters.subjectOnly, 1);
    EXPECT_EQ(h.state.counters.gamesFound, 0);
}

TEST(PgnTags, KindWordAfterTheGameEndDoesNotCount) {
    const std::string text = Crlf("[White \"Anna\"]\n[TimeControl \"900\"]\n\n1. e4 1-0\nBlitz\n");
    MailboxText mailbox(text);
    // The end falls after "Blit". Had the word counted, it would have beaten the time control, as
    // kind words do; instead 900 gives Standard.
    MessageScan msg = GameTextMessage(mailbox, 0, text.find("Blitz") + 4);
    ReadAlone(msg);
    EXPECT_STREQ(msg.kindText, "Standard");
}

// The Date search counts a match that begins inside the game text even when
// the value lies after gameEnd; other tags must end inside it.
TEST(PgnTags, DateTagThatBeginsInsideTheGameTextCounts) {
    const std::string text = Crlf("[White \"Anna\"]\n[Date \"1998.10.10\"]\n[WhiteElo \"1850\"]\n");
    MailboxText mailbox(text);
    // Just the "[" of the Date tag lies inside the game text here, so the value is read from
    // mailbox bytes behind gameEnd.
    MessageScan msg = GameTextMessage(mailbox, 0, text.find("[Date") + 1);
    ReadAlone(msg);
    EXPECT_STREQ(msg.gameDate, "1998.10.10");
    EXPECT_EQ(msg.whiteRate, 0) << "the WhiteElo tag lies after gameEnd";
}

// A message already turned away (by the date comparison) still gets the first
// steps: a blank line, the White tag test and an empty kind; nothing is read.
TEST(PgnTags, NotAcceptedMessageIsNotRead) {
    const std::string game = GameText(Tags{}, DECISIVE);
    MailboxText text(game);
    MessageScan msg = GameTextMessage(text, 0, game.size());
    msg.accepted = 0;
    ReadAlone(msg);
    EXPECT_EQ(msg.hasWhiteTag, 1);
    EXPECT_EQ(msg.accepted, 0);
    EXPECT_STREQ(msg.kindText, "");
    EXPECT_STREQ(msg.whiteName, "");
    // -1 is the value from before any reading. An accepted PGN game without the tag would have 0
    // here, so -1 proves that the rating step did not run.
    EXPECT_EQ(msg.whiteRate, -1);
    EXPECT_STREQ(msg.resultText, "");
    EXPECT_EQ(std::string(msg.GameLine, GAME_LINE_SIZE), std::string(GAME_LINE_SIZE, ' '));
}

// Without pgnOnly a text mail passes on to the plain-text reader with its kind.
TEST(PgnTags, PlainTextMailKeepsItsKindForTheNextStep) {
    const std::string game = Crlf("Anna (1850) vs. Bruno (1790) --- rated blitz\n1-0\n");
    MailboxText text(game);
    MessageScan msg = GameTextMessage(text, 0, game.size());
    ReadAlone(msg, 0);
    EXPECT_EQ(msg.accepted, 1);
    EXPECT_EQ(msg.hasWhiteTag, 0);
    EXPECT_STREQ(msg.kindText, "Blitz");
    EXPECT_STREQ(msg.whiteName, "");
    EXPECT_EQ(msg.whiteRate, -1);
}

// The look-back for the comment's '{' stops at bodyStart: a '{' and an
// "abort" before the game text are not taken.
TEST(PgnTags, CommentLookBackStaysInsideTheGameText) {
    // This '{' is never closed, and the game text has a '}' that is never opened. A look-back that
    // ran past bodyStart would join the two and read "aborted".
    const std::string before = Crlf("{Game aborted long ago\n\n");
    const std::string game = Crlf("[White \"Anna\"]\n[Result \"*\"]\n\n1. e4 e5 } *\n");
    MailboxText text(before + game);
    MessageScan msg = GameTextMessage(text, before.size(), before.size() + game.size());
    ReadAlone(msg);
    EXPECT_STRNE(msg.resultText, "Aborted");
    // The '}' still counts as a comment, one without the word, so the result is Adjourned and not
    // the plain "*" of a game with no comment.
    EXPECT_STREQ(msg.resultText, "Adjourned");
}

// The comment is copied into the 3000-byte text buffer: a word past its
// 2999 characters is not seen.
TEST(PgnTags, LongCommentIsCutToTheTextBuffer) {
    // 2990 letters, a blank and "aborted" end at character 2998, or 2999 with the brace counted,
    // so the word just fits. In the other text it begins after 3100 letters and is cut off, which
    // leaves an ordinary comment and the result Adjourned.
    const std::string near = Crlf("[White \"Anna\"]\n[Result \"*\"]\n\n1. e4 {" + std::string(2990, 'x') +
                                  " aborted} *\n");
    const std::string far = Crlf("[White \"Anna\"]\n[Result \"*\"]\n\n1. e4 {" + std::string(3100, 'x') +
                                 " aborted} *\n");
    for (const auto& [game, expected] : {std::pair<std::string, const char*>{near, "Aborted"},
                                         std::pair<std::string, const char*>{far, "Adjourned"}}) {
        MailboxText text(game);
        MessageScan msg = GameTextMessage(text, 0, game.size());
        ReadAlone(msg);
        EXPECT_STREQ(msg.resultText, expected);
    }
}

}  // namespace
