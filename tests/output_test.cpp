// The result and rating filters, tag blanking, the range of game dates and
// the exact bytes written to the PGN file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scan_harness.h"

namespace {

// ---- ApplyGameFilters ----

struct FilterCase {
    // Becomes the last part of the test's name through INSTANTIATE_TEST_SUITE_P, so it must be
    // unique in the table and hold only letters, digits and underscores.
    const char* name;
    const char* nickname;
    const char* whiteName;
    // A rating of -1 stands for a missing one, while 0 is a rating like any other: against a
    // minimum of 1800 the rows keep a game with a -1 in it and turn away an opponent rated 0.
    int32_t whiteRate;
    const char* blackName;
    int32_t blackRate;
    // The lowest rating accepted, itself included. The rows with 0 or -5 here turn no game away by
    // rating, not even one with both players at 0.
    int32_t minOpponentRate;
    int32_t skipAborted;
    const char* result;
    // What msg.accepted must be once the filters have run: 1 for a game kept, 0 for one turned
    // away.
    int32_t accepted;
};

// The nickname decides whose rating counts. With Anna as White at 1000 and Bruno at 1790, only
// 1790 is held against 1800, and the game goes; at 1800 it stays. When neither player or both
// players carry the nickname, both ratings must reach the minimum, so 1850 against 1790 goes. A
// missing rating keeps the game even if the other one is too low, as in -1 against 100.
const FilterCase FILTER_CASES[] = {
    {"AbortedIsSkipped", "Anna", "Anna", 1850, "Bruno", 1790, 0, 1, "Aborted", 0},
    {"AbortedInAnyCaseIsSkipped", "Anna", "Anna", 1850, "Bruno", 1790, 0, 1, "ABORTED", 0},
    {"AdjournedIsKept", "Anna", "Anna", 1850, "Bruno", 1790, 0, 1, "Adjourned", 1},
    {"AbortedKeptWithoutTheFilter", "Anna", "Anna", 1850, "Bruno", 1790, 0, 0, "Aborted", 1},
    {"OnlyTheWholeWordCounts", "Anna", "Anna", 1850, "Bruno", 1790, 0, 1, "Aborted game", 1},
    {"UserWhiteOpponentBelow", "Anna", "Anna", 1000, "Bruno", 1790, 1800, 0, "1-0", 0},
    {"UserWhiteOpponentAtTheMinimum", "Anna", "Anna", 1000, "Bruno", 1800, 1800, 0, "1-0", 1},
    {"UserBlackOpponentAbove", "Anna", "Bruno", 1850, "Anna", 1000, 1800, 0, "0-1", 1},
    {"UserBlackOpponentBelow", "Anna", "Bruno", 1790, "Anna", 2400, 1800, 0, "0-1", 0},
    {"NicknameInAnyCase", "anna", "ANNA", 1000, "Bruno", 1790, 1800, 0, "1-0", 0},
    {"OthersBothAtTheMinimum", "Anna", "Carl", 1800, "Dora", 1850, 1800, 0, "1-0", 1},
    {"OthersOneBelow", "Anna", "Carl", 1850, "Dora", 1790, 1800, 0, "1-0", 0},
    {"OthersOtherBelow", "Anna", "Carl", 1799, "Dora", 1850, 1800, 0, "1-0", 0},
    {"BothUserBothAtTheMinimum", "Anna", "Anna", 1800, "Anna", 1800, 1800, 0, "1-0", 1},
    {"BothUserOneBelow", "Anna", "Anna", 1800, "Anna", 1790, 1800, 0, "1-0", 0},
    {"BothUserOtherBelow", "Anna", "Anna", 1790, "Anna", 1800, 1800, 0, "1-0", 0},
    {"NoMinimumNoFilter", "Anna", "Anna", 0, "Bruno", 0, 0, 0, "1-0", 1},
    {"MissingWhiteRatingNeverRejected", "Anna", "Carl", -1, "Dora", 100, 1800, 0, "1-0", 1},
    {"MissingBlackRatingNeverRejected", "Anna", "Anna", 100, "Bruno", -1, 1800, 0, "1-0", 1},
    {"ZeroRatingIsARating", "Anna", "Anna", 1850, "Bruno", 0, 1800, 0, "1-0", 0},
    {"NegativeMinimumKeepsZero", "Anna", "Anna", 0, "Bruno", 0, -5, 0, "1-0", 1},
    {"DefaultNicknameIsUnknown", "Unknown", "Unknown", 0, "Bruno", 1790, 1800, 0, "1-0", 0},
    {"BothFiltersAtOnce", "Anna", "Anna", 1850, "Bruno", 1900, 1800, 1, "Aborted", 0},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FilterCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// Fills the preferences and one message by hand, so that ApplyGameFilters runs alone, with no
// mailbox scanned and no tags read. GoogleTest makes a new fixture for each row and test, so
// nothing carries over from one to the next.
class GameFilters : public testing::TestWithParam<FilterCase> {
protected:
    // The preferences and the message of the row, as the earlier steps leave them.
    void SetUp() override {
        const FilterCase& c = GetParam();
        prefs = DefaultPreferences();
        CopyField(prefs.nickname, c.nickname);
        prefs.minOpponentRate = c.minOpponentRate;
        prefs.skipAborted = c.skipAborted;
        // This assignment replaces the whole message, so it has to come before the names, the
        // result and the ratings are put in. The text is empty because the filters are given their
        // input in the fields.
        msg = GameTextMessage(text, 0, 0);
        CopyText(msg.whiteName, sizeof msg.whiteName, c.whiteName);
        CopyText(msg.blackName, sizeof msg.blackName, c.blackName);
        CopyText(msg.resultText, sizeof msg.resultText, c.result);
        msg.whiteRate = c.whiteRate;
        msg.blackRate = c.blackRate;
    }

    Preferences prefs;
    // A member rather than a local of SetUp, so that the text msg was made from lives as long as
    // msg does. Being declared first, it is also destroyed after it.
    MailboxText text{""};
    MessageScan msg;
};

// Rows that expect 1 rely on GameTextMessage handing out a message already marked accepted, since
// the filters do not turn a 0 into a 1 (see NeverAcceptAgain).
TEST_P(GameFilters, AcceptOrReject) {
    const FilterCase& c = GetParam();
    ApplyGameFilters(prefs, msg);
    EXPECT_EQ(msg.accepted, c.accepted);
}

// Runs over the accepting rows too: a message turned down by an earlier step must stay turned down
// even when both filters have nothing against it.
TEST_P(GameFilters, NeverAcceptAgain) {
    msg.accepted = 0;
    ApplyGameFilters(prefs, msg);
    EXPECT_EQ(msg.accepted, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, GameFilters, testing::ValuesIn(FILTER_CASES),
                         [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// White comes out rated 1850 and Black 1790 whoever they are, as the expected list lines further
// down show; tests that need other ratings write out their tags themselves.
std::string Game(const std::string& white, const std::string& black, const std::string& result,
                 const std::string& moves, const std::string& date = "1998.10.10") {
    return PgnGame(white, black, result, moves, date);
}

TEST(GameFiltersInAScan, AbortedGamesAreSkippedAdjournedOnesKept) {
    ScanHarness h;
    h.state.prefs.skipAborted = 1;
    // Both games have the result "*", so only the comment in the moves tells an aborted game from
    // an adjourned one. That wording has to become the result text before the filter can act on
    // it.
    const std::string inBox =
        EudoraMessage("FICS game report", Game("Anna", "Bruno", "*", "1. e4 {Game aborted by mutual agreement} *")) +
        EudoraMessage("FICS game report", Game("Anna", "Carl", "*", "1. e4 {Game adjourned by mutual agreement} *"));
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_EQ(h.state.counters.gamesFound, 1);
    // A message with a matching Subject whose game is turned away is counted here, not in
    // gamesFound.
    EXPECT_EQ(h.state.counters.subjectOnly, 1);
    const std::vector<std::string> lines = GameLines(h);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], ColumnLine("Anna(1850)", "Carl(1790)", "Blitz", "Adjourned"));
}

// A PGN game without a BlackElo tag has Black rated 0: turned away by any
// positive minimum when the user plays White.
TEST(GameFiltersInAScan, MissingBlackEloIsRatingZero) {
    ScanHarness h;
    CopyField(h.state.prefs.nickname, "Anna");
    // The smallest minimum that can turn a 0 away. Had the absent tag been taken as a missing
    // rating (-1 in the table above), the game would have been kept.
    h.state.prefs.minOpponentRate = 1;
    const std::string game = Crlf("[White \"Anna\"]\n[Black \"Bruno\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n");
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", game)));
    EXPECT_EQ(h.state.counters.gamesFound, 0);
    EXPECT_EQ(h.state.counters.subjectOnly, 1);
}

// With the default nickname, a White name that fell back to "Unknown" is the
// user's own game: Black is the opponent.
TEST(GameFiltersInAScan, UnknownWhiteIsTheDefaultUser) {
    // White's 900 is below the minimum in both rounds. If White were not taken for the user, both
    // games would go; that 1850 is accepted and 1790 is not shows that only Black's rating was
    // looked at.
    for (int blackElo : {1790, 1850}) {
        ScanHarness h;
        h.state.prefs.minOpponentRate = 1800;
        const std::string game = Crlf("[White \"\"]\n[Black \"Bruno\"]\n[WhiteElo \"900\"]\n[BlackElo \"" +
                                      std::to_string(blackElo) + "\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n");
        ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", game)));
        EXPECT_EQ(h.state.counters.gamesFound, blackElo >= 1800 ? 1 : 0) << blackElo;
    }
}

// ---- StripRecentTags ----

// Replaces every occurrence of each piece in text by blanks of its length.
std::string Blanked(std::string text, const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) {
        size_t at = text.find(piece);
        // A piece that is not in the text fails the test here, so a mistyped tag cannot pass as an
        // expectation that nothing is blanked. The check below then skips it, because replace at
        // npos would throw.
        EXPECT_NE(at, std::string::npos) << piece;
        if (at != std::string::npos) text.replace(at, piece.size(), std::string(piece.size(), ' '));
    }
    return text;
}

// Blanks the tags of a game and returns the text as it then stands. A smaller end leaves bytes in
// the buffer that lie behind the game, which is how the tests put a ']' just out of reach. The
// three bytes behind the text are checked on each call, so a write past the end shows up in
// whichever test causes it.
std::string Strip(const std::string& game, size_t end = std::string::npos) {
    MailboxText text(game);
    ScanLandmarks landmarks;
    StripRecentTags(text.begin(), text.At(end == std::string::npos ? game.size() : end), landmarks);
    EXPECT_EQ(text.end()[0], '\0');
    EXPECT_EQ(text.end()[1], '\0');
    EXPECT_EQ(text.end()[2], 'R') << "nothing is written behind the text";
    return text.Text();
}

// The date matters: 1998.10.10 holds no "1.", so the look for tags gets past it and reaches
// TimeControl and Mode. The next test swaps in a date that does hold one.
const std::string EXAMPLE_TAGS = Crlf(
    "[Event \"ICS rated game\"]\n"
    "[Site \"FICS\"]\n"
    "[Date \"1998.10.10\"]\n"
    "[Round \"-\"]\n"
    "[White \"Anna\"]\n"
    "[Black \"Bruno\"]\n"
    "[Result \"1-0\"]\n"
    "[WhiteElo \"1850\"]\n"
    "[BlackElo \"1790\"]\n"
    "[TimeControl \"180+2\"]\n"
    "[Mode \"ICS\"]\n"
    "\n"
    "1. e4 e5 2. Nf3 Nc6 {Black resigns} 1-0\n");

TEST(StripRecentTags, BlanksTimeControlAndModeOnly) {
    const std::string stripped = Strip(EXAMPLE_TAGS);
    EXPECT_EQ(stripped.size(), EXAMPLE_TAGS.size());
    EXPECT_EQ(stripped, Blanked(EXAMPLE_TAGS, {"[TimeControl \"180+2\"]", "[Mode \"ICS\"]"}));
}

TEST(StripRecentTags, AMoveNumberInADateEndsTheLook) {
    std::string game = EXAMPLE_TAGS;
    // The year's last digit and the dot after it make "1." inside 2001.05.02, which is taken for
    // the first move number. The look ends within the Date tag, so TimeControl and Mode further
    // down stay as they are.
    game.replace(game.find("1998.10.10"), 10, "2001.05.02");
    EXPECT_EQ(Strip(game), game);
}

TEST(StripRecentTags, KeptNamesArePrefixesInAnyCase) {
    struct Case {
        const char* name;
        bool kept;
    };
    // A tag is kept when its name begins with a kept name: EventDate passes through Event and
    // WhiteTitle through White. A name shorter than the kept one, such as Ev or Blac, does not
    // match and is blanked.
    const Case cases[] = {
        {"Event", true},      {"EventDate", true},  {"Site", true},       {"Date", true},
        {"Round", true},      {"White", true},      {"WhiteTitle", true}, {"Black", true},
        {"BlackClock", true}, {"Result", true},     {"Eco", true},        {"ECO", true},
        {"WhiteElo", true},   {"BlackElo", true},   {"Annotator", true},  {"FEN", true},
        {"fen", true},        {"TimeControl", false}, {"Mode", false},    {"PlyCount", false},
        {"Termination", false}, {"Opening", false}, {"SetUp", false},     {"Time", false},
        {"Variant", false},   {"Ev", false},
        // Names that miss a kept one by its last byte, and one in mixed case.
        {"Evenu", false},     {"Annotatos", false}, {"Blac", false},      {"Sitd", false},
        {"FE", false},        {"rOUND", true},
    };
    for (const Case& c : cases) {
        const std::string tag = std::string("[") + c.name + " \"x\"]";
        // The tag stands between two kept ones, so blanking a byte too many on either side would
        // show as a difference.
        const std::string game = Crlf("[White \"Anna\"]\n" + tag + "\n[Black \"Bruno\"]\n\n1. e4 1-0\n");
        const std::string expected = c.kept ? game : Blanked(game, {tag});
        EXPECT_EQ(Strip(game), expected) << c.name;
    }
}

// The cursor moves only past the '[' of a kept tag, so a '[' inside its value
// is looked at as a tag of its own.
TEST(StripRecentTags, ABracketInsideAKeptValueIsATagOfItsOwn) {
    const std::string game = Crlf("[Event \"club [Mode x] night\"]\n[White \"Anna\"]\n\n1. e4 1-0\n");
    EXPECT_EQ(Strip(game), Blanked(game, {"[Mode x]"}));
}

TEST(StripRecentTags, ATagOverSeveralLinesIsBlankedWithItsLineBreaks) {
    const std::string game = Crlf("[White \"Anna\"]\n[Opening \"Sicilian,\nNajdorf\"]\n[Black \"B\"]\n\n1. e4 1-0\n");
    EXPECT_EQ(Strip(game), Blanked(game, {"[Opening \"Sicilian,\r\nNajdorf\"]"}));
}

// The ']' may lie past the first move number, as long as it lies before the
// game's end.
TEST(StripRecentTags, ClosingBracketPastTheMovesButInsideTheGame) {
    const std::string game = Crlf("[White \"Anna\"]\n[Opening \"x\n\n1. e4 ] 1-0\n");
    EXPECT_EQ(Strip(game), Blanked(game, {"[Opening \"x\r\n\r\n1. e4 ]"}));
}

// A non-kept '[' whose ']' does not come before the game's end is left as it
// stands; the look goes on after it.
TEST(StripRecentTags, NoClosingBracketBeforeTheEndLeavesTheTag) {
    const std::string game = Crlf("[White \"Anna\"]\n[Opening \"x\n[Mode \"ICS\"]\n\n1. e4 1-0\n");
    // The Opening tag's ']' would be Mode's: there it is, so both go.
    EXPECT_EQ(Strip(game), Blanked(game, {"[Opening \"x\r\n[Mode \"ICS\"]"}));

    // The only ']' after the Opening tag is the one added behind the game, and the end passed to
    // Strip leaves it out. Mode, which is closed in time, is still blanked.
    const std::string open = Crlf("[White \"Anna\"]\n[Mode \"ICS\"]\n[Opening \"x\n\n1. e4 1-0\n") + "]";
    const std::string kept = Strip(open, open.size() - 1);
    EXPECT_EQ(kept, Blanked(open, {"[Mode \"ICS\"]"}));
    // There is no move number here, so only the end stops the look. With size() - 1 the end points
    // at the ']' itself, which is then outside; with size() the same bracket is the last byte
    // inside, and the tag goes.
    const std::string exact = "[White \"A\"]\r\n[Foo \"x\"]";
    EXPECT_EQ(Strip(exact, exact.size() - 1), exact) << "a ']' exactly at the end lies outside";
    EXPECT_EQ(Strip(exact, exact.size()), Blanked(exact, {"[Foo \"x\"]"}));
}

// In a whole scan: the unclosed tag does not reach into the next message, so
// that message's Subject is still found and its game imported.
TEST(StripRecentTags, TheNextMessageSurvivesAnUnclosedTag) {
    const std::string first = Crlf(
        "[Event \"ICS rated game\"]\n[White \"Anna\"]\n[Black \"Bruno\"]\n[Result \"1-0\"]\n"
        "[Mode \"ICS\"]\n[Opening \"Sicilian\n\n1. e4 c5 {Black resigns} 1-0\n");
    const std::string second = Crlf(
        "[Event \"ICS rated game\"]\n[White \"Carl\"]\n[Black \"Dora\"]\n[Result \"0-1\"]\n\n"
        "1. d4 d5 {White resigns} 0-1\n");
    // The first ']' after the unclosed Opening tag is the one of "[rated blitz]" in the second
    // Subject. A search running past the game's end would blank everything up to it, that Subject
    // included.
    const std::string inBox = EudoraMessage("FICS game report", first) +
                              EudoraMessage("FICS game report [rated blitz]", second);
    ScanHarness h;
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_EQ(h.state.counters.messagesScanned, 2);
    EXPECT_EQ(h.state.counters.gamesFound, 2);
    EXPECT_EQ(h.PgnBytes(), Blanked(first, {"[Mode \"ICS\"]"}) + "\r\n\r\n" + second + "\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(h.InBox()), inBox) << "the in-box file is never written";
    const std::vector<std::string> lines = GameLines(h);
    ASSERT_EQ(lines.size(), 2u);
    // Without Elo tags both ratings read 0, and the kind stays "...." although the Subject says
    // blitz.
    EXPECT_EQ(lines[1], ColumnLine("Carl(0)", "Dora(0)", "....", "0-1"));
}

// The blanking tells the landmarks what it rewrote in the same call: a
// landmark whose remembered match lay inside a blanked tag (a "subject:" in
// a tag's value, a Received header named as a tag) searches again, and one
// whose match lies outside every blanked tag keeps it; each answers as a
// search of the text as it now stands.
TEST(StripRecentTags, TellsTheLandmarksWhatItBlanked) {
    // Holds two false matches in tags that will be blanked and the real header lines after the
    // moves. "Annotation" is no kept name: it parts from Annotator near its end.
    const std::string game = Crlf(
        "[Event \"ICS rated game\"]\n[Annotation \"subject: gone\"]\n[Received: \"x\"]\n"
        "[White \"Anna\"]\n\n1. e4 e5 1-0\n\nReturn-path: <a@b>\nReceived: by me\n"
        "Subject: kept\n\n");
    const std::vector<std::string> blanked = {"[Annotation \"subject: gone\"]", "[Received: \"x\"]"};
    MailboxText text(game);
    ScanLandmarks landmarks;
    char* const start = text.begin();
    const size_t moves = game.find("1. e4");
    // Offsets are looked up in game, which is never changed; they fit the text as well, because
    // both begin with the same bytes.
    const auto insideBlanked = [&](const char* at) {
        const size_t offset = static_cast<size_t>(at - start);
        for (const std::string& tag : blanked) {
            const size_t from = game.find(tag);
            if (offset >= from && offset < from + tag.size()) return true;
        }
        return false;
    };
    struct Probe {
        // A reference, so that the probes ask the same memos that StripRecentTags is given; a copy
        // would not learn of the blanking.
        LandmarkMemo& memo;
        const char* pattern;
        bool blankedBefore;  // its first match lies inside a tag that is blanked
    };
    const Probe probes[] = {{landmarks.subject, "subject:", true},
                            {landmarks.received, "Received:", true},
                            {landmarks.returnPath, "Return-path:", false},
                            {landmarks.headerEnd, "\r\n\r\n", false}};
    // Has to run before the blanking: it makes each memo remember its first match, without which
    // nothing could go stale. It also checks that each match lies where the table says.
    for (const Probe& p : probes) {
        const char* first = p.memo.FindBegin(start);
        ASSERT_NE(first, nullptr) << p.pattern;
        EXPECT_EQ(insideBlanked(first), p.blankedBefore) << p.pattern;
    }
    StripRecentTags(start, text.end(), landmarks);
    ASSERT_EQ(text.Text(), Blanked(game, blanked));
    for (const Probe& p : probes) {
        // Asks from the front, from inside the Event tag and from the moves, and compares each
        // answer with a plain search that remembers nothing.
        for (char* from : {start, start + 10, start + moves}) {
            EXPECT_EQ(p.memo.Find(from), FindText(from, p.pattern, SEARCH_FORWARD, nullptr)) << p.pattern;
        }
    }
}

// A plain-text game is written as it stands, brackets and all.
TEST(StripRecentTags, PlainTextGamesAreWrittenUnchanged) {
    ScanHarness h;
    // With this flag set, the plain-text game would be turned away before anything is written.
    // Blanking is switched on so that the untouched [Mode "ICS"] means something.
    h.state.prefs.pgnOnly = 0;
    h.state.prefs.stripRecentTags = 1;
    const std::string body = Crlf(
        "Anna (1850) vs. Bruno (1790) --- rated blitz\n"
        "[Mode \"ICS\"] [Note: a bracket]\n"
        "{Black resigns} 1-0\n");
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", body)));
    EXPECT_EQ(h.state.counters.gamesFound, 1);
    EXPECT_EQ(h.PgnBytes(), body + "\r\n\r\n");
}

// ---- the bytes written ----

const std::string GAME_ONE = Game("Anna", "Bruno", "1-0", "1. e4 e5 2. Nf3 Nc6 {Black resigns} 1-0");
const std::string GAME_TWO = Game("Carl", "Anna", "1/2-1/2", "1. d4 d5 2. c4 {Game drawn by repetition} 1/2-1/2",
                                  "1998.09.30");
// The message between the games holds none, so the expected files show that nothing is written for
// it. GAME_ONE and GAME_TWO must stay defined above this line, as constants in a file are
// initialised in order.
const std::string TWO_GAMES = EudoraMessage("FICS game report", GAME_ONE) +
                              EudoraMessage("Lunch", Crlf("See you.\n\nAnna\n")) +
                              EudoraMessage("FICS game report", GAME_TWO);

// The tags are spelled as PgnGame writes them. If that changes, Blanked fails on the missing
// piece.
std::string WithoutRecentTags(const std::string& game) {
    return Blanked(game, {"[TimeControl \"180+0\"]", "[Mode \"ICS\"]"});
}

TEST(PgnOutput, CreateWritesEachGameTextAndAnEmptyLine) {
    ScanHarness h;
    h.state.prefs.stripRecentTags = 0;
    ASSERT_TRUE(h.Scan(TWO_GAMES));
    EXPECT_EQ(h.PgnBytes(), GAME_ONE + "\r\n\r\n" + GAME_TWO + "\r\n\r\n");
}

TEST(PgnOutput, CreateWithTagBlanking) {
    ScanHarness h;
    h.state.prefs.stripRecentTags = 1;
    ASSERT_TRUE(h.Scan(TWO_GAMES));
    EXPECT_EQ(h.PgnBytes(),
              WithoutRecentTags(GAME_ONE) + "\r\n\r\n" + WithoutRecentTags(GAME_TWO) + "\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(h.InBox()), TWO_GAMES) << "the in-box file is never written";
}

TEST(PgnOutput, AppendAddsTheSameBytesAfterTheOldContent) {
    const std::string old = "[Event \"old\"]\r\n\r\n1. d4 *\r\n\r\n";
    ScanHarness h;
    h.state.prefs.openMode = OPEN_APPEND;
    h.state.prefs.stripRecentTags = 1;
    // Has to be in place before the scan, which opens the file for appending.
    WriteFileBytes(h.Pgn(), old);
    ASSERT_TRUE(h.Scan(TWO_GAMES));
    EXPECT_EQ(h.PgnBytes(),
              old + WithoutRecentTags(GAME_ONE) + "\r\n\r\n" + WithoutRecentTags(GAME_TWO) + "\r\n\r\n");
    // A second scan of the same in-box appends the games once more.
    ASSERT_TRUE(ScanMailbox(h.state, h.shell));
    const std::string games = WithoutRecentTags(GAME_ONE) + "\r\n\r\n" + WithoutRecentTags(GAME_TWO) + "\r\n\r\n";
    EXPECT_EQ(h.PgnBytes(), old + games + games);
}

TEST(PgnOutput, EachGameIsListedInInBoxOrder) {
    ScanHarness h;
    ASSERT_TRUE(h.Scan(TWO_GAMES));
    EXPECT_EQ(h.state.counters.gamesFound, 2);
    const std::vector<std::string> lines = GameLines(h);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], ColumnLine("Anna(1850)", "Bruno(1790)", "Blitz", "1-0"));
    EXPECT_EQ(lines[1], ColumnLine("Carl(1850)", "Anna(1790)", "Blitz", "1/2-1/2"));
}

// Flags hold any value a damaged or foreign record gives them: every non-zero
// value is set.
TEST(GameFiltersInAScan, AnyNonZeroFlagIsSet) {
    const std::string aborted =
        EudoraMessage("FICS game report", Game("Anna", "Bruno", "*", "1. e4 {Game aborted by mutual agreement} *"));
    const std::string plain = EudoraMessage("FICS game report", Crlf("Anna (1850) vs. Bruno (1790)\n1-0\n"));
    // A test against 1 would miss 2, and a flag cut down to its low byte or low 16 bits would read
    // 0x100, 0x10000 or 0x1000000 as clear; -1 has every bit set.
    for (int32_t flag : {1, 2, 0x100, 0x10000, 0x1000000, -1}) {
        ScanHarness h;
        h.state.prefs.pgnOnly = flag;
        h.state.prefs.skipAborted = flag;
        h.state.prefs.stripRecentTags = flag;
        // Each flag has an effect of its own here: skipAborted turns away the first message,
        // pgnOnly the second, and stripRecentTags shows in the bytes of the third.
        ASSERT_TRUE(h.Scan(aborted + plain + EudoraMessage("FICS game report", GAME_ONE)));
        EXPECT_EQ(h.state.counters.gamesFound, 1) << flag;
        EXPECT_EQ(h.state.counters.subjectOnly, 2) << flag;
        EXPECT_EQ(h.PgnBytes(), WithoutRecentTags(GAME_ONE) + "\r\n\r\n") << flag;
    }
}

// ---- the range of game dates ----

std::string DatedGame(const std::string& date) {
    return EudoraMessage("FICS game report", Game("Anna", "Bruno", "1-0", "1. e4 e5 {Black resigns} 1-0", date));
}

TEST(GameDateRange, SmallestAndLargestDateOfTheGamesTaken) {
    struct Case {
        std::vector<std::string> dates;
        const char* stamp;
    };
    // In the second row the unknown date is the largest, as '?' sorts after the digits, and it is
    // shown as it stands. In the third, 1998.1.5 is left out of the range although it would sort
    // first; the two equal dates that remain give the single-day wording. In the last row no date
    // remains, and the stamp falls back to the time of the scan.
    const Case cases[] = {
        {{"1998.10.10", "1998.09.30", "1998.11.02"}, "of period: [30 September 1998] - [2 November 1998]"},
        {{"1998.10.10", "????.??.??", "1998.09.30"}, "of period: [30 September 1998] - [????.??.??]"},
        {{"1998.10.10", "1998.1.5", "1998.10.10"}, "played in date: 10 October 1998"},
        {{"1998.1.5"}, "scanned in date: Mon Jan 05 11:33:20 1998"},
    };
    for (const Case& c : cases) {
        std::string inBox;
        for (const std::string& date : c.dates) inBox += DatedGame(date);
        ScanHarness h;
        ASSERT_TRUE(h.Scan(inBox));
        // Games whose date is left out of the range are still taken and counted.
        EXPECT_EQ(h.state.counters.gamesFound, static_cast<int>(c.dates.size()));
        EXPECT_STREQ(h.state.scanStamp, c.stamp) << c.dates[0];
    }
}

}  // namespace
