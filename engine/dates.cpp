// Received dates, the reference date of the date filter, and time stamps.
#include <cstring>

#include "engine/calendar.h"
#include "engine/scan.h"
#include "engine/text.h"

namespace {

// Finds the date a mail message was received by searching backward from its body, and tests it
// against a reference date fixed for the scan. SetUpReferenceDate must run before any comparison;
// for each message ReadReceivedDate stores the date text and CompareReceivedDate then clears the
// accepted flag if the date fails. Both dates are compared as text, so they must be written in the
// same layout: year first, zero-padded, with the time added in every mode but DATE_TODAY.
const PreparedPattern RECEIVED("received:");
const PreparedPattern ENVELOPE_FROM("from ");

constexpr ptrdiff_t RECEIVED_PREFERENCE_WINDOW = 700;
constexpr ptrdiff_t DATE_WINDOW = 1500;
constexpr ptrdiff_t DATE_WINDOW_NETSCAPE = 1850;
constexpr size_t DATE_WORD_SIZE = 80;  // a weekday or month word: at most 79 characters

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads the envelope date "weekday month day hh:mm:ss year" as the scan
// pattern "%s %s %d %d:%d:%d %d" would, within the NUL-terminated text.
struct DateReader {
    // Read position, moved on by each successful read and not put back after a failure, so a
    // reader that has failed is not reusable.
    const char* p;

    void SkipSpaces() {
        while (IsSpace(*p)) ++p;
    }

    bool Word(char (&word)[DATE_WORD_SIZE]) {
        SkipSpaces();
        size_t n = 0;
        while (*p != '\0' && !IsSpace(*p)) {
            // A word of 79 characters still fits with its NUL; an 80th character fails the read
            // and leaves the word unterminated.
            if (n == DATE_WORD_SIZE - 1) return false;  // longer than the field: no date
            word[n++] = *p++;
        }
        word[n] = '\0';
        return n > 0;
    }

    bool Number(long long& value) { return ReadDecimal(p, value); }

    // Skips no spaces first, so a time such as "09 :05" is refused.
    bool Literal(char c) {
        if (*p != c) return false;
        ++p;
        return true;
    }
};

}  // namespace

const char* FormatTimeStamp(const BrokenDownTime& time) {
    static char stamp[80];
    const char* weekday =
        (time.weekDay >= 0 && time.weekDay < 7) ? WEEKDAY_ABBREVS[time.weekDay] : "???";
    const char* month = (time.month >= 0 && time.month < 12) ? MONTH_ABBREVS[time.month] : "???";
    FormatText(stamp, sizeof stamp, "%s %s %02d %02d:%02d:%02d %lld", weekday, month,
               static_cast<int>(time.monthDay), static_cast<int>(time.hours),
               static_cast<int>(time.minutes), static_cast<int>(time.seconds),
               static_cast<long long>(time.year) + 1900);
    return stamp;
}

// Leaves the reference date empty and switches the filter off in the preferences themselves when
// the mode is unknown or no last scan can be loaded.
void SetUpReferenceDate(QuendalState& state, ScanRun& run) {
    run.referenceDate[0] = '\0';
    Preferences& prefs = state.prefs;
    if (!prefs.dateFilter) return;
    if (prefs.dateMode == DATE_TODAY) {
        const BrokenDownTime& t = run.startLocal;
        FormatText(run.referenceDate, sizeof run.referenceDate, "%04lld-%02d-%02d",
                   static_cast<long long>(t.year) + 1900, static_cast<int>(t.month + 1),
                   static_cast<int>(t.monthDay));
    } else if (prefs.dateMode == DATE_SINCE_LAST_SCAN) {
        if (LoadLastScan(state)) {
            const BrokenDownTime& t = state.lastScanTime;
            FormatText(run.referenceDate, sizeof run.referenceDate,
                       "%04lld-%02lld-%02d %02d:%02d:%02d",
                       static_cast<long long>(t.year) + 1900, static_cast<long long>(t.month) + 1,
                       static_cast<int>(t.monthDay), static_cast<int>(t.hours),
                       static_cast<int>(t.minutes), static_cast<int>(t.seconds));
        } else {
            prefs.dateFilter = 0;
        }
    } else {
        prefs.dateFilter = 0;
    }
}

// Gives null when no usable date is found, otherwise text in a per-thread buffer that the next
// call on that thread overwrites. When lowestRead is given, it must already point to a valid
// position, since it is only ever lowered.
const char* ReceivedDate(const Preferences& prefs, const char* bodyStart, const char* windowStart,
                         const char** lowestRead) {
    thread_local char date[80];
    if (bodyStart == nullptr || windowStart == nullptr || bodyStart < windowStart) return nullptr;
    // A backward search depended on the bytes from its match, or from its
    // bound when it found none.
    auto back = [&](const char* start, const PreparedPattern& pattern) {
        const char* found = FindText(start, pattern, SEARCH_BACKWARD, windowStart);
        const char* lowest = found != nullptr ? found : windowStart;
        if (lowestRead != nullptr && lowest < *lowestRead) *lowestRead = lowest;
        return found;
    };

    const char* received = back(bodyStart, RECEIVED);
    if (received == nullptr) return nullptr;
    // Starting three characters lower keeps the search from finding the same header again, and the
    // test keeps that start inside the window. An earlier header 699 bytes back replaces the later
    // one; at 700 the later one stays.
    if (received - windowStart >= 3) {
        const char* earlier = back(received - 3, RECEIVED);
        if (earlier != nullptr && received - earlier < RECEIVED_PREFERENCE_WINDOW) received = earlier;
    }
    const char* from = back(received, ENVELOPE_FROM);
    if (from == nullptr) return nullptr;

    // Skips the five characters of "from ". The first '@', ':' or '-' after it then decides
    // whether this is an envelope line; a '-' counts only for Netscape mail.
    const char* p = from + 5;
    while (p < bodyStart && *p != '@' && *p != ':' && *p != '-' && *p != '\0') ++p;
    if (!(*p == '@' || (*p == '-' && prefs.mailKind == MAIL_NETSCAPE))) return nullptr;
    if (p >= bodyStart) return nullptr;

    while (*p != '\0' && *p != ' ') ++p;
    if (*p == '\0') return nullptr;
    while (*p == ' ') ++p;

    DateReader reader{p};
    char weekday[DATE_WORD_SIZE];
    char monthWord[DATE_WORD_SIZE];
    long long day, hour, minute, second, year;
    // The weekday is read only to step over it. "Sat Jan 3 09:05:07 1998" ends up as "1998-01-03
    // 09:05:07", or "1998-01-03" for DATE_TODAY.
    if (!reader.Word(weekday) || !reader.Word(monthWord) || !reader.Number(day) ||
        !reader.Number(hour) || !reader.Literal(':') || !reader.Number(minute) ||
        !reader.Literal(':') || !reader.Number(second) || !reader.Number(year)) {
        return nullptr;
    }

    int month = 0;
    for (int i = 0; MONTH_ABBREVS[i] != nullptr; ++i) {
        // Only the beginning has to match, so "January" also gives month 1; 0 means no month was
        // recognised.
        if (StartsWithNoCase(monthWord, MONTH_ABBREVS[i])) {
            month = i + 1;
            break;
        }
    }
    if (month == 0) return nullptr;
    if (year < 1945 || year > 2300 || day < 1 || day > 31 || hour > 24 || minute >= 60 ||
        second >= 60) {
        return nullptr;
    }
    // Negative hours, minutes or seconds pass the range tests as the scan
    // pattern reads them; they are written as read.
    if (prefs.dateMode == DATE_TODAY) {
        FormatText(date, sizeof date, "%d-%02d-%02d", static_cast<int>(year), month,
                   static_cast<int>(day));
    } else {
        FormatText(date, sizeof date, "%d-%02d-%02d %02d:%02d:%02d", static_cast<int>(year), month,
                   static_cast<int>(day), static_cast<int>(hour), static_cast<int>(minute),
                   static_cast<int>(second));
    }
    return date;
}

void ReadReceivedDate(const Preferences& prefs, const ScanRun& run, MessageScan& msg) {
    const ptrdiff_t window = prefs.mailKind == MAIL_NETSCAPE ? DATE_WINDOW_NETSCAPE : DATE_WINDOW;
    // Comparing the distance first keeps the window from starting before the mailbox: a body 1000
    // bytes in is searched from the mailbox start.
    const char* windowStart =
        (msg.bodyStart - run.mailbox > window) ? msg.bodyStart - window : run.mailbox;
    const char* date = ReceivedDate(prefs, msg.bodyStart, windowStart, &msg.lowestRead);
    if (date == nullptr) {
        // The received date keeps its former content here, so badHeader has to be checked before
        // that text is used.
        msg.badHeader = 1;
        return;
    }
    CopyText(msg.receivedDate, sizeof msg.receivedDate, date);
}

void CompareReceivedDate(const Preferences& prefs, const ScanRun& run, MessageScan& msg) {
    if (prefs.dateMode == DATE_TODAY) {
        if (!EqualsNoCase(msg.receivedDate, run.referenceDate)) msg.accepted = 0;
    } else {
        // A message dated exactly at the last scan compares as 0 and is refused; only later ones
        // stay accepted.
        if (CompareUpper(msg.receivedDate, run.referenceDate) <= 0) msg.accepted = 0;
    }
}
