// Message files in the Eudora form.
#include "engine/message_file.h"

#include <cstring>
#include <ctime>
#include <string>

#include "engine/calendar.h"
#include "engine/mail_headers.h"
#include "engine/scan.h"
#include "engine/text.h"

namespace {

constexpr size_t DATE_VALUE_SIZE = 1024;  // a Received or Date value read for its date

// Only the first field of each name is kept, and the order here has no bearing on the copy: fields
// are written in the order the message has them.
const char* const KEPT_FIELDS[] = {"from",         "date",         "subject",
                                   "mime-version", "content-type", "content-transfer-encoding"};

const char RECEIVED_LINE[] = "Received: by quendal-scan (message file)\r\n";

// Days from 1970-01-01 in the Gregorian calendar, with years counted from March so that a leap day
// comes last. For 1970-01-01 the year becomes 1969: era 4, yearOfEra 369, dayOfYear 306, dayOfEra
// 135080, and 4 * 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    // Rounds down below zero too: January of year 0 is year -1 here and belongs to era -1, where a
    // plain division would give era 0 and a negative yearOfEra.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct DateCursor {
    const char* p;

    void SkipBlanks() {
        for (;;) {
            while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
            if (*p != '(') return;
            while (*p != '\0' && *p != ')') ++p;  // a comment
            // An unclosed comment leaves p on the NUL, and the next pass returns there.
            if (*p == ')') ++p;
        }
    }

    // A number of minDigits to maxDigits digits, not followed by another.
    bool Number(int minDigits, int maxDigits, int& value, int* digits = nullptr) {
        uint64_t read = 0;
        const int n = static_cast<int>(ReadDigits(p, nullptr, static_cast<size_t>(maxDigits), read));
        value = static_cast<int>(read);
        if (digits != nullptr) *digits = n;
        // With 1 to 2 digits asked for, "123" reads as 12 and is refused because the 3 follows.
        // The value and the digit count are set even then, so callers must test the result first.
        return n >= minDigits && !(*p >= '0' && *p <= '9');
    }

    bool Letter() const {
        const unsigned char c = FoldByte(static_cast<unsigned char>(*p));
        return c >= 'a' && c <= 'z';
    }
};

// The zone's offset from UTC in minutes; false when it is missing or unknown.
bool ZoneOffset(DateCursor& c, int& minutes) {
    if (*c.p == '+' || *c.p == '-') {
        const bool west = *c.p == '-';
        ++c.p;
        int hhmm = 0;
        if (!c.Number(4, 4, hhmm)) return false;
        // "-0600" reads as 600, which gives 6 * 60 + 0 = 360 minutes and then -360.
        minutes = (hhmm / 100) * 60 + hhmm % 100;
        if (west) minutes = -minutes;
        return true;
    }
    static const struct {
        const char* name;
        int hours;
    } NAMES[] = {{"ut", 0},   {"utc", 0},  {"gmt", 0},  {"z", 0},    {"est", -5},
                 {"edt", -4}, {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6},
                 {"pst", -8}, {"pdt", -7}};
    // Takes at most seven letters, more than any name below has, so a longer word matches none.
    // With no letters at all the word is empty and matches none either.
    char word[8];
    size_t n = 0;
    while (c.Letter() && n < sizeof word - 1) word[n++] = static_cast<char>(FoldByte(static_cast<unsigned char>(*c.p++)));
    word[n] = '\0';
    for (const auto& zone : NAMES) {
        if (std::strcmp(word, zone.name) == 0) {
            minutes = zone.hours * 60;
            return true;
        }
    }
    return false;
}

// The value of field unfolded into value; false when it did not fit.
bool FieldValue(const HeaderField& field, char (&value)[DATE_VALUE_SIZE]) {
    bool cut = false;
    UnfoldedValue(field, value, sizeof value, cut);
    // A cut value is refused rather than parsed, since the date of a Received field stands at its
    // end and may be what was lost.
    return !cut;
}

// The received time of a message from its first Received field (the date
// after its last ';') or else its Date field.
bool ReceivedTime(const HeaderField& received, const HeaderField& date, BrokenDownTime& local) {
    char value[DATE_VALUE_SIZE];
    if (received.start != nullptr && FieldValue(received, value)) {
        // The last ';' is the one that counts, as the text before the date may hold others. When
        // no date can be read after it, the Date field is tried, and local is still untouched.
        const char* semicolon = std::strrchr(value, ';');
        if (semicolon != nullptr && ParseMailDate(semicolon + 1, local)) return true;
    }
    return date.start != nullptr && FieldValue(date, value) && ParseMailDate(value, local);
}

// The message file's text with CR LF line ends, without an mbox envelope
// line at its start.
std::string MessageText(const char* bytes, size_t size) {
    const char* start = bytes;
    const char* end = bytes + size;
    if (size >= 5 && std::memcmp(start, "From ", 5) == 0) start = NextLine(start, end);
    std::string text;
    // A single CR anywhere leaves the whole text as it is; adding CRs there would double those
    // already before an LF.
    if (std::memchr(start, '\r', static_cast<size_t>(end - start)) != nullptr) {
        text.assign(start, end);
        return text;
    }
    // Room for one added CR per 32 bytes; a text of shorter lines just makes the string grow.
    text.reserve(static_cast<size_t>(end - start) + static_cast<size_t>(end - start) / 32);
    for (const char* p = start; p < end; ++p) {
        if (*p == '\n') text += '\r';
        text += *p;
    }
    return text;
}

}  // namespace

// Reads strictly from left to right and writes local only once every check has passed. Whatever
// follows the zone is ignored.
bool ParseMailDate(const char* text, BrokenDownTime& local) {
    DateCursor c{text};
    c.SkipBlanks();
    if (c.Letter()) {  // the day name
        while (c.Letter()) ++c.p;
        c.SkipBlanks();
        if (*c.p != ',') return false;
        ++c.p;
        c.SkipBlanks();
    }
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, yearDigits = 0;
    if (!c.Number(1, 2, day)) return false;
    c.SkipBlanks();
    int month = 0;
    for (int i = 0; i < 12 && month == 0; ++i) {
        // Only the start of the word is compared, so a month name written out matches as well; its
        // remaining letters are skipped below.
        if (StartsWithNoCase(c.p, MONTH_ABBREVS[i])) month = i + 1;
    }
    if (month == 0) return false;
    while (c.Letter()) ++c.p;
    c.SkipBlanks();
    if (!c.Number(2, 4, year, &yearDigits)) return false;
    // Two digits: 49 is 2049 and 50 is 1950. Three digits count from 1900, so 100 is 2000.
    if (yearDigits == 2) year += year < 50 ? 2000 : 1900;
    if (yearDigits == 3) year += 1900;
    c.SkipBlanks();
    if (!c.Number(1, 2, hour) || *c.p != ':') return false;
    ++c.p;
    if (!c.Number(2, 2, minute)) return false;
    if (*c.p == ':') {
        ++c.p;
        if (!c.Number(2, 2, second)) return false;
    }
    if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
    if (second == 60) second = 59;  // a leap second
    c.SkipBlanks();
    int offset = 0;
    const bool zoned = ZoneOffset(c, offset);

    const int64_t days = DaysFromCivil(year, month, day);
    if (zoned) {
        // East of UTC is positive, so the offset is taken off: 09:05:00 -0600 adds 21600 seconds
        // and becomes 15:05:00 UTC.
        const int64_t utc = days * 86400 + hour * 3600 + minute * 60 + second - offset * 60;
        // Refuses a time that a narrower time_t cannot hold, instead of letting it wrap into
        // another date.
        if (static_cast<int64_t>(static_cast<time_t>(utc)) != utc) return false;
        local = LocalTime(static_cast<time_t>(utc));
        return true;
    }
    local = BrokenDownTime{};
    local.seconds = second;
    local.minutes = minute;
    local.hours = hour;
    local.monthDay = day;
    local.month = month - 1;
    local.year = year - 1900;
    // The remainder is negative before 1970, hence the first + 7. For 5 Jan 1998, days is 10231
    // with remainder 4, and (4 + 7 + 4) % 7 = 1, a Monday.
    local.weekDay = static_cast<int32_t>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    local.yearDay = static_cast<int32_t>(days - DaysFromCivil(year, 1, 1));
    return true;
}

bool AppendEudoraMessage(const char* bytes, size_t size, uint32_t reserve, LoadedFile& inBox) {
    const std::string text = MessageText(bytes, size);
    const char* const start = text.data();
    const char* const end = start + text.size();

    // The first field of each kept name, in the order of the block.
    constexpr size_t KEPT_COUNT = sizeof KEPT_FIELDS / sizeof KEPT_FIELDS[0];
    HeaderField received{}, date{};
    HeaderField kept[KEPT_COUNT];
    bool seen[KEPT_COUNT] = {};
    size_t keptCount = 0;
    // The fields point into text, which must outlive them unchanged. When body is null some fields
    // may have been noted already, so both uses below test body first.
    const char* body = WalkHeaderBlock(start, end, [&](const HeaderField& f) {
        if (received.start == nullptr && FieldNameIs(f, "received")) received = f;
        if (date.start == nullptr && FieldNameIs(f, "date")) date = f;
        for (size_t i = 0; i < KEPT_COUNT; ++i) {
            if (!seen[i] && FieldNameIs(f, KEPT_FIELDS[i])) {
                seen[i] = true;
                kept[keptCount++] = f;
            }
        }
    });

    std::string head = "From ???@???";
    BrokenDownTime local{};
    if (body != nullptr && ReceivedTime(received, date, local)) {
        head += ' ';
        head += FormatTimeStamp(local);
    }
    head += "\r\n";
    head += RECEIVED_LINE;
    head += RECEIVED_LINE;

    std::string message;
    if (body != nullptr) {
        message.reserve(static_cast<size_t>(end - body) + 512);
        for (size_t i = 0; i < keptCount; ++i) message.append(kept[i].start, kept[i].end);
        message += "\r\n";
        message.append(body, end);
    } else {
        message = text;
    }
    // The last line must be ended before the empty line is added: "bye" and "bye" with its CR LF
    // both end up as the line and one empty line.
    if (message.size() < 2 || message.compare(message.size() - 2, 2, "\r\n") != 0) message += "\r\n";
    message += "\r\n";

    const uint64_t added = head.size() + message.size();
    // Summed in 64 bits so that the limit test sees the true total instead of a wrapped one.
    const uint64_t needed = static_cast<uint64_t>(inBox.size) + added + reserve;
    if (needed > 0xFFFFFFFFull) return false;
    if (needed > inBox.capacity) {
        // Grows by half to keep many appends from each moving the buffer: from 1000 bytes, a need
        // of 1200 gives 1500, a need of 2000 gives 2000.
        uint64_t capacity = static_cast<uint64_t>(inBox.capacity) + inBox.capacity / 2;
        if (capacity < needed) capacity = needed;
        if (capacity > 0xFFFFFFFFull) capacity = 0xFFFFFFFFull;
        if (capacity > SIZE_MAX || !GrowLoadedFile(inBox, static_cast<size_t>(capacity))) {
            // When the generous size cannot be had, the exact need is tried before giving up.
            if (needed > SIZE_MAX || !GrowLoadedFile(inBox, static_cast<size_t>(needed))) return false;
        }
    }
    std::memcpy(inBox.data + inBox.size, head.data(), head.size());
    std::memcpy(inBox.data + inBox.size + head.size(), message.data(), message.size());
    // The size changes last, after every way to fail, and does not count the reserve.
    inBox.size += static_cast<uint32_t>(added);
    return true;
}
