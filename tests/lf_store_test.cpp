// In-boxes with bare LF line ends (Thunderbird, mutt and other mbox stores)
// are read as if every LF were CR LF; a file with any CR is read as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/lf_store.h"
#include "scan_harness.h"
#include "settings/last_scan.h"
#include "settings/preferences.h"

namespace {

const std::string FIXTURES = std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures/lf/";

std::string Fixture(const std::string& name) { return ReadFileBytes(FIXTURES + name); }

std::string WithoutCr(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

// The premise of the comparisons below: every LF of a fixture follows a CR
// and every CR comes before an LF, so dropping the CRs and widening the LFs
// again gives back the very same bytes.
bool OnlyCrLfLineEnds(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    }
    return text.find('\n') != std::string::npos;
}

// ExpandBareLineEnds on a copy of bytes with reserve bytes behind, in a
// buffer of the file seam as LoadWholeFile gives it.
struct Expanded {
    LoadStatus status;
    std::string text;
    bool moved;  // the buffer was given a new place
};

Expanded Expand(const std::string& bytes, uint32_t reserve = MAILBOX_RESERVE) {
    LoadedFile file;
    if (!AllocateLoadedFile(file, bytes.size() + reserve)) std::abort();
    file.size = static_cast<uint32_t>(bytes.size());
    std::memcpy(file.data, bytes.data(), bytes.size());
    char* before = file.data;
    Expanded result;
    result.status = ExpandBareLineEnds(file, reserve);
    result.moved = file.data != before;
    if (file.data != nullptr) {
        // The reserve behind the text is the caller's: the scan writes its
        // two NULs there. Touch all of it (the sanitizer build checks this).
        std::memset(file.data + file.size, 0, reserve);
        result.text.assign(file.data, file.size);
    }
    ReleaseLoadedFile(file);
    return result;
}

}  // namespace

TEST(LfStoreExpand, WidensBareLineFeedsAndLeavesAnyFileWithACrAsItIs) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"empty file", "", ""},
        {"no line end at all", "From - Mon Jan 05", "From - Mon Jan 05"},
        {"a single LF", "\n", "\r\n"},
        {"lines", "a\nbc\n", "a\r\nbc\r\n"},
        {"empty lines and no last line end", "\n\nx", "\r\n\r\nx"},
        {"LF after LF at the end", "x\n\n\n", "x\r\n\r\n\r\n"},
        {"NUL bytes stay for the scan to blank", std::string("a\0\nb", 4),
         std::string("a\0\r\nb", 5)},
        {"CR LF file", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"one CR among LFs", "a\nb\rc\nd\n", "a\nb\rc\nd\n"},
        {"one CR at the very end", "a\nb\n\r", "a\nb\n\r"},
        {"a CR alone", "\r", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expanded e = Expand(c.in);
        EXPECT_EQ(e.status, LoadStatus::OK);
        EXPECT_EQ(e.text, c.out);
        if (c.in == c.out) {
            EXPECT_FALSE(e.moved) << "an unchanged file needs no new buffer";
        }
    }
}

TEST(LfStoreExpand, LongStoreWithManyLinesComesOutExactly) {
    // Enough lines that realloc must move the block and the expansion runs
    // over many pages.
    std::string lf, crlf;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "line " + std::to_string(i) + (i % 7 == 0 ? "" : " of text");
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    Expanded e = Expand(lf);
    EXPECT_EQ(e.status, LoadStatus::OK);
    EXPECT_TRUE(e.text == crlf);
    EXPECT_EQ(CountLineFeeds(lf.data(), static_cast<uint32_t>(lf.size())), 20000u);
}

TEST(LfStoreExpand, ConvertedSizeMustFitIn32BitsWithTheReserve) {
    struct Case {
        uint32_t size, lineFeeds, reserve;
        bool fits;
    };
    const Case cases[] = {
        {0, 0, 200, true},
        {1000, 50, 200, true},
        {0xFFFFFFFFu - 200 - 10, 10, 200, true},
        {0xFFFFFFFFu - 200 - 10, 11, 200, false},
        {0x80000000u, 0x80000000u, 0, false},
        {0x7FFFFFFFu, 0x80000000u, 0, true},
        {0xFFFFFFFFu, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " + " + std::to_string(c.lineFeeds) + " + " +
                     std::to_string(c.reserve));
        EXPECT_EQ(ExpandedSizeFits(c.size, c.lineFeeds, c.reserve), c.fits);
    }
}

TEST(LfStoreScan, FixturesHoldCrLfLineEndsOnly) {
    for (const char* name : {"thunderbird-crlf.mbx", "mutt-crlf.mbx"}) {
        SCOPED_TRACE(name);
        const std::string bytes = Fixture(name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(OnlyCrLfLineEnds(bytes));
        EXPECT_EQ(Expand(bytes).text, bytes);
    }
}

// The same mails stored with bare LFs give the same games, report and
// counters as stored with CR LF, in both store styles and with and without
// the date filter.
TEST(LfStoreScan, BareLfStoreScansLikeItsCrLfStore) {
    struct Case {
        const char* name;
        const char* fixture;
        ScanSettings settings;
        int scanned, games, subjectOnly, unrecognized;
    };
    const time_t lastScan = LocalTimeOf(1998, 1, 5, 9, 30, 0);
    const Case cases[] = {
        // Thunderbird: "From - <date>" envelope lines, the Netscape kind.
        // Five mails: two games of Jan 05, one of Jan 03, a club mail whose
        // Subject lacks "FICS", and an HTML game mail.
        {"thunderbird", "thunderbird-crlf.mbx", {MAIL_NETSCAPE}, 5, 3, 1, 0},
        {"thunderbird, today", "thunderbird-crlf.mbx", {MAIL_NETSCAPE, 1, DATE_TODAY}, 5, 2, 2, 0},
        {"thunderbird, since 09:30",
         "thunderbird-crlf.mbx",
         {MAIL_NETSCAPE, 1, DATE_SINCE_LAST_SCAN, 1, lastScan},
         5, 1, 3, 0},
        // The Eudora kind reads no date from "From - " lines: every game mail
        // that reaches the date filter is an unrecognised header.
        {"thunderbird as eudora, today",
         "thunderbird-crlf.mbx",
         {MAIL_EUDORA, 1, DATE_TODAY},
         5, 0, 1, 3},
        // mutt: "From sender@host <date>" envelope lines, the Eudora kind.
        // Four games (three of Jan 05, one of Jan 03) and the club mail.
        {"mutt", "mutt-crlf.mbx", {MAIL_EUDORA}, 5, 4, 0, 0},
        {"mutt, today", "mutt-crlf.mbx", {MAIL_EUDORA, 1, DATE_TODAY}, 5, 3, 1, 0},
        {"mutt, since 09:30",
         "mutt-crlf.mbx",
         {MAIL_EUDORA, 1, DATE_SINCE_LAST_SCAN, 1, lastScan},
         5, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string crlf = Fixture(c.fixture);
        const std::string lf = WithoutCr(crlf);
        ASSERT_EQ(lf.find('\r'), std::string::npos);
        ASSERT_LT(lf.size(), crlf.size());

        const ScanOutcome fromCrlf = ScanBytes(crlf, c.settings);
        const ScanOutcome fromLf = ScanBytes(lf, c.settings);
        ExpectCounters(fromCrlf.counters, c.scanned, c.games, c.subjectOnly, c.unrecognized);
        ExpectSameScan(fromLf, fromCrlf);
        if (c.games > 0) {
            // Games are written with CR LF line ends, whatever the store had.
            EXPECT_TRUE(OnlyCrLfLineEnds(fromLf.pgn));
            EXPECT_NE(fromLf.report.find("\r\n"), std::string::npos);
        }
    }
}

// A CR LF store is read exactly as before: the PGN file holds the game texts
// of the taken mails, byte for byte, each followed by CR LF CR LF.
TEST(LfStoreScan, CrLfStorePgnIsExactlyItsGameTexts) {
    struct Case {
        const char* fixture;
        uint8_t mailKind;
        const char* envelope;                 // how each message's first line begins
        std::vector<int> taken;               // indices of the messages taken as games
    };
    const Case cases[] = {
        {"thunderbird-crlf.mbx", MAIL_NETSCAPE, "From - ", {0, 2, 4}},
        {"mutt-crlf.mbx", MAIL_EUDORA, "From mailer@", {0, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string bytes = Fixture(c.fixture);
        // Split the store at its envelope lines; each game text runs from the
        // end of the header block to the next envelope line.
        std::vector<std::string> bodies;
        size_t start = 0;
        while (start < bytes.size()) {
            size_t next = bytes.find(std::string("\r\n") + c.envelope, start);
            next = next == std::string::npos ? bytes.size() : next + 2;
            const std::string message = bytes.substr(start, next - start);
            const size_t body = message.find("\r\n\r\n");
            ASSERT_NE(body, std::string::npos);
            bodies.push_back(message.substr(body + 4));
            start = next;
        }
        ASSERT_EQ(bodies.size(), 5u);
        std::string expected;
        for (int i : c.taken) expected += bodies[static_cast<size_t>(i)] + "\r\n\r\n";

        ScanSettings settings{c.mailKind};
        settings.stripRecentTags = 0;
        const ScanOutcome o = ScanBytes(bytes, settings);
        EXPECT_EQ(o.counters.gamesFound, static_cast<int>(c.taken.size()));
        EXPECT_TRUE(o.pgn == expected) << o.pgn;
    }
}

// One CR among the LFs: the file is read as it stands. Its header blocks end
// in LF LF, never in CR LF CR LF, so the first matching mail ends the loop.
TEST(LfStoreScan, OneCrAmongLfsIsReadAsItStands) {
    const std::string bytes = Fixture("mutt-one-cr.mbx");
    ASSERT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 1);
    EXPECT_EQ(Expand(bytes).text, bytes);

    const ScanOutcome o = ScanBytes(bytes, ScanSettings{MAIL_EUDORA});
    EXPECT_TRUE(o.ran);
    ExpectCounters(o.counters, 1, 0, 0, 0);
    EXPECT_EQ(o.pgn, "");
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Sorry, I've not founded any chess games.");

    // The same file without its CR is an LF store and gives its games.
    const ScanOutcome lf = ScanBytes(WithoutCr(bytes), ScanSettings{MAIL_EUDORA});
    EXPECT_EQ(lf.counters.gamesFound, 4);
}
