// Message segmentation: where a message's game text ends, where the next
// Subject search starts, which messages cannot be cut and which declare a
// content type other than plain text. Each case is cut alone (CutMessage on
// the in-box text) and, where it shows more, by a whole scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scan_harness.h"

namespace {

const size_t NPOS = std::string::npos;

struct Cut {
    size_t bodyStart;
    size_t gameEnd;
    size_t resumeAt;
    size_t mailboxEnd;
    int32_t endFromResult;
    int32_t badHeader;
    int32_t accepted;
};

// The scan's hold of the in-box text of the given kind, its cursor at the
// start.
void HoldInBox(ScanRun& run, MailboxText& text, uint8_t mailKind) {
    run.mailbox = text.begin();
    run.mailboxSize = static_cast<uint32_t>(text.end() - text.begin());
    run.mailboxEnd = text.end();
    run.separator = PreparedPattern(SeparatorOf(mailKind));
    run.cursor = text.begin();
}

// Cuts the message of the n-th "subject:" (letter case ignored) of inBox as
// the loop would hand it to the segmentation.
Cut CutNth(const std::string& inBox, uint8_t mailKind = MAIL_EUDORA, int n = 0) {
    MailboxText text(inBox);
    Preferences prefs = DefaultPreferences();
    prefs.mailKind = mailKind;
    ScanRun run;
    HoldInBox(run, text, mailKind);
    ScanLandmarks landmarks;

    char* afterSubject = text.begin();
    for (int i = 0; i <= n; ++i) {
        afterSubject = FindText(afterSubject, "subject:", SEARCH_FORWARD, nullptr);
        if (afterSubject == nullptr) {
            ADD_FAILURE() << "no subject number " << n;
            return Cut{};
        }
    }
    char* bodyStart = FindText(afterSubject, "\r\n\r\n", SEARCH_FORWARD, nullptr);
    if (bodyStart == nullptr) {
        ADD_FAILURE() << "no empty line after subject number " << n;
        return Cut{};
    }
    MessageScan msg = GameTextMessage(text, text.Offset(bodyStart), text.Offset(bodyStart));
    msg.resumeAt = afterSubject;
    CutMessage(prefs, run, landmarks, msg);
    EXPECT_EQ(text.Text(), inBox) << "cutting changes no byte";
    return Cut{text.Offset(bodyStart), text.Offset(msg.gameEnd), text.Offset(msg.resumeAt),
               inBox.size(), msg.endFromResult, msg.badHeader, msg.accepted};
}

size_t After(const std::string& text, const std::string& marker, int n = 0) {
    size_t at = text.find(marker);
    while (at != NPOS && n-- > 0) at = text.find(marker, at + 1);
    return at == NPOS ? NPOS : at + marker.size();
}

std::string Lunch() { return EudoraMessage("Lunch", Crlf("See you at noon.\n\nAnna\n")); }

const std::string MOVES = "1. e4 e5 2. Nf3 Nc6 {Black resigns} 1-0";

// ---- the end of the game ----

// The result after the moves ends the game text; the footer after it is not
// part of it.
TEST(Segmentation, ResultEndsTheGameAndTheFooterIsNotWritten) {
    const std::string game = PgnGame("Anna", "Bruno", "1-0", MOVES);
    const std::string footer = Crlf("\n-- \nThe chess server mails you every game.\n");
    const std::string inBox = EudoraMessage("FICS game report", game + footer) + Lunch();
    const Cut cut = CutNth(inBox);
    EXPECT_EQ(cut.gameEnd, inBox.find("-- \r\n"));
    EXPECT_EQ(cut.endFromResult, 1);
    EXPECT_EQ(cut.badHeader, 0);
    EXPECT_EQ(cut.accepted, 1);
    EXPECT_EQ(cut.resumeAt, cut.gameEnd);

    ScanHarness h;
    h.state.prefs.stripRecentTags = 0;
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_EQ(h.PgnBytes(), game + "\r\n" + "\r\n\r\n");
    EXPECT_EQ(h.state.counters.gamesFound, 1);
}

// The next Subject search starts at the game's end: a "subject:" in the
// footer after the game is the next one found.
TEST(Segmentation, ASubjectInTheFooterIsTheNextOneFound) {
    const std::string footer = Crlf("\nTo stop these mails, write with subject: unsubscribe\n");
    const std::string first = EudoraMessage("FICS game report", PgnGame("Anna", "Bruno", "1-0", MOVES) + footer);
    const std::string second =
        EudoraMessage("FICS game report", PgnGame("Carl", "Dora", "0-1", "1. d4 d5 {White resigns} 0-1"));
    ScanHarness h;
    ASSERT_TRUE(h.Scan(first + second));
    EXPECT_EQ(h.state.counters.messagesScanned, 3);  // the game, the footer, the next game
    EXPECT_EQ(h.state.counters.gamesFound, 2);
    EXPECT_EQ(h.state.counters.subjectOnly, 0);
    EXPECT_EQ(h.state.counters.unrecognizedHeaders, 0);
}

// Without a result tag the game text ends with the last complete line before
// the next message's separator line.
TEST(Segmentation, NoResultTagCutsAtTheLastLineEndBeforeTheSeparator) {
    const std::string body = Crlf("[White \"Anna\"]\n[Black \"Bruno\"]\n\n1. e4 e5 2. Nf3\n\n");
    const std::string inBox = EudoraMessage("FICS game report", body) + Lunch();
    const Cut cut = CutNth(inBox);
    const size_t separator = inBox.find("\r\nFrom ", 10);
    ASSERT_NE(separator, NPOS);
    EXPECT_EQ(cut.gameEnd, separator);  // just after the LF that ends "Nf3"
    EXPECT_EQ(inBox.substr(cut.bodyStart, cut.gameEnd - cut.bodyStart), body.substr(0, body.size() - 2));
    EXPECT_EQ(cut.endFromResult, 0);
    EXPECT_EQ(cut.badHeader, 0);
    EXPECT_EQ(cut.resumeAt, cut.gameEnd);
}

TEST(Segmentation, AResultValueNotWrittenAgainCutsAtTheLastLineEnd) {
    const std::string body = Crlf("[White \"Anna\"]\n[Result \"1-0\"]\n\n1. e4 e5 {Game adjourned}\nbye");
    const std::string inBox = EudoraMessage("FICS game report", body) + Crlf("\n") + Lunch();
    const Cut cut = CutNth(inBox);
    EXPECT_EQ(cut.endFromResult, 0);
    EXPECT_EQ(cut.gameEnd, After(inBox, "{Game adjourned}\r\n"));
}

// The separator is looked for only in the 400 bytes before the next message's
// first header; further up it is not seen and the message end falls back to
// 4 bytes before the next "subject:", cut back to the line end before it.
TEST(Segmentation, SeparatorWindowIs400BytesBeforeTheHeader) {
    const std::string body = Crlf("[White \"Anna\"]\n\n1. e4 e5\n");
    for (size_t filler : {300u, 391u, 392u, 600u}) {
        // The separator's CR lies filler + 9 bytes before "Return-path:".
        const std::string next = "From " + std::string(filler, 'x') +
                                 Crlf("\nReturn-path: <mailer@chess.server>\n"
                                      "Received: from chess.server\n"
                                      "Date: Mon, 5 Jan 1998 09:05:00 +0000\n"
                                      "Subject: Lunch\n\nSee you.\n");
        const std::string inBox = EudoraMessage("FICS game report", body) + next;
        const Cut cut = CutNth(inBox);
        if (filler + 9 <= 400) {
            EXPECT_EQ(cut.gameEnd, inBox.rfind("1. e4 e5")) << filler;
        } else {
            EXPECT_EQ(cut.gameEnd, inBox.find("Date: Mon, 5 Jan 1998 09:05:00 +0000\r\nSubject: Lunch"))
                << filler;
        }
        EXPECT_EQ(cut.badHeader, 0) << filler;
        EXPECT_EQ(cut.resumeAt, cut.gameEnd) << filler;
    }
}

TEST(Segmentation, LastMessageWithoutResultEndsAtTheEndOfTheInBox) {
    const std::string body = Crlf("[White \"Anna\"]\n\n1. e4 e5 unfinished");
    const std::string inBox = EudoraMessage("FICS game report", body);
    const Cut cut = CutNth(inBox);
    EXPECT_EQ(cut.gameEnd, cut.mailboxEnd);
    EXPECT_EQ(cut.resumeAt, cut.mailboxEnd);
    EXPECT_EQ(cut.badHeader, 0);

    ScanHarness h;
    h.state.prefs.stripRecentTags = 0;
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_EQ(h.PgnBytes(), body + "\r\n\r\n");
}

// The next message without a Return-path: the forward search runs on to a
// later message's header, so the message end lies two messages on; a result
// still ends the game in the right place.
TEST(Segmentation, AHeaderSeveralMessagesOnDecidesTheMessageEnd) {
    const std::string bare = Crlf("From friend@example.org Mon Jan 05 10:00:00 1998\n"
                                  "Subject: Lunch\n\nSee you.\n\n");
    const std::string withResult = EudoraMessage("FICS game report", PgnGame("Anna", "Bruno", "1-0", MOVES));
    const Cut cut = CutNth(withResult + bare + Lunch());
    EXPECT_EQ(cut.endFromResult, 1);
    EXPECT_EQ(cut.gameEnd, withResult.size());

    // Without a result the game text runs over the bare message, whose
    // Subject is then never reached.
    const std::string withoutResult = EudoraMessage("FICS game report", Crlf("[White \"Anna\"]\n\n1. e4 e5\n\n"));
    const std::string inBox = withoutResult + bare + Lunch();
    const Cut far = CutNth(inBox);
    EXPECT_EQ(far.gameEnd, withoutResult.size() + bare.size() - 2);
    ScanHarness h;
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_EQ(h.state.counters.messagesScanned, 2);
    EXPECT_EQ(h.state.counters.gamesFound, 1);
}

// Once a game text is cut, it is never searched again for a Subject header.
TEST(Segmentation, ASubjectInsideTheGameTextIsNotReached) {
    const std::string withResult = PgnGame("Anna", "Bruno", "1-0", "1. e4 {subject: FICS rematch?} e5 {Black resigns} 1-0");
    const std::string withoutResult = Crlf("[White \"Anna\"]\n\n1. e4 {subject: FICS rematch?} e5\n\n");
    for (const std::string& game : {withResult, withoutResult}) {
        ScanHarness h;
        ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", game) + Lunch()));
        EXPECT_EQ(h.state.counters.messagesScanned, 2);
        EXPECT_EQ(h.state.counters.gamesFound, 1);
        EXPECT_EQ(h.state.counters.subjectOnly, 0);
    }
}

TEST(Segmentation, LandmarksInAnyLetterCase) {
    const std::string body = Crlf("[White \"Anna\"]\n\n1. e4 e5\n\n");
    const std::string first = EudoraMessage("FICS game report", body);
    const std::string canonical = first + Lunch();
    std::string shouted = canonical;
    shouted.replace(shouted.find("Return-path:", first.size()), 12, "RETURN-PATH:");
    // No Return-path at all, and a lower-case Received header.
    std::string lower = canonical;
    lower.replace(lower.find("Return-path:", first.size()), 12, "X-Return-To:");
    lower.replace(lower.find("Received:", first.size()), 9, "received:");
    const size_t expected = CutNth(canonical).gameEnd;
    EXPECT_EQ(expected, first.size() - 2);
    EXPECT_EQ(CutNth(shouted).gameEnd, expected);
    EXPECT_EQ(CutNth(lower).gameEnd, expected);
}

// A message end before bodyStart (the body starts with the next "subject:",
// so the end falls 4 bytes before it) leaves no line: badHeader; the next
// search starts at that message end and finds the body's Subject.
TEST(Segmentation, MessageEndBeforeTheBodyGivesBadHeader) {
    const std::string inBox = Crlf("Subject: FICS one\n\nSubject: FICS two\n\nbody\n");
    const Cut cut = CutNth(inBox);
    EXPECT_EQ(cut.badHeader, 1);
    EXPECT_EQ(cut.gameEnd, cut.bodyStart - 4);
    EXPECT_EQ(cut.resumeAt, cut.gameEnd);
    ScanHarness h;
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_EQ(h.state.counters.messagesScanned, 2);
    EXPECT_EQ(h.state.counters.unrecognizedHeaders, 1);
    EXPECT_EQ(h.state.counters.subjectOnly, 1);
}

TEST(Segmentation, OneLineBodyGivesBadHeaderButMovesTheResumePoint) {
    const std::string inBox = EudoraMessage("FICS game report", Crlf("one line\n")) + Lunch();
    const Cut cut = CutNth(inBox);
    EXPECT_EQ(cut.badHeader, 1);
    EXPECT_EQ(cut.gameEnd, After(inBox, "one line"));
    EXPECT_EQ(cut.resumeAt, cut.gameEnd);
}

// ---- result tags without a value ----

TEST(Segmentation, AnEmptyResultValueEndsTheGame17BytesAfterTheBracket) {
    struct Case {
        const char* name;
        std::string body;
        bool fromResult;
    };
    const Case cases[] = {
        {"no quoted value", Crlf("[White \"Anna\"]\n[Result]\n[Black \"Bruno\"]\n\n1. e4 e5\n"), true},
        {"empty quoted value", Crlf("[White \"Anna\"]\n[Result \"\"]\n[Black \"Bruno\"]\n\n1. e4\n"), true},
        {"blanks at the point", Crlf("[White \"Anna\"]\n[Result]\n\n       \n  1. e4 e5\n"), true},
        {"point past the message end", Crlf("[White \"Anna\"]\n[Result]"), false},
    };
    for (const Case& c : cases) {
        const std::string inBox = EudoraMessage("FICS game report", c.body);
        const Cut cut = CutNth(inBox);
        const size_t bracket = inBox.find("[Result");
        EXPECT_EQ(cut.endFromResult, c.fromResult ? 1 : 0) << c.name;
        if (c.fromResult) {
            size_t expected = bracket + 17;
            while (inBox[expected] == ' ' || inBox[expected] == '\r' || inBox[expected] == '\n') ++expected;
            EXPECT_EQ(cut.gameEnd, expected) << c.name;
        } else {
            EXPECT_EQ(cut.gameEnd, cut.mailboxEnd) << c.name;
        }
    }
}

// ---- Microsoft in-boxes ----

// A Microsoft in-box: no Return-path search; "Received:" leads to the
// separator " From ".
TEST(Segmentation, MicrosoftUsesReceivedAndTheBlankFramedFrom) {
    const std::string first = Crlf(
        "From: mailer@chess.server\n"
        "Subject: FICS game report\n\n"
        "Anna (1850) vs. Bruno (1790)\n"
        "see the Return-path: notes\n"
        "1-0\n");
    const std::string second = Crlf(
        "\n From mailer@chess.server Mon Jan 05 09:05:00 1998\n"
        "Received: from chess.server\n"
        "Subject: Lunch\n\nSee you.\n");
    const std::string inBox = first + second;
    const Cut microsoft = CutNth(inBox, MAIL_MICROSOFT);
    EXPECT_EQ(microsoft.gameEnd, inBox.find(" From mailer"));
    EXPECT_EQ(microsoft.badHeader, 0);

    // The Eudora cut of the same text takes the Return-path in the body, finds
    // no separator before it and falls back to the next "subject:".
    const Cut eudora = CutNth(inBox, MAIL_EUDORA);
    EXPECT_EQ(eudora.gameEnd, inBox.find("Received: from chess.server"));
}

// Letter case is ignored, so the word from between blanks anywhere in the 400
// bytes before the Received header serves as the separator.
TEST(Segmentation, MicrosoftSeparatorMatchesAnyBlankFramedFrom) {
    const std::string inBox = Crlf(
        "From: mailer@chess.server\n"
        "Subject: FICS game report\n\n"
        "Anna (1850) vs. Bruno (1790)\n"
        "1-0\n"
        "\n From mailer@chess.server Mon Jan 05 09:05:00 1998\n"
        "X-Relay: by gateway from relay.example.org\n"
        "Received: from chess.server\n"
        "Subject: Lunch\n\nSee you.\n");
    const Cut cut = CutNth(inBox, MAIL_MICROSOFT);
    EXPECT_EQ(cut.gameEnd, inBox.find("X-Relay:"));
}

// Netscape in-boxes share the Eudora separator; a kind byte outside the three
// is read as a Eudora in-box.
TEST(Segmentation, NetscapeAndOtherKindsScanAsEudora) {
    const std::string inBox =
        EudoraMessage("FICS game report", Crlf("[White \"Anna\"]\n\n1. e4 e5\n\n")) + Lunch() +
        EudoraMessage("FICS game report", Crlf("[White \"Carl\"]\n\n1. d4 d5\n\n")) + Lunch();
    ScanHarness eudora;
    ASSERT_TRUE(eudora.Scan(inBox));
    ASSERT_EQ(eudora.state.counters.gamesFound, 2);
    EXPECT_EQ(eudora.PgnBytes(), Crlf("[White \"Anna\"]\n\n1. e4 e5\n\r\n\r\n[White \"Carl\"]\n\n1. d4 d5\n\r\n\r\n"));
    for (int kind : {static_cast<int>(MAIL_NETSCAPE), 0, 9, 255}) {
        ScanHarness h;
        h.state.prefs.mailKind = static_cast<uint8_t>(kind);
        ASSERT_TRUE(h.Scan(inBox));
        EXPECT_EQ(h.PgnBytes(), eudora.PgnBytes()) << "mailKind " << kind;
    }
}

TEST(Segmentation, WholeScanOfAMicrosoftInBox) {
    const std::string inBox = Crlf(
        "From: mailer@chess.server\n"
        "Subject: FICS game report\n\n"
        "[White \"Anna\"]\n[Black \"Bruno\"]\n\n1. e4 e5\n"
        "\n From mailer@chess.server Mon Jan 05 09:05:00 1998\n"
        "Received: from chess.server\n"
        "Subject: FICS game report\n\n"
        "[White \"Carl\"]\n[Black \"Dora\"]\n\n1. d4 d5\n");
    ScanHarness h;
    h.state.prefs.mailKind = MAIL_MICROSOFT;
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_EQ(h.state.counters.gamesFound, 2);
    EXPECT_EQ(h.PgnBytes(), Crlf("[White \"Anna\"]\n[Black \"Bruno\"]\n\n1. e4 e5\n\n") + "\r\n\r\n" +
                                Crlf("[White \"Carl\"]\n[Black \"Dora\"]\n\n1. d4 d5\n") + "\r\n\r\n");
}

// ---- the content type ----

struct ContentTypeCase {
    const char* name;
    std::string extraHeaders;
    int32_t accepted;
};

const ContentTypeCase CONTENT_TYPES[] = {
    {"NoContentType", "", 1},
    {"Html", Crlf("Content-Type: text/html\n"), 0},
    {"PlainWithCharset", Crlf("Content-Type: text/plain; charset=us-ascii\n"), 1},
    {"PlainInCapitals", Crlf("CONTENT-TYPE: TEXT/PLAIN\n"), 1},
    {"PlainWithoutBlank", Crlf("Content-Type:text/plain\n"), 0},
    {"Multipart", Crlf("Content-Type: multipart/alternative; boundary=x\n"), 0},
    {"HtmlFurtherUpThan300", Crlf("Content-Type: text/html\nX-Filler: " + std::string(320, 'f') + "\n"), 1},
    // The header's first byte exactly 300 bytes before bodyStart is seen; at 301 it is not.
    {"HtmlAt300", Crlf("Content-Type: text/html\nX-F: " + std::string(266, 'f') + "\n"), 0},
    {"HtmlAt301", Crlf("Content-Type: text/html\nX-F: " + std::string(267, 'f') + "\n"), 1},
};

void PrintTo(const ContentTypeCase& c, std::ostream* os) { *os << c.name; }

class ContentType : public testing::TestWithParam<ContentTypeCase> {};

TEST_P(ContentType, DecidesWhetherTheMessageIsAccepted) {
    const std::string inBox =
        EudoraMessage("FICS game report", PgnGame("Anna", "Bruno", "1-0", MOVES),
                      "Mon Jan 05 09:05:00 1998", GetParam().extraHeaders);
    const Cut cut = CutNth(inBox);
    EXPECT_EQ(cut.accepted, GetParam().accepted);
    EXPECT_EQ(cut.badHeader, 0);

    ScanHarness h;
    ASSERT_TRUE(h.Scan(inBox));
    EXPECT_EQ(h.state.counters.gamesFound, GetParam().accepted);
    EXPECT_EQ(h.state.counters.subjectOnly, 1 - GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentType, testing::ValuesIn(CONTENT_TYPES),
                         [](const testing::TestParamInfo<ContentTypeCase>& info) {
                             return std::string(info.param.name);
                         });

// Near the start of the in-box the window begins at the in-box's first byte.
TEST(Segmentation, ContentTypeWindowBeginsAtTheStartOfTheInBox) {
    const std::string inBox = Crlf("Content-Type: text/html\nSubject: FICS game\n\n[White \"A\"]\n1-0\n");
    EXPECT_EQ(CutNth(inBox).accepted, 0);
    const std::string plain = Crlf("Content-Type: text/plain\nSubject: FICS game\n\n[White \"A\"]\n1-0\n");
    EXPECT_EQ(CutNth(plain).accepted, 1);
}

// The backward search begins at bodyStart itself: a Content-Type at the
// body's first byte counts.
TEST(Segmentation, ContentTypeAtTheFirstByteOfTheBody) {
    const std::string inBox =
        EudoraMessage("FICS game report", Crlf("Content-Type: text/html\n\n<p>game</p>\n"));
    EXPECT_EQ(CutNth(inBox).accepted, 0);
}

TEST(Segmentation, BadHeaderSkipsTheContentTypeTest) {
    const std::string inBox =
        EudoraMessage("FICS game report", Crlf("one line\n"), "Mon Jan 05 09:05:00 1998",
                      Crlf("Content-Type: text/html\n")) + Lunch();
    const Cut cut = CutNth(inBox);
    EXPECT_EQ(cut.badHeader, 1);
    EXPECT_EQ(cut.accepted, 1);
}

}  // namespace

namespace {

// ---- what the backward searches below the body depended on ----

struct BelowBody {
    size_t gameEnd, resumeAt;
    int32_t badHeader, accepted;
    std::string receivedDate;
    size_t lowestRead;
};

// Cuts and dates the message of the first "subject:" from offset from of
// inBox as the loop would, with the date filter's reading.
BelowBody CutAndDate(const std::string& inBox, uint8_t mailKind, size_t from) {
    MailboxText text(inBox);
    Preferences prefs = DefaultPreferences();
    prefs.mailKind = mailKind;
    prefs.dateMode = DATE_SINCE_LAST_SCAN;
    ScanRun run;
    HoldInBox(run, text, mailKind);
    ScanLandmarks landmarks;
    char* afterSubject = FindText(text.At(from), "subject:", SEARCH_FORWARD, nullptr);
    char* bodyStart = FindText(afterSubject, "\r\n\r\n", SEARCH_FORWARD, nullptr);
    MessageScan msg = GameTextMessage(text, text.Offset(bodyStart), text.Offset(bodyStart));
    msg.resumeAt = afterSubject;
    msg.receivedDate[0] = '\0';
    CutMessage(prefs, run, landmarks, msg);
    if (!msg.badHeader && msg.accepted) ReadReceivedDate(prefs, run, msg);
    return BelowBody{text.Offset(msg.gameEnd), text.Offset(msg.resumeAt), msg.badHeader, msg.accepted,
                     msg.receivedDate, text.Offset(msg.lowestRead)};
}

// Blanks written anywhere below lowestRead and before the message's Subject
// header (where the scan's blanks of earlier messages lie) change nothing
// the cut and the date reading found, and lowestRead lies within the longest
// window below the body (1850 bytes).
TEST(Segmentation, NothingBelowTheLowestReadChangesTheCutOrTheDate) {
    const std::string game = PgnGame("Anna", "Bruno", "1-0", MOVES);
    const std::string filler(1200, 'q');
    const std::string first = EudoraMessage("FICS game report", game + Crlf("Received: from x@y Mon Jan 05 09:05:00 1998\n"));
    const struct {
        const char* name;
        std::string second;
        uint8_t mailKind;
    } cases[] = {
        {"envelope line found", EudoraMessage("FICS game report", game), MAIL_EUDORA},
        {"no Received header", Crlf("From a@b Mon Jan 05 09:05:00 1998\nSubject: FICS game\n\n") + game, MAIL_EUDORA},
        {"Received far below", Crlf("From a@b Mon Jan 05 09:05:00 1998\nReceived: x\n" + filler + "\nSubject: x\n\n") + game,
         MAIL_NETSCAPE},
        {"plain text declared",
         EudoraMessage("FICS game report", game, "Mon Jan 05 09:05:00 1998", Crlf("Content-Type: text/plain\n")),
         MAIL_EUDORA},
        {"other type declared",
         EudoraMessage("FICS game report", game, "Mon Jan 05 09:05:00 1998", Crlf("Content-Type: text/html\n")),
         MAIL_EUDORA},
        {"microsoft kind", EudoraMessage("FICS game report", game), MAIL_MICROSOFT},
    };
    for (const auto& c : cases) {
        const std::string inBox = first + c.second;
        const BelowBody found = CutAndDate(inBox, c.mailKind, first.size());
        const size_t body = inBox.find("\r\n\r\n", first.size()) + 4;
        EXPECT_LE(found.lowestRead, body) << c.name;
        EXPECT_GE(found.lowestRead + 1850, body) << c.name;
        // The scan's blanks all lie before the Subject search that found
        // the message.
        const size_t subject = inBox.find("Subject:", first.size());
        for (size_t p = 0; p < std::min(found.lowestRead, subject); ++p) {
            if (inBox[p] == ' ') continue;
            std::string blanked = inBox;
            blanked[p] = ' ';
            const BelowBody again = CutAndDate(blanked, c.mailKind, first.size());
            ASSERT_EQ(again.gameEnd, found.gameEnd) << c.name << ", blank at " << p;
            ASSERT_EQ(again.resumeAt, found.resumeAt) << c.name << ", blank at " << p;
            ASSERT_EQ(again.badHeader, found.badHeader) << c.name << ", blank at " << p;
            ASSERT_EQ(again.accepted, found.accepted) << c.name << ", blank at " << p;
            ASSERT_EQ(again.receivedDate, found.receivedDate) << c.name << ", blank at " << p;
        }
    }
}

}  // namespace
