// Received dates: the time stamp text, the date read from the envelope line
// through the Received headers, the date window before the body, the
// reference date of the date filter, and the filter's boundaries in whole
// scans with a fixed clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/scan.h"
#include "engine/state.h"
#include "scan_harness.h"
#include "settings/last_scan.h"

namespace {

constexpr time_t MON_5_JAN_1998_113320 = 884000000;  // Mon Jan 05 11:33:20 1998 UTC
// Stands for a null result. No formatted date can equal this text, so one table column can hold
// both dates and the lack of one.
const char NO_DATE[] = "<no date>";

// ReceivedDate on an exact-size heap copy of text (one NUL after it and
// nothing more), so a read past the text's end is caught by the sanitizer.
// bodyStart is just after the first empty line; the window starts at the
// text's start.
std::string DateOf(const std::string& text, uint8_t mailKind, uint8_t dateMode) {
    // A text without an empty line has no body start to pass on. The helper then returns a text
    // that matches no expectation, so a mistake in a table shows as a failed comparison instead of
    // a wrong pointer.
    const size_t headerEnd = text.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return "<test text has no empty line>";
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    Preferences prefs = DefaultPreferences();
    prefs.mailKind = mailKind;
    prefs.dateMode = dateMode;
    // The body start lies four bytes behind the hit, past both CR LF pairs. The result is copied
    // into a string before the function returns and the heap copy is freed.
    const char* date = ReceivedDate(prefs, copy.get() + headerEnd + 4, copy.get());
    return date != nullptr ? std::string(date) : std::string(NO_DATE);
}

// A header block: the envelope line, one Received header, the Subject.
std::string Headers(const std::string& envelope, const std::string& between = "") {
    // The Received header carries the same day as most envelope lines here but ends in 10 seconds.
    // A result ending in :10 would show that the date was read from this header and not from the
    // envelope line.
    return Crlf(envelope + "\n" + between +
                "Received: from chess.server by mail.example.org; Mon, 6 Jan 1997 09:05:10 +0000\n"
                "Subject: FICS game report\n\nbody\n");
}

std::string AtEnvelope(const std::string& date) { return "From mailer@chess.server " + date; }

}  // namespace

// ---- FormatTimeStamp ----

TEST(FormatTimeStamp, AsctimeLayoutWithLeadingZeroDay) {
    struct Case {
        BrokenDownTime time;
        const char* expected;
    };
    //               sec min hour mday mon year wday yday dst
    const Case cases[] = {
        {{0, 5, 9, 6, 0, 97, 1, 5, 0}, "Mon Jan 06 09:05:00 1997"},
        {{59, 59, 23, 31, 11, 99, 5, 364, 0}, "Fri Dec 31 23:59:59 1999"},
        {{0, 0, 0, 29, 1, 100, 2, 59, 0}, "Tue Feb 29 00:00:00 2000"},
        {{7, 0, 12, 4, 6, 98, 6, 184, 1}, "Sat Jul 04 12:00:07 1998"},
        {{1, 2, 3, 10, 9, 45, 0, 0, 0}, "Sun Oct 10 03:02:01 1945"},
    };
    for (const Case& c : cases) {
        const std::string stamp = FormatTimeStamp(c.time);
        EXPECT_EQ(stamp, c.expected);
        // The length is fixed at 24 because each field has a fixed width. Unlike the text of the C
        // function asctime, the stamp has no line end, and the day is filled with a zero, not a
        // blank.
        EXPECT_EQ(stamp.size(), 24u);
    }
    // The expected text is in UTC, so this holds as long as LocalTime gives UTC while the tests
    // run.
    EXPECT_EQ(std::string(FormatTimeStamp(LocalTime(MON_5_JAN_1998_113320))),
              "Mon Jan 05 11:33:20 1998");
}

TEST(FormatTimeStamp, FieldsOutOfRangeStayInsideTheBuffer) {
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    // Month 99 and weekday -5 would reach outside a table of names if used unchecked, and adding
    // 1900 to the largest year would overflow.
    const BrokenDownTime wild = {-2147483647 - 1, 2147483647, -1, 2147483647, 99, 2147483647,
                                 -5, 9999, 7};
    const std::string stamp = FormatTimeStamp(wild);
    EXPECT_LT(stamp.size(), 80u);
    EXPECT_FALSE(stamp.empty());
}

// ---- ReceivedDate ----

TEST(ReceivedDate, EnvelopeDateInBothLayoutsAndMailKinds) {
    struct Case {
        const char* name;
        std::string text;
        uint8_t mailKind;
        const char* today;  // DATE_TODAY layout
        const char* since;  // DATE_SINCE_LAST_SCAN layout
    };
    // The two texts differ in the envelope alone. With an address the date is read for each of the
    // three mail kinds; with the "- " form it is read for MAIL_NETSCAPE and gives no date for the
    // other two.
    const std::string at = Headers(AtEnvelope("Mon Jan 06 09:05:00 1997"));
    const std::string dash = Headers("From - Mon Jan 06 09:05:00 1997");
    const Case cases[] = {
        {"@ Eudora", at, MAIL_EUDORA, "1997-01-06", "1997-01-06 09:05:00"},
        {"@ Microsoft", at, MAIL_MICROSOFT, "1997-01-06", "1997-01-06 09:05:00"},
        {"@ Netscape", at, MAIL_NETSCAPE, "1997-01-06", "1997-01-06 09:05:00"},
        {"- Netscape", dash, MAIL_NETSCAPE, "1997-01-06", "1997-01-06 09:05:00"},
        {"- Eudora", dash, MAIL_EUDORA, NO_DATE, NO_DATE},
        {"- Microsoft", dash, MAIL_MICROSOFT, NO_DATE, NO_DATE},
        {"blanks and tabs between the fields",
         Headers("From mailer@chess.server   Mon  Jan\t 6  9:05:07   1997"), MAIL_EUDORA,
         "1997-01-06", "1997-01-06 09:05:07"},
        {"envelope in capitals", Headers("FROM MAILER@CHESS.SERVER TUE DEC 30 23:59:59 1997"),
         MAIL_EUDORA, "1997-12-30", "1997-12-30 23:59:59"},
        {"Received in capitals", Crlf("From a@b Mon Jan 06 09:05:00 1997\nRECEIVED: by mx\n"
                                      "Subject: x\n\nbody\n"),
         MAIL_EUDORA, "1997-01-06", "1997-01-06 09:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both modes read the same envelope and differ in how much of it they keep: the day alone,
        // or the day and the time. A one-digit day or hour is filled with a zero, so "6  9:05:07"
        // becomes "06 09:05:07".
        EXPECT_EQ(DateOf(c.text, c.mailKind, DATE_TODAY), c.today);
        EXPECT_EQ(DateOf(c.text, c.mailKind, DATE_SINCE_LAST_SCAN), c.since);
    }
}

TEST(ReceivedDate, MonthWordsAndRangesOfTheFields) {
    struct Case {
        const char* date;      // as written on the envelope line
        const char* expected;  // DATE_SINCE_LAST_SCAN layout, or no date
    };
    // The first three letters decide the month in any mix of capitals, so Janvier counts as
    // January and Sept as September, while Dez and De match nothing. Accepted are years 1945 to
    // 2300, days 1 to 31, hours 0 to 24 and minutes and seconds 0 to 59. Hour 24 is kept as
    // written and not moved to the next day. The weekday is not compared with the date: 1 January
    // 1997 was a Wednesday, yet Mon is accepted.
    const Case cases[] = {
        {"Mon December 01 10:00:00 1997", "1997-12-01 10:00:00"},
        {"Mon DEC 01 10:00:00 1997", "1997-12-01 10:00:00"},
        {"Mon dec 01 10:00:00 1997", "1997-12-01 10:00:00"},
        {"Mon Dez 01 10:00:00 1997", NO_DATE},
        {"Mon De 01 10:00:00 1997", NO_DATE},
        {"Mon Janvier 01 10:00:00 1997", "1997-01-01 10:00:00"},
        {"Mon Sept 01 10:00:00 1997", "1997-09-01 10:00:00"},
        {"Mon 12 01 10:00:00 1997", NO_DATE},
        {"Mon Jan 01 10:00:00 1944", NO_DATE},
        {"Mon Jan 01 10:00:00 1945", "1945-01-01 10:00:00"},
        {"Mon Jan 01 10:00:00 2300", "2300-01-01 10:00:00"},
        {"Mon Jan 01 10:00:00 2301", NO_DATE},
        {"Mon Jan 01 10:00:00 97", NO_DATE},
        {"Mon Jan 00 10:00:00 1997", NO_DATE},
        {"Mon Jan 31 10:00:00 1997", "1997-01-31 10:00:00"},
        {"Mon Jan 32 10:00:00 1997", NO_DATE},
        {"Mon Jan 06 24:00:00 1997", "1997-01-06 24:00:00"},
        {"Mon Jan 06 25:00:00 1997", NO_DATE},
        {"Mon Jan 06 23:59:59 1997", "1997-01-06 23:59:59"},
        {"Mon Jan 06 09:60:00 1997", NO_DATE},
        {"Mon Jan 06 09:05:60 1997", NO_DATE},
        {"Mon Jan 06 09:05 1997", NO_DATE},        // no seconds
        {"Mon Jan 06 09 :05:00 1997", NO_DATE},    // the ':' must follow the number
        {"Mon Jan 06 09:05:00", NO_DATE},          // no year
        {"Mon Jan 06", NO_DATE},
        {"Mon Jan x6 09:05:00 1997", NO_DATE},
        {"Mon Jan 06 09:05:00 99999999999999999999", NO_DATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(DateOf(Headers(AtEnvelope(c.date)), MAIL_EUDORA, DATE_SINCE_LAST_SCAN),
                  c.expected);
    }
}

TEST(ReceivedDate, WordsLongerThan79CharactersGiveNoDate) {
    struct Case {
        std::string date;
        const char* expected;
    };
    // The limit holds for the weekday and the month word alike. Jan with 76 more letters is 79
    // characters long and still read as January; one letter more makes 80 and there is no date.
    // The rows with 4000 characters show that a very long word ends the same way.
    const Case cases[] = {
        {std::string(79, 'W') + " Jan 06 09:05:00 1997", "1997-01-06"},
        {std::string(80, 'W') + " Jan 06 09:05:00 1997", NO_DATE},
        {std::string(4000, 'W') + " Jan 06 09:05:00 1997", NO_DATE},
        {"Mon Jan" + std::string(76, 'x') + " 06 09:05:00 1997", "1997-01-06"},
        {"Mon Jan" + std::string(77, 'x') + " 06 09:05:00 1997", NO_DATE},
        {"Mon Jan" + std::string(4000, 'x') + " 06 09:05:00 1997", NO_DATE},
    };
    for (const Case& c : cases) {
        // The trace gives the length and not the text, which could fill thousands of characters.
        SCOPED_TRACE(c.date.size());
        EXPECT_EQ(DateOf(Headers(AtEnvelope(c.date)), MAIL_EUDORA, DATE_TODAY), c.expected);
    }
}

TEST(ReceivedDate, WhereTheEnvelopeIsLookedFor) {
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    // The search finds a Received header first, goes back from it to the nearest "from", and then
    // looks ahead for the sign that leads to the date. Each row disturbs one of these steps. The
    // "from" need not begin a line: in the last row the one inside the X-Note header lies nearer
    // than the envelope, so the result is 7 February.
    const Case cases[] = {
        {"no Received header", Crlf("From a@b Mon Jan 06 09:05:00 1997\nSubject: x\n\nbody\n"),
         NO_DATE},
        {"Received only further down the body",
         Crlf("From a@b Mon Jan 06 09:05:00 1997\nSubject: x\n\nbody\nReceived: by mx\n"), NO_DATE},
        {"Received at the very start of the body counts",
         Crlf("From a@b Mon Jan 06 09:05:00 1997\nSubject: x\n\nReceived: by mx\n"), "1997-01-06"},
        {"no from before the Received header",
         Crlf("X-Envelope: a@b Mon Jan 06 09:05:00 1997\nReceived: by mx\nSubject: x\n\nbody\n"),
         NO_DATE},
        {"a ':' before any '@'", Headers("From mailer Mon Jan 06 09:05:00 1997"), NO_DATE},
        {"no '@', ':' or '-' before the body",
         Crlf("From mailer Mon Jan 06 09.05.00 1997\nX-Header x\n\nReceived: by x@mx\n"), NO_DATE},
        {"address in angle brackets", Headers("From <a@b> Mon Jan 06 09:05:00 1997"),
         "1997-01-06"},
        {"the nearest from is the one that counts",
         Crlf("From a@b Mon Jan 06 09:05:00 1997\nX-Note: mail from x@y Tue Feb 07 10:00:00 1997\n"
              "Received: by mx\nSubject: x\n\nbody\n"),
         "1997-02-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateOf(c.text, MAIL_EUDORA, DATE_TODAY), c.expected);
    }
}

TEST(ReceivedDate, UpperOfTwoReceivedHeadersIsTakenWithinSevenHundredBytes) {
    // The upper header names its own sender with an '@' and a date, so the
    // header that was taken shows in the result: the upper one leads to the
    // envelope line (6 January), the lower one to the upper header (7 February).
    const std::string envelope = "From mailer@chess.server Mon Jan 06 09:05:00 1997\r\n";
    const std::string upper = "Received: from relay@relay.example.org Fri Feb 07 10:00:00 1997\r\n";
    // Builds a text in which the two headers lie exactly the given number of bytes apart, by
    // filling a header between them.
    auto textWithDistance = [&](size_t distance) {
        // distance = bytes from the upper "Received:" to the lower one.
        const size_t padding = distance - upper.size() - std::strlen("X-Pad: \r\n");
        return envelope + upper + "X-Pad: " + std::string(padding, 'p') + "\r\n" +
               "Received: by mx.example.org\r\nSubject: FICS game\r\n\r\nbody\r\n";
    };
    struct Case {
        size_t distance;
        const char* expected;
    };
    // The limit is strict: at 699 bytes the upper header is still taken, at 700 the lower one.
    const Case cases[] = {
        {200, "1997-01-06 09:05:00"},
        {699, "1997-01-06 09:05:00"},
        {700, "1997-02-07 10:00:00"},
        {1000, "1997-02-07 10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const std::string text = textWithDistance(c.distance);
        // Checks the text itself before its result is used, so an error in the padding sum does
        // not look like an error in the limit.
        ASSERT_EQ(text.find("Received: by") - text.find("Received: from"), c.distance);
        EXPECT_EQ(DateOf(text, MAIL_EUDORA, DATE_SINCE_LAST_SCAN), c.expected);
    }
}

TEST(ReceivedDate, OnlyTheLowestTwoReceivedHeadersAreWeighed) {
    const std::string envelope = "From mailer@chess.server Mon Jan 06 09:05:00 1997\n";
    // None of these headers contains an '@', so a date can be reached just through the envelope
    // line. The table-like relay chain matters for its "from" words: the first two headers have
    // one and the last has none.
    const std::string r1 = "Received: from relay1.example.org by relay2.example.org; Mon, 6 Jan 1997 09:05:02\n";
    const std::string r2 = "Received: from relay2.example.org by mx.example.org; Mon, 6 Jan 1997 09:05:04\n";
    const std::string r3 = "Received: by mx.example.org; Mon, 6 Jan 1997 09:05:06\n";
    const std::string tail = "Subject: FICS game\n\nbody\n";
    // Three: the middle one is taken, the from before it is the top header's,
    // and the time of day in it shows a ':' before any '@'.
    EXPECT_EQ(DateOf(Crlf(envelope + r1 + r2 + r3 + tail), MAIL_EUDORA, DATE_TODAY), NO_DATE);
    // Two: the upper one is taken and the envelope above it is found.
    EXPECT_EQ(DateOf(Crlf(envelope + r2 + r3 + tail), MAIL_EUDORA, DATE_TODAY), "1997-01-06");
}

TEST(ReceivedDate, MoveToTheNextBlankStopsAtTheTextsEnd) {
    // The '@' is followed by no blank at all before the text ends, or only by
    // blanks: no date, and nothing is read past the NUL.
    const std::vector<std::string> texts = {
        "From x@y\r\nReceived:\r\n\r\n",
        "From x@y\r\nReceived:\r\n\r\nno_blank_in_the_body",
        "From x@y \r\nReceived:\r\n\r\n",
        "From x@y Mon\r\nReceived:\r\n\r\n",
        "From x@y Mon Jan 06 09:05:00\r\nReceived:\r\n\r\n",
        "From x@y Mon Jan 06 09:05:00 \r\nReceived:\r\n\r\n   ",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DateOf(text, MAIL_EUDORA, DATE_SINCE_LAST_SCAN), NO_DATE);
    }
}

// ---- the date window before the body ----

TEST(ReceivedDateWindow, EnvelopeMustBeginWithinTheWindowBeforeTheBody) {
    // A previous message's last line, then an envelope line whose "From"
    // begins `distance` bytes before bodyStart.
    auto run = [](size_t distance, uint8_t mailKind, std::string& date) {
        // This line of an earlier message puts bytes in front of the envelope. The text therefore
        // begins before the envelope does, and the window limit is what decides whether it is
        // reached.
        const std::string before = "last line of the previous message\r\n";
        const std::string envelope = "From mailer@chess.server Mon Jan 06 09:05:00 1997\r\n";
        const std::string tail = "Received: by mx\r\nSubject: FICS game\r\n\r\n";
        // Envelope, tail and the empty X-Pad line take 99 bytes, so a distance of 600 needs 501
        // letters of padding. A distance under 99 would wrap round, the numbers being unsigned.
        const size_t padding = distance - envelope.size() - tail.size() - std::strlen("X-Pad: \r\n");
        std::string text =
            before + envelope + "X-Pad: " + std::string(padding, 'p') + "\r\n" + tail + "body\r\n";
        // The scan works on a plain character buffer, so the text is copied into one and the
        // ending NUL added by hand, which a vector does not do by itself.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        ScanRun scan{};
        scan.mailbox = buffer.data();
        MessageScan msg{};
        // The first empty line is the right one because the line of the earlier message in front
        // has none behind it.
        msg.bodyStart = buffer.data() + text.find("\r\n\r\n") + 4;
        msg.lowestRead = msg.bodyStart;
    msg.lowestRead = msg.bodyStart;
        // Confirms the distance from the pointers themselves, so the table below really tests the
        // numbers it names.
        EXPECT_EQ(static_cast<size_t>(msg.bodyStart - (buffer.data() + before.size())), distance);
        msg.badHeader = 0;
        msg.accepted = 1;
        Preferences prefs = DefaultPreferences();
        prefs.mailKind = mailKind;
        prefs.dateMode = DATE_TODAY;
        ReadReceivedDate(prefs, scan, msg);
        // The date is copied out because msg ends with this call.
        date = msg.receivedDate;
        return msg.badHeader;
    };
    struct Case {
        size_t distance;
        uint8_t mailKind;
        bool dated;
    };
    // The window is 1500 bytes for MAIL_EUDORA and MAIL_MICROSOFT and 1850 for MAIL_NETSCAPE. The
    // limit itself still counts as inside: 1500 is dated and 1501 is not, and likewise 1850 and
    // 1851.
    const Case cases[] = {
        {600, MAIL_EUDORA, true},      {1500, MAIL_EUDORA, true},    {1501, MAIL_EUDORA, false},
        {1500, MAIL_MICROSOFT, true},  {1501, MAIL_MICROSOFT, false}, {1501, MAIL_NETSCAPE, true},
        {1850, MAIL_NETSCAPE, true},   {1851, MAIL_NETSCAPE, false},  {5000, MAIL_NETSCAPE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " bytes, kind " + std::to_string(c.mailKind));
        std::string date;
        const int32_t badHeader = run(c.distance, c.mailKind, date);
        // A missing date is reported through badHeader, and the date text is compared only where a
        // date is expected.
        EXPECT_EQ(badHeader, c.dated ? 0 : 1);
        if (c.dated) {
            EXPECT_EQ(date, "1997-01-06");
        }
    }
}

TEST(ReceivedDateWindow, WindowNeverStartsBeforeTheInBox) {
    // The body begins about 160 bytes into this buffer, far less than the window is long. Going
    // back the full 1500 bytes would point in front of the buffer, so the window has to begin at
    // scan.mailbox instead.
    const std::string text = Headers(AtEnvelope("Mon Jan 06 09:05:00 1997"));
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    ScanRun scan{};
    scan.mailbox = buffer.data();
    MessageScan msg{};
    msg.bodyStart = buffer.data() + text.find("\r\n\r\n") + 4;
    msg.lowestRead = msg.bodyStart;
    msg.accepted = 1;
    Preferences prefs = DefaultPreferences();
    prefs.dateMode = DATE_SINCE_LAST_SCAN;
    ReadReceivedDate(prefs, scan, msg);
    EXPECT_EQ(msg.badHeader, 0);
    EXPECT_STREQ(msg.receivedDate, "1997-01-06 09:05:00");
}

// ---- the reference date set-up ----

namespace {

// Prepares a state whose files lie in a temporary folder of its own, and a run that starts at the
// fixed time. No last-scan record exists until a test calls SaveAt.
struct ReferenceSetUp {
    TempDir dir;
    QuendalState state;
    RecordingShell shell;
    ScanRun run{};

    ReferenceSetUp() {
        StartupLoad(state, dir.path().c_str());
        CopyField(state.prefs.inBoxPath, "c:\\eudora\\IN.MBX");
        run.startTime = MON_5_JAN_1998_113320;
        run.startLocal = LocalTime(run.startTime);
        // The reference begins with a text that is no date, so a test can tell an emptied or newly
        // set reference from one that was left alone.
        CopyText(run.referenceDate, sizeof run.referenceDate, "left over");
        state.lastScanTime.year = 55;  // shows whether the registry was asked
    }
    void SaveAt(time_t t) {
        // The clock is fixed for this one save, so the record of the current in-box path gets the
        // time t. It is emptied afterwards so that the fixed time does not reach later calls. The
        // lambda holds t by value and does not depend on the argument living on.
        state.clock = [t] { return t; };
        SaveLastScan(state, shell);
        state.clock = nullptr;
    }
};

}  // namespace

TEST(ReferenceDate, TodayIsTheDateOfTheScansStart) {
    ReferenceSetUp s;
    // The record is from the day before. If it were used, the reference would be 4 January or the
    // marker year 55 would be overwritten.
    s.SaveAt(MON_5_JAN_1998_113320 - 86400);  // a record that must not be used
    s.state.prefs.dateFilter = 1;
    s.state.prefs.dateMode = DATE_TODAY;
    SetUpReferenceDate(s.state, s.run);
    EXPECT_STREQ(s.run.referenceDate, "1998-01-05");
    EXPECT_EQ(s.state.prefs.dateFilter, 1);
    EXPECT_EQ(s.state.lastScanTime.year, 55);
}

TEST(ReferenceDate, SinceLastScanWithARecordIsItsTimeToTheSecond) {
    ReferenceSetUp s;
    // Ten hours and one second after the start time make the record differ from it in hour and
    // second, so the expected text can come from the registry alone.
    s.SaveAt(MON_5_JAN_1998_113320 + 10 * 3600 + 1);  // 21:33:21
    s.state.prefs.dateFilter = 1;
    s.state.prefs.dateMode = DATE_SINCE_LAST_SCAN;
    SetUpReferenceDate(s.state, s.run);
    EXPECT_STREQ(s.run.referenceDate, "1998-01-05 21:33:21");
    EXPECT_EQ(s.state.prefs.dateFilter, 1);
}

TEST(ReferenceDate, FilterIsClearedInThePreferencesWhenNoReferenceCanBeHad) {
    struct Case {
        const char* name;
        uint8_t dateMode;
        bool registryHoldsOtherInBox;
    };
    const Case cases[] = {
        {"no LastScan.dat", DATE_SINCE_LAST_SCAN, false},
        {"no record of this in-box", DATE_SINCE_LAST_SCAN, true},
        {"dateMode 7", 7, false},
        {"dateMode 2", 2, true},
        {"dateMode 255", 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReferenceSetUp s;
        // A record belongs to an in-box path. Saving under another path and then setting the first
        // one back gives a registry that exists but has no entry for this in-box.
        if (c.registryHoldsOtherInBox) {
            CopyField(s.state.prefs.inBoxPath, "d:\\other.mbx");
            s.SaveAt(MON_5_JAN_1998_113320);
            CopyField(s.state.prefs.inBoxPath, "c:\\eudora\\IN.MBX");
        }
        s.state.prefs.dateFilter = 1;
        s.state.prefs.dateMode = c.dateMode;
        SetUpReferenceDate(s.state, s.run);
        // The filter is switched off in the preferences themselves, so it stays off after this
        // call, while the mode keeps the user's choice, even an unknown one. The reference must be
        // empty and no longer hold the text left over from the set-up.
        EXPECT_EQ(s.state.prefs.dateFilter, 0);
        EXPECT_EQ(s.state.prefs.dateMode, c.dateMode);
        EXPECT_STREQ(s.run.referenceDate, "");
    }
}

TEST(ReferenceDate, FilterOffEmptiesTheReferenceAndAsksNothing) {
    for (uint8_t mode : {static_cast<uint8_t>(DATE_TODAY),
                         static_cast<uint8_t>(DATE_SINCE_LAST_SCAN), static_cast<uint8_t>(7)}) {
        ReferenceSetUp s;
        s.SaveAt(MON_5_JAN_1998_113320);
        // The marker is set again after the save, so that finding 55 at the end speaks for
        // SetUpReferenceDate alone and not for the save.
        s.state.lastScanTime.year = 55;
        // A usable record is present in each round. The empty reference therefore comes from the
        // filter being off and not from a lack of anything to read.
        s.state.prefs.dateFilter = 0;
        s.state.prefs.dateMode = mode;
        SetUpReferenceDate(s.state, s.run);
        EXPECT_STREQ(s.run.referenceDate, "");
        EXPECT_EQ(s.state.prefs.dateFilter, 0);
        EXPECT_EQ(s.state.prefs.dateMode, mode);
        EXPECT_EQ(s.state.lastScanTime.year, 55);
    }
}

// ---- the date filter in whole scans ----

namespace {

// A game mail with a long comment in its moves, so that its Received header
// lies more than 700 bytes after the one of the mail before it.
std::string GameMail(const std::string& envelopeDate) {
    // Of two Received headers less than 700 bytes apart the upper one is taken. With short games
    // in a row that would be the header of the mail before, and a mail would be judged by its
    // neighbour's date. The 700 letters in the comment keep the headers far enough apart.
    const std::string moves = "1. e4 e5 {" + std::string(700, 'c') + "} 2. Nf3 Nc6 1-0";
    return EudoraMessage("FICS game report", PgnGame("anna", "boris", "1-0", moves), envelopeDate);
}

struct Verdict {
    int gamesFound;
    int subjectOnly;
    int unrecognized;
};

Verdict Counted(const ScanHarness& h) {
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in
    // a function that returns a Verdict. The check makes sure that the counters speak of a single
    // mail.
    EXPECT_EQ(h.state.counters.messagesScanned, 1);
    return {h.state.counters.gamesFound, h.state.counters.subjectOnly,
            h.state.counters.unrecognizedHeaders};
}

// A mail with a readable date outside the filter counts under subjectOnly. The unrecognized count
// must stay 0, since it is for mails whose date could not be read.
void ExpectVerdict(const Verdict& got, bool taken) {
    EXPECT_EQ(got.gamesFound, taken ? 1 : 0);
    EXPECT_EQ(got.subjectOnly, taken ? 0 : 1);
    EXPECT_EQ(got.unrecognized, 0);
}

}  // namespace

TEST(DateFilter, SinceLastScanTakesOnlyMailsReceivedAfterItToTheSecond) {
    struct Case {
        const char* envelope;
        bool taken;
    };
    // The last scan of this in-box ended at Mon Jan 05 11:33:20 1998.
    const Case cases[] = {
        {"Mon Jan 05 11:33:20 1998", false},  // the same second
        {"Mon Jan 05 11:33:21 1998", true},   // one second later
        {"Mon Jan 05 11:33:19 1998", false},
        {"Mon Jan 05 11:34:00 1998", true},
        {"Mon Jan 05 12:00:00 1998", true},
        {"Sun Jan 04 23:59:59 1998", false},
        {"Tue Jan 06 00:00:00 1998", true},
        {"Sun Jan 05 11:33:21 1997", false},
        {"Thu Jan 01 00:00:00 2099", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.envelope);
        // Each row needs a new harness, because a scan that finds a game saves its own time and
        // would move the limit for the next row.
        ScanHarness h;
        h.now = MON_5_JAN_1998_113320;
        SaveLastScan(h.state, h.shell);
        // The week between the record and the scan keeps the two times apart. If the filter used
        // the time of the scan, the mails of 5 and 6 January 1998 expected to pass would be
        // refused.
        h.now = MON_5_JAN_1998_113320 + 7 * 86400;  // the scan runs a week later
        h.state.prefs.dateFilter = 1;
        h.state.prefs.dateMode = DATE_SINCE_LAST_SCAN;
        ASSERT_TRUE(h.Scan(GameMail(c.envelope)));
        ExpectVerdict(Counted(h), c.taken);
        EXPECT_EQ(h.state.prefs.dateFilter, 1);
    }
}

TEST(DateFilter, TodayTakesOnlyMailsReceivedOnTheScansDay) {
    struct Case {
        const char* envelope;
        bool taken;
    };
    // The scan runs at Mon Jan 05 11:33:20 1998.
    const Case cases[] = {
        {"Sun Jan 04 23:59:59 1998", false},  // yesterday
        {"Mon Jan 05 00:00:00 1998", true},
        {"Mon Jan 05 11:33:20 1998", true},
        {"Mon Jan 05 23:59:59 1998", true},
        {"Mon Jan 05 24:00:00 1998", true},
        {"Tue Jan 06 00:00:00 1998", false},
        {"Sun Jan 05 09:05:00 1997", false},  // the same day a year before
        {"Mon Feb 05 09:05:00 1998", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.envelope);
        ScanHarness h;
        h.state.prefs.dateFilter = 1;
        h.state.prefs.dateMode = DATE_TODAY;
        ASSERT_TRUE(h.Scan(GameMail(c.envelope)));
        ExpectVerdict(Counted(h), c.taken);
    }
}

TEST(DateFilter, SinceLastScanOfAnInBoxWithoutRecordTakesEveryDateAndStaysOff) {
    ScanHarness h;
    h.state.prefs.dateFilter = 1;
    h.state.prefs.dateMode = DATE_SINCE_LAST_SCAN;
    // Without a record there is no time to compare with, so the filter is switched off as the scan
    // begins. Even the mail with an unreadable date is then taken, and it is not counted as
    // unrecognized.
    ASSERT_TRUE(h.Scan(GameMail("Mon Jan 01 00:00:00 1990") + GameMail("garbage date")));
    EXPECT_EQ(h.state.counters.messagesScanned, 2);
    EXPECT_EQ(h.state.counters.gamesFound, 2);
    EXPECT_EQ(h.state.counters.unrecognizedHeaders, 0);
    EXPECT_EQ(h.state.prefs.dateFilter, 0);

    // The scan found games, so the in-box has a record now; the filter stays
    // off until the user turns it on again.
    ASSERT_TRUE(h.Scan(GameMail("Mon Jan 01 00:00:00 1990")));
    EXPECT_EQ(h.state.counters.gamesFound, 1);
    EXPECT_EQ(h.state.prefs.dateFilter, 0);
}

TEST(DateFilter, FilterOffNeverReadsDates) {
    // A mail without any readable receiving date: no envelope address, no
    // Received header.
    const std::string undated = Crlf("From nobody\nSubject: FICS game report\n\n") +
                                PgnGame("anna", "boris", "1-0", "1. e4 e5 1-0");
    struct Case {
        uint8_t dateFilter;
        uint8_t dateMode;
        Verdict expected;
    };
    // The third row is the counter-check: the same mail with the filter on gives an unrecognized
    // header. This proves that its date cannot be read, so the first two rows pass because nobody
    // tried.
    const Case cases[] = {
        {0, DATE_TODAY, {1, 0, 0}},
        {0, DATE_SINCE_LAST_SCAN, {1, 0, 0}},
        {1, DATE_TODAY, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Joins both settings in one number, with the filter as the tens digit and the mode as the
        // ones.
        SCOPED_TRACE(static_cast<int>(c.dateFilter) * 10 + c.dateMode);
        ScanHarness h;
        h.state.prefs.dateFilter = c.dateFilter;
        h.state.prefs.dateMode = c.dateMode;
        ASSERT_TRUE(h.Scan(undated));
        const Verdict v = Counted(h);
        EXPECT_EQ(v.gamesFound, c.expected.gamesFound);
        EXPECT_EQ(v.subjectOnly, c.expected.subjectOnly);
        EXPECT_EQ(v.unrecognized, c.expected.unrecognized);
    }
}

TEST(DateFilter, LongHeaderBlockCountsAsUnrecognizedHeader) {
    // Headers between the envelope line and the body of about `size` bytes.
    auto mail = [](size_t size) {
        // The filler goes in as one more header line, so it lengthens the way from the body back
        // to the envelope without touching the game.
        const std::string pad = "X-Pad: " + std::string(size, 'p') + "\n";
        return EudoraMessage("FICS game report", PgnGame("anna", "boris", "1-0", "1. e4 e5 1-0"),
                             "Mon Jan 05 09:05:00 1998", pad);
    };
    struct Case {
        size_t pad;
        uint8_t mailKind;
        Verdict expected;
    };
    // A filler of 1000 leaves the envelope inside the window of 1500 bytes. One of 1600 passes
    // that limit but not the 1850 of MAIL_NETSCAPE, and 1900 passes both. An envelope out of reach
    // means no date, and with the filter on the mail is then counted as unrecognized and its game
    // is not taken.
    const Case cases[] = {
        {1000, MAIL_EUDORA, {1, 0, 0}},   {1600, MAIL_EUDORA, {0, 0, 1}},
        {1600, MAIL_NETSCAPE, {1, 0, 0}}, {1900, MAIL_NETSCAPE, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pad) + " / kind " + std::to_string(c.mailKind));
        ScanHarness h;
        h.state.prefs.mailKind = c.mailKind;
        h.state.prefs.dateFilter = 1;
        h.state.prefs.dateMode = DATE_TODAY;
        ASSERT_TRUE(h.Scan(mail(c.pad)));
        const Verdict v = Counted(h);
        EXPECT_EQ(v.gamesFound, c.expected.gamesFound);
        EXPECT_EQ(v.subjectOnly, c.expected.subjectOnly);
        EXPECT_EQ(v.unrecognized, c.expected.unrecognized);
    }
}

TEST(DateFilter, NextScanSinceLastScanStartsWhereTheScanThatFoundGamesEnded) {
    ScanHarness h;
    int calls = 0;
    // The first scan starts at 11:33:20 and ends (saves) at 11:40:00.
    h.state.clock = [&] { return calls++ == 0 ? h.now : h.now + 400; };
    ASSERT_TRUE(h.Scan(GameMail("Mon Jan 05 09:05:00 1998")));
    ASSERT_EQ(h.state.counters.gamesFound, 1);

    // The second scan gets a clock of its own, an hour after the first start, so all three mails
    // lie in its past.
    h.state.clock = [&] { return h.now + 3600; };
    h.state.prefs.dateFilter = 1;
    h.state.prefs.dateMode = DATE_SINCE_LAST_SCAN;
    // The mails lie one second before the saved end, on it, and one second after it. Just the last
    // is taken. Had the start at 11:33:20 been saved instead, all three would be later than the
    // record and the count would be 3.
    ASSERT_TRUE(h.Scan(GameMail("Mon Jan 05 11:39:59 1998") + GameMail("Mon Jan 05 11:40:00 1998") +
                       GameMail("Mon Jan 05 11:40:01 1998")));
    EXPECT_EQ(h.state.counters.messagesScanned, 3);
    EXPECT_EQ(h.state.counters.gamesFound, 1);
    EXPECT_EQ(h.state.counters.subjectOnly, 2);
    EXPECT_EQ(h.state.counters.unrecognizedHeaders, 0);
}
