// Whole scans of mail stores as today's systems write them: every encoded
// fixture gives exactly the PGN bytes, report lines and counters of the same
// mails written plainly, in each in-box kind, in a Maildir folder and in .eml
// files; pgn-extract reads every game written from them; binary stores are
// named and not scanned; a date filter that read no date says so.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

#include "companion_run.h"
#include "engine/message_file.h"
#include "engine/scan.h"
#include "scan_harness.h"
#include "settings/last_scan.h"
#include "settings/preferences.h"

namespace {

const std::string MIME = std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures/mime/";
const char* const PGN_EXTRACT = "/usr/games/pgn-extract";

ScanOutcome ScanFixture(const std::string& name, const ScanSettings& s = ScanSettings{}) {
    return ScanBytes(ReadFileBytes(MIME + name), s);
}

struct StoreCase {
    const char* encoded;
    const char* plain;
    uint8_t mailKind;
    int games;         // games in the in-box
    int gamesSince;    // games received after 1998-01-03 12:00
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.encoded; }

const StoreCase STORE_CASES[] = {
    {"base64.mbx", "plain.mbx", MAIL_EUDORA, 1, 1},
    {"quoted-printable.mbx", "plain.mbx", MAIL_EUDORA, 1, 1},
    {"multipart.mbx", "plain.mbx", MAIL_EUDORA, 1, 1},
    {"encoded-subject.mbx", "plain.mbx", MAIL_EUDORA, 1, 1},
    {"expunged.mbx", "plain.mbx", MAIL_EUDORA, 1, 1},
    {"mixed-eudora.mbx", "mixed-eudora.plain.mbx", MAIL_EUDORA, 5, 2},
    {"mixed-netscape.mbx", "mixed-netscape.plain.mbx", MAIL_NETSCAPE, 5, 2},
    {"mixed-microsoft.mbx", "mixed-microsoft.plain.mbx", MAIL_MICROSOFT, 5, 2},
};

class EncodedStore : public testing::TestWithParam<StoreCase> {};

TEST_P(EncodedStore, ScansAsTheSameMailsWrittenPlainly) {
    const StoreCase& c = GetParam();
    ScanSettings s;
    s.mailKind = c.mailKind;
    const ScanOutcome encoded = ScanFixture(c.encoded, s);
    ExpectSameScan(encoded, ScanFixture(c.plain, s));
    EXPECT_EQ(encoded.counters.gamesFound, c.games);

    // The received dates read the same: the date filter takes the same games.
    s.dateFilter = 1;
    s.lastScan = LocalTimeOf(1998, 1, 3, 12, 0, 0);
    const ScanOutcome since = ScanFixture(c.encoded, s);
    ExpectSameScan(since, ScanFixture(c.plain, s));
    EXPECT_EQ(since.counters.gamesFound, c.gamesSince);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EncodedStore, testing::ValuesIn(STORE_CASES),
                         [](const testing::TestParamInfo<StoreCase>& info) {
                             std::string name;
                             for (const char* p = info.param.encoded; *p != '.'; ++p) {
                                 if (*p != '-') name += *p;
                             }
                             return name;
                         });

// The in-box file is only read: its bytes and its time stamp stay.
TEST(EncodedStore, InBoxFileStaysAsItWas) {
    ScanHarness h;
    const std::string bytes = ReadFileBytes(MIME + "mixed-netscape.mbx");
    WriteFileBytes(h.InBox(), bytes);
    struct stat before, after;
    ASSERT_EQ(stat(h.InBox().c_str(), &before), 0);
    h.state.prefs.mailKind = MAIL_NETSCAPE;
    ASSERT_TRUE(ScanMailbox(h.state, h.shell));
    ASSERT_EQ(stat(h.InBox().c_str(), &after), 0);
    EXPECT_EQ(ReadFileBytes(h.InBox()), bytes);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// ---- the companion: Maildir folders and .eml files ----

// A start directory for the companion, with a LastScan.dat record made first
// when asked.
struct CompanionDir {
    ScanHarness h;

    void LastScanOf(const std::string& inBoxPath, time_t when) {
        CopyField(h.state.prefs.inBoxPath, inBoxPath.c_str());
        h.now = when;
        SaveLastScan(h.state, h.shell);
    }
    CompanionOutcome Run(std::vector<std::string> args) {
        args.insert(args.end(), {"--pgn", h.Pgn(), "--nickname", "anna"});
        return RunCompanion(h.dir.path(), args);
    }
};

TEST(MessageFiles, MaildirScansAsItsMailsInDeliveryOrder) {
    CompanionDir maildir, plain;
    const CompanionOutcome a = maildir.Run({"--in-box", MIME + "maildir"});
    const CompanionOutcome b = plain.Run({"--in-box", MIME + "maildir.plain.mbx"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(maildir.h.PgnBytes(), plain.h.PgnBytes());
    EXPECT_EQ(a.out, b.out);  // the report list, game by game in delivery order
    // The trashed, the hidden and the unfinished (tmp/) messages are not read.
    EXPECT_NE(a.err.find("Email messages scanned.............. =   4"), std::string::npos) << a.err;
    EXPECT_NE(a.err.find("Chess Game founded ................. =   3"), std::string::npos) << a.err;
}

TEST(MessageFiles, EmlFilesScanAsTheirMailsInTheOrderGiven) {
    CompanionDir one;
    ASSERT_EQ(one.Run({"--in-box", MIME + "game.eml"}).status, 0);
    EXPECT_EQ(one.h.PgnBytes(), ScanFixture("plain.mbx").pgn);

    CompanionDir two;
    WriteFileBytes(two.h.dir.File("second.EML"),
                   ReadFileBytes(MIME + "maildir/cur/883991100.M30P501.mail.example.net:2,"));
    const CompanionOutcome r = two.Run({"--in-box", MIME + "game.eml", "--in-box", two.h.dir.File("second.EML")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string pgn = two.h.PgnBytes();
    ASSERT_EQ(pgn.find(one.h.PgnBytes()), 0u) << "the first file's game comes first";
    EXPECT_NE(pgn.find("[White \"anna\"]\r\n[Black \"Bruno\"]"), std::string::npos);
}

// The received dates come from the Received headers: since the last scan of
// the folder (LastScan.dat keeps the path as given), only later mails.
TEST(MessageFiles, DateFilterReadsEveryMessagesReceivedDate) {
    CompanionDir c;
    const std::string folder = MIME + "maildir";
    c.LastScanOf(folder, LocalTimeOf(1998, 1, 4, 0, 0, 0));
    const CompanionOutcome r = c.Run({"--in-box", folder, "--date-filter", "since-last-scan"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Chess Game founded ................. =   2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Subject ok but not standard of search=   1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Not recognized email message headers =   0"), std::string::npos) << r.err;
}

TEST(MessageFiles, BadInBoxesStopTheScanAndLoseNothing) {
    CompanionDir c;
    // A .eml file that cannot be read: named, and the scan does not start.
    CompanionOutcome r = c.Run({"--in-box", MIME + "game.eml", "--in-box", c.h.dir.File("missing.eml")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read message file \"" + c.h.dir.File("missing.eml") + "\""), std::string::npos)
        << r.err;
    // A folder that is no Maildir.
    mkdir(c.h.dir.File("plain-folder").c_str(), 0755);
    r = c.Run({"--in-box", c.h.dir.File("plain-folder")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Error: I can't open file"), std::string::npos) << r.err;
    // Several in-boxes must all be .eml files.
    r = c.Run({"--in-box", MIME + "game.eml", "--in-box", MIME + "plain.mbx"});
    EXPECT_EQ(r.status, 64);
    // The PGN file must not be one of the message files.
    const std::string eml = c.h.dir.File("mine.eml");
    const std::string bytes = ReadFileBytes(MIME + "game.eml");
    WriteFileBytes(eml, bytes);
    r = RunCompanion(c.h.dir.path(), {"--in-box", MIME + "game.eml", "--in-box", eml, "--pgn", eml});
    EXPECT_EQ(r.status, 64) << r.err;
    EXPECT_EQ(ReadFileBytes(eml), bytes);
}

// ---- message files in the Eudora form ----

TEST(MessageFiles, EudoraFormLeadsTheDateReadingToTheEnvelopeLine) {
    // Three Received headers and a long signature header: as they stand, the
    // date reading would stop at the wrong one or miss the envelope line.
    const std::string hops =
        "Received: from a.example (a [192.0.2.1]) by b.example; Mon, 5 Jan 1998 10:05:00 +0100\n"
        "Received: from c.example by a.example; Mon, 5 Jan 1998 08:59:00 +0000\n"
        "Received: from d.example by c.example; Sun, 4 Jan 1998 23:00:00 -0500\n"
        "DKIM-Signature: v=1; b=" + std::string(1600, 'k') + "\n";
    const std::string today = hops + "Subject: FICS game report\nFrom: m@x\n\n[White \"a\"]\n\n1. e4 e5 1-0\n";
    const std::string dated = "Date: Sun, 4 Jan 1998 09:00:00 +0000\nSubject: FICS game report\n\n"
                              "[White \"b\"]\n\n1. d4 d5 0-1\n";
    const std::string undated = "Subject: FICS game report\n\n[White \"c\"]\n\n1. c4 c5 *\n";
    LoadedFile inBox;
    ASSERT_TRUE(AllocateLoadedFile(inBox, 16 + MAILBOX_RESERVE));
    for (const std::string& m : {today, dated, undated}) {
        ASSERT_TRUE(AppendEudoraMessage(m.data(), m.size(), MAILBOX_RESERVE, inBox));
    }
    const std::string text(inBox.data, inBox.size);
    EXPECT_GE(inBox.capacity, inBox.size + MAILBOX_RESERVE);
    ReleaseLoadedFile(inBox);

    EXPECT_EQ(text.find(Crlf("From ???@??? Mon Jan 05 09:05:00 1998\n"
                             "Received: by quendal-scan (message file)\n"
                             "Received: by quendal-scan (message file)\n"
                             "Subject: FICS game report\nFrom: m@x\n\n[White \"a\"]\n\n1. e4 e5 1-0\n\n")),
              0u)
        << text.substr(0, 300);
    EXPECT_NE(text.find(Crlf("From ???@??? Sun Jan 04 09:00:00 1998\n")), std::string::npos);
    EXPECT_NE(text.find(Crlf("From ???@???\nReceived:")), std::string::npos);
    EXPECT_EQ(text.find("DKIM"), std::string::npos);

    ScanSettings s;
    s.dateFilter = 1;
    s.dateMode = DATE_TODAY;
    s.now = LocalTimeOf(1998, 1, 5, 20, 0, 0);
    const ScanOutcome o = ScanBytes(text, s);
    EXPECT_EQ(o.counters.gamesFound, 1);
    EXPECT_EQ(o.counters.subjectOnly, 1);          // received the day before
    EXPECT_EQ(o.counters.unrecognizedHeaders, 1);  // no date at all
}

TEST(MessageFiles, MessageTextsKeepTheirBytes) {
    const struct {
        const char* name;
        std::string file;
        std::string written;  // after the envelope line and the two Received lines
    } rows[] = {
        {"LfWidened", "Subject: a\n\nx\ny", "Subject: a\r\n\r\nx\r\ny\r\n\r\n"},
        {"CrLfKept", "Subject: a\r\n\r\nx\ny\r\n", "Subject: a\r\n\r\nx\ny\r\n\r\n"},
        {"MboxEnvelopeDropped", "From x@y Mon Jan 05 09:05:00 1998\nSubject: a\n\nx\n", "Subject: a\r\n\r\nx\r\n\r\n"},
        {"BrokenHeadersAsTheyStand", "Subject: a\nno colon here\n\nx\n",
         "Subject: a\r\nno colon here\r\n\r\nx\r\n\r\n"},
        {"OnlyTheReadFieldsKept", "X-A: 1\nsubject: a\nTo: b\nCONTENT-TYPE: text/plain\nSubject: second\n\nx\n",
         "subject: a\r\nCONTENT-TYPE: text/plain\r\n\r\nx\r\n\r\n"},
        {"Empty", "", "\r\n\r\n"},
    };
    const std::string lead = "From ???@???\r\nReceived: by quendal-scan (message file)\r\n"
                             "Received: by quendal-scan (message file)\r\n";
    for (const auto& row : rows) {
        LoadedFile inBox;
        ASSERT_TRUE(AllocateLoadedFile(inBox, MAILBOX_RESERVE));
        ASSERT_TRUE(AppendEudoraMessage(row.file.data(), row.file.size(), MAILBOX_RESERVE, inBox));
        EXPECT_EQ(std::string(inBox.data, inBox.size), lead + row.written) << row.name;
        ReleaseLoadedFile(inBox);
    }
}

TEST(MessageFiles, MailDatesReadAsLocalTime) {
    const struct {
        const char* text;
        const char* stamp;  // FormatTimeStamp of the local (here UTC) time; null: no date
    } rows[] = {
        {"Mon, 5 Jan 1998 09:05:00 +0000", "Mon Jan 05 09:05:00 1998"},
        {" 5 Jan 1998 09:05 -0130 (comment)", "Mon Jan 05 10:35:00 1998"},
        {"Tue, 30 Dec 1997 23:59:59 -0500", "Wed Dec 31 04:59:59 1997"},
        {"Mon, 5 Jan 98 09:05:00 GMT", "Mon Jan 05 09:05:00 1998"},
        {"5 JAN 1998 09:05:00 EST", "Mon Jan 05 14:05:00 1998"},
        {"5 Jan 1998 09:05:00 XYZ", "Mon Jan 05 09:05:00 1998"},
        {"5 Jan 1998 09:05:00", "Mon Jan 05 09:05:00 1998"},
        {"5 Jan 1998 23:59:60 +0000", "Mon Jan 05 23:59:59 1998"},
        {"Mon 5 Jan 1998 09:05:00", nullptr},
        {"32 Jan 1998 09:05:00", nullptr},
        {"5 Foo 1998 09:05:00", nullptr},
        {"5 Jan 1998 24:00:00", nullptr},
        {"5 Jan 1998 9:5", nullptr},
        {"5 Jan 1998 09", nullptr},
        {"", nullptr},
    };
    for (const auto& row : rows) {
        BrokenDownTime t{};
        const bool read = ParseMailDate(row.text, t);
        EXPECT_EQ(read, row.stamp != nullptr) << row.text;
        if (read && row.stamp != nullptr) {
            EXPECT_STREQ(FormatTimeStamp(t), row.stamp) << row.text;
        }
    }
}

// ---- pgn-extract reads every game written from an encoded store ----

struct ExtractResult {
    std::string log;
    size_t games = 0;
};

ExtractResult PgnExtract(const std::string& pgn) {
    TempDir dir;
    WriteFileBytes(dir.File("in.pgn"), pgn);
    // The paths are made here from a fixed pattern; nothing of the games
    // reaches the command line.
    const std::string command = std::string(PGN_EXTRACT) + " -s -o '" + dir.File("out.pgn") + "' '" +
                                dir.File("in.pgn") + "' 2>'" + dir.File("log.txt") + "'";
    ExtractResult r;
    if (std::system(command.c_str()) != 0) r.log = "pgn-extract failed to run\n";
    r.log += ReadFileBytes(dir.File("log.txt"));
    const std::string out = ReadFileBytes(dir.File("out.pgn"));
    for (size_t at = out.find("[Event "); at != std::string::npos; at = out.find("[Event ", at + 1)) ++r.games;
    return r;
}

TEST(EncodedStore, PgnExtractReadsEveryGameWritten) {
    if (!FileIsThere(PGN_EXTRACT)) GTEST_SKIP() << "pgn-extract is not installed";
    std::vector<std::pair<std::string, ScanOutcome>> written;
    for (const StoreCase& c : STORE_CASES) {
        ScanSettings s;
        s.mailKind = c.mailKind;
        written.emplace_back(c.encoded, ScanFixture(c.encoded, s));
    }
    CompanionDir maildir, eml;
    ASSERT_EQ(maildir.Run({"--in-box", MIME + "maildir"}).status, 0);
    ASSERT_EQ(eml.Run({"--in-box", MIME + "game.eml"}).status, 0);
    std::vector<std::tuple<std::string, std::string, int>> pgns;  // name, PGN bytes, games
    for (const auto& [name, o] : written) pgns.emplace_back(name, o.pgn, o.counters.gamesFound);
    pgns.emplace_back("maildir", maildir.h.PgnBytes(), 3);
    pgns.emplace_back("game.eml", eml.h.PgnBytes(), 1);
    for (const auto& [name, pgn, games] : pgns) {
        const ExtractResult r = PgnExtract(pgn);
        EXPECT_EQ(r.log, "") << name;
        EXPECT_EQ(r.games, static_cast<size_t>(games)) << name;
    }
    // The check itself sees a broken move, as a quoted-printable soft break
    // left in the text would make one.
    std::string broken = written.front().second.pgn;
    broken.replace(broken.find("Nbd7"), 4, "N=\r\nbd7");
    EXPECT_NE(PgnExtract(broken).log, "");
}

// ---- binary stores ----

struct BinaryCase {
    const char* file;
    const char* format;  // the words that name it in the message
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.file; }

const BinaryCase BINARY_CASES[] = {
    {"outlook.pst", "an Outlook data file (.pst or .ost)"},
    {"message.msg", "an Outlook message file (.msg, an OLE compound file)"},
    {"folder.dbx", "an Outlook Express folder file (.dbx)"},
};

class BinaryStore : public testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryStore, IsNamedWithHowToExportMboxAndNotScanned) {
    const std::string bytes = ReadFileBytes(MIME + "binary/" + GetParam().file);
    ScanHarness h;
    h.state.counters = ScanCounters{7, 6, 5, 4};
    EXPECT_FALSE(h.Scan(bytes));
    ASSERT_EQ(h.shell.messages.size(), 1u);
    const std::string& text = h.shell.messages[0].text;
    EXPECT_EQ(text.find("Error: \"" + h.InBox() + "\" is " + GetParam().format), 0u) << text;
    EXPECT_NE(text.find("mbox"), std::string::npos) << text;
    EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION);
    EXPECT_FALSE(FileIsThere(h.Pgn()));
    EXPECT_EQ(h.state.counters.messagesScanned, 7);
    EXPECT_EQ(ReadFileBytes(h.InBox()), bytes);

    // The signature anywhere but at the start is only text: the mail in the
    // file is then scanned as any other.
    ScanHarness shifted;
    EXPECT_TRUE(shifted.Scan("x" + bytes));
    EXPECT_TRUE(shifted.shell.messages.empty() ||
                shifted.shell.messages[0].text.find("Outlook") == std::string::npos);

    CompanionDir c;
    const CompanionOutcome r = c.Run({"--in-box", MIME + "binary/" + GetParam().file});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().format), std::string::npos) << r.err;
    EXPECT_FALSE(FileIsThere(c.h.Pgn()));
}

INSTANTIATE_TEST_SUITE_P(Signatures, BinaryStore, testing::ValuesIn(BINARY_CASES),
                         [](const testing::TestParamInfo<BinaryCase>& info) {
                             return std::string(info.param.file).substr(0, std::string(info.param.file).find('.'));
                         });

TEST(BinaryStoreStart, ShorterThanASignatureIsText) {
    for (const std::string& bytes : {std::string("!BD"), std::string("\xCF\xAD\x12", 3), std::string()}) {
        ScanHarness h;
        EXPECT_TRUE(h.Scan(bytes));
    }
}

// ---- the date filter that read no date ----

TEST(DateHint, NoReceivedDateReadGivesTheMailKindHint) {
    ScanSettings s;
    s.dateFilter = 1;
    s.dateMode = DATE_TODAY;
    s.now = LocalTimeOf(1998, 1, 5, 20, 0, 0);
    // A Thunderbird folder read as a Eudora in-box: "From - " has no '@'.
    s.mailKind = MAIL_EUDORA;
    const ScanOutcome wrong = ScanFixture("mixed-netscape.plain.mbx", s);
    EXPECT_EQ(wrong.counters.unrecognizedHeaders, 5);
    ASSERT_EQ(wrong.messages.size(), 2u);
    EXPECT_EQ(wrong.messages[0], "Sorry, I've not founded any chess games.");
    EXPECT_EQ(wrong.messages[1].find("The date filter took none of the 5 game mails"), 0u) << wrong.messages[1];
    EXPECT_NE(wrong.messages[1].find("mail kind"), std::string::npos);
    EXPECT_EQ(wrong.styles[1], MSG_INFORMATION);

    // The right kind reads the dates: no hint, whatever the filter takes.
    s.mailKind = MAIL_NETSCAPE;
    const ScanOutcome right = ScanFixture("mixed-netscape.plain.mbx", s);
    EXPECT_EQ(right.counters.gamesFound, 1);
    ASSERT_EQ(right.messages.size(), 1u);
    EXPECT_EQ(right.messages[0].find("Import chess games terminated"), 0u);
    s.now = LocalTimeOf(1998, 2, 1, 12, 0, 0);  // no game of that day
    const ScanOutcome none = ScanFixture("mixed-netscape.plain.mbx", s);
    EXPECT_EQ(none.counters.gamesFound, 0);
    EXPECT_EQ(none.messages.size(), 1u);

    // The filter off, or turned off for an in-box without a last scan: no hint.
    s.mailKind = MAIL_EUDORA;
    s.dateFilter = 0;
    EXPECT_EQ(ScanFixture("mixed-netscape.plain.mbx", s).messages.size(), 1u);
    s.dateFilter = 1;
    s.dateMode = DATE_SINCE_LAST_SCAN;
    EXPECT_EQ(ScanFixture("mixed-netscape.plain.mbx", s).messages.size(), 1u);
}

}  // namespace
