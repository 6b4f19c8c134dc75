// The text primitives and the steps of one message on arbitrary texts,
// positions and bounds, each text in a buffer of exactly its bytes and its
// NUL (two NULs for an in-box text), so that AddressSanitizer catches a read
// one byte past the end.
//
// The input: an operation byte, two 16-bit values (a position and a bound),
// a mode byte, a pattern (a length byte and the bytes), then the text.
//   0  FindText against FindTextPlain, in any direction (0 to 3)
//   1  TagValue against its rule, with the small text and path routines
//   2  ReceivedDate from any body start and window start
//   3  FormatGameDate
//   4  the steps of one message, as the scan runs them, from the first
//      "subject:" at or after the position
//   5  StripRecentTags on any range
//   6  FindText against FindTextPlain on a long text (the input's text
//      repeated past 130000 bytes), across the search's chunk boundaries
//   7  ConvertTextGame on a buffer of exactly the text's bytes, no NUL at all,
//      against its plain form
//   8  the walk over a game text against the plain searches, from any body
//      start to any message end, settled on the game end after its result
//      or on any other
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/game_reading.h"
#include "engine/scan.h"
#include "engine/state.h"
#include "engine/text.h"
#include "engine/text_game_pgn.h"
#include "fuzz/fuzz_support.h"
#include "tests/recording_shell.h"

namespace hostile {

// Further forms of FindText to hold against the plain search besides the
// one the engine runs here (the fuzz target adds its other vector forms).
struct OtherSearch {
    const char* name;
    const char* (*find)(const char* start, const char* pattern, int32_t direction, const char* bound);
    const char* (*findPrepared)(const char* start, const PreparedPattern& pattern, int32_t direction,
                                const char* bound);
};

inline std::vector<OtherSearch>& OtherSearches() {
    static std::vector<OtherSearch> searches;
    return searches;
}

// A malloc'd copy of bytes followed by nuls NUL bytes and nothing else.
class ExactText {
public:
    ExactText(const std::string& bytes, size_t nuls) : size_(bytes.size()) {
        data_ = static_cast<char*>(std::malloc(size_ + nuls));
        if (data_ == nullptr) std::abort();
        std::memcpy(data_, bytes.data(), size_);
        std::memset(data_ + size_, 0, nuls);
    }
    ~ExactText() { std::free(data_); }
    ExactText(const ExactText&) = delete;
    ExactText& operator=(const ExactText&) = delete;

    char* begin() const { return data_; }
    char* end() const { return data_ + size_; }  // the first NUL behind the bytes
    size_t size() const { return size_; }

private:
    char* data_;
    size_t size_;
};

// TagValue's rule: from the position to the first '"' or ']'; after a '"',
// the bytes up to the next '"' or ']', at most 99; empty otherwise.
inline std::string ExpectedTagValue(const char* p) {
    while (*p != '\0' && *p != '"' && *p != ']') ++p;
    if (*p != '"') return std::string();
    ++p;
    std::string value;
    while (*p != '\0' && *p != '"' && *p != ']' && value.size() < TAG_VALUE_SIZE - 1) value += *p++;
    return value;
}

inline bool IsDigits(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
    }
    return true;
}

inline int Number(const char* p, size_t n) { return std::atoi(std::string(p, n).c_str()); }

// The date part of a received date: YYYY-MM-DD within the accepted ranges.
inline bool DatePartValid(const char* date) {
    if (std::strlen(date) < 10 || !IsDigits(date, 4) || date[4] != '-' || !IsDigits(date + 5, 2) ||
        date[7] != '-' || !IsDigits(date + 8, 2)) {
        return false;
    }
    const int year = Number(date, 4), month = Number(date + 5, 2), day = Number(date + 8, 2);
    return year >= 1945 && year <= 2300 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

inline void CheckFindText(Findings& f, const ExactText& text, const char* pattern, uint16_t start,
                          uint16_t bound, uint8_t mode) {
    const int32_t direction = mode % 4;
    const size_t n = text.size();
    const char* s = text.begin() + start % (n + 1);
    const char* b = nullptr;
    if (bound != 0xFFFF) {
        // A forward bound may lie one past the NUL; a backward one inside the text.
        b = text.begin() + bound % (direction == SEARCH_BACKWARD ? n + 1 : n + 2);
    }
    const char* fast = FindText(s, pattern, direction, b);
    const char* plain = FindTextPlain(s, pattern, direction, b);
    const PreparedPattern prepared(pattern);
    f.Expect(fast == plain, "FindText and FindTextPlain disagree");
    f.Expect(FindText(s, prepared, direction, b) == plain, "FindText of a prepared pattern and FindTextPlain disagree");
    for (const OtherSearch& other : OtherSearches()) {
        f.Expect(other.find(s, pattern, direction, b) == plain,
                 std::string("the ") + other.name + " FindText and FindTextPlain disagree");
        f.Expect(other.findPrepared(s, prepared, direction, b) == plain,
                 std::string("the ") + other.name + " FindText of a prepared pattern and FindTextPlain disagree");
    }
}

inline void CheckTagValueAndPaths(Findings& f, const ExactText& text, const char* pattern,
                                  uint16_t start, uint8_t mode) {
    const char* p = text.begin() + start % (text.size() + 1);
    const std::string value = TagValue(p);
    f.Expect(value == ExpectedTagValue(p), "TagValue does not follow its rule");
    f.Expect(std::strlen(TagValue(nullptr)) == 0, "TagValue of no position is not empty");

    const int starts = StartsWithNoCase(p, pattern);
    f.Expect(starts == 0 || starts == 1, "StartsWithNoCase is not 0 or 1");
    const int equal = EqualsNoCase(p, pattern);
    f.Expect(equal == 0 || (starts == 1 && std::strlen(p) == std::strlen(pattern)),
             "EqualsNoCase holds for texts of other lengths");
    f.Expect((CompareUpper(p, pattern) == 0) == (equal == 1), "CompareUpper and EqualsNoCase disagree");
    LeadingNumber(p);

    f.Expect(std::strlen(FileNamePart(p)) <= 255 && std::strlen(DirectoryPart(p)) <= 255,
             "a path part is longer than its buffer");

    // ReplaceExtension inside a field of exactly fieldSize bytes.
    const size_t fieldSize = 1 + mode % 64 + (mode >= 128 ? 192 : 0);
    char* field = static_cast<char*>(std::malloc(fieldSize));
    if (field == nullptr) std::abort();
    const size_t length = std::min(std::strlen(p), fieldSize - 1);
    std::memcpy(field, p, length);
    field[length] = '\0';
    const std::string before(field);
    ReplaceExtension(field, fieldSize, pattern);
    const size_t after = FieldLength(field, fieldSize);
    f.Expect(after < fieldSize, "ReplaceExtension left no NUL in its field");
    if (after < fieldSize) {
        // The result is a beginning of the path and a beginning of the extension.
        const std::string result(field);
        const std::string extension(pattern);
        bool cutThenExtended = false;
        for (size_t k = 0; k <= std::min(result.size(), before.size()) && !cutThenExtended; ++k) {
            cutThenExtended = result.compare(0, k, before, 0, k) == 0 &&
                              StartsWith(extension, result.substr(k));
        }
        f.Expect(cutThenExtended, "ReplaceExtension gave more than the cut path and its extension");
    }
    std::free(field);
}

inline void CheckReceivedDate(Findings& f, const ExactText& text, uint16_t start, uint16_t bound,
                              uint8_t mode) {
    Preferences prefs = DefaultPreferences();
    prefs.mailKind = static_cast<uint8_t>(mode % 5);
    prefs.dateMode = static_cast<uint8_t>((mode >> 3) % 3);
    const size_t body = start % (text.size() + 1);
    const char* bodyStart = text.begin() + body;
    const char* windowStart = text.begin() + bound % (body + 1);
    const char* date = ReceivedDate(prefs, bodyStart, windowStart);
    if (date == nullptr) return;
    const size_t length = std::strlen(date);
    f.Expect(length < 80, "a received date overran its buffer");
    f.Expect(DatePartValid(date), "a received date is not a date within the ranges");
    if (prefs.dateMode == DATE_TODAY) f.Expect(length == 10, "a day's date is not 10 characters");
}

inline void CheckFormatGameDate(Findings& f, const ExactText& text, uint16_t start) {
    const char* p = text.begin() + start % (text.size() + 1);
    const char* words = FormatGameDate(p);
    f.Expect(words != nullptr && std::strlen(words) < 80, "FormatGameDate overran its buffer");
}

// The steps of one message, on an in-box text laid out as the scan lays it
// out (NUL bytes as spaces, then two NULs) but with no reserve behind it.
inline void CheckMessageSteps(Findings& f, const std::string& bytes, uint16_t start, uint8_t mode,
                              const char* pattern) {
    std::string spaced = bytes;
    for (char& c : spaced) {
        if (c == '\0') c = ' ';
    }
    ExactText text(spaced, 2);

    QuendalState state;
    state.clock = [] { return FIXED_NOW; };
    Preferences& prefs = state.prefs;
    prefs.mailKind = static_cast<uint8_t>(mode % 5);
    prefs.pgnOnly = (mode & 8) ? 1 : 0;
    prefs.stripRecentTags = (mode & 16) ? 1 : 0;
    prefs.skipAborted = (mode & 32) ? 1 : 0;
    prefs.dateFilter = (mode & 64) ? 1 : 0;
    prefs.dateMode = (mode & 128) ? DATE_SINCE_LAST_SCAN : DATE_TODAY;
    prefs.minOpponentRate = (mode & 4) ? 1800 : 0;
    CopyField(prefs.nickname, pattern);

    ScanRun run;
    run.startTime = FIXED_NOW;
    run.startLocal = LocalTime(FIXED_NOW);
    run.mailbox = text.begin();
    run.mailboxSize = static_cast<uint32_t>(text.size());
    run.mailboxEnd = text.end();
    run.separator = PreparedPattern(SeparatorOf(prefs.mailKind));
    run.subjectText = PreparedPattern(prefs.subjectText);
    run.cursor = run.mailbox + start % (text.size() + 1);
    ScanLandmarks landmarks;
    run.firstGameDate[0] = run.lastGameDate[0] = '\0';
    std::memset(run.KindCounts, 0, sizeof run.KindCounts);
    // The reference date of a scan of that day, or of a last scan just before.
    CopyText(run.referenceDate, sizeof run.referenceDate,
             prefs.dateMode == DATE_TODAY ? "1998-01-05" : "1998-01-05 09:00:00");

    char* afterSubject = FindText(run.cursor, "subject:", SEARCH_FORWARD, nullptr);
    if (afterSubject == nullptr) return;
    char* bodyStart = FindText(afterSubject, "\r\n\r\n", SEARCH_FORWARD, nullptr);
    if (bodyStart == nullptr) return;

    MessageScan msg;
    std::memset(&msg, '#', sizeof msg);
    msg.subjectLine[0] = '\0';
    msg.resumeAt = afterSubject;
    msg.whiteName[0] = msg.blackName[0] = msg.resultText[0] = msg.gameDate[0] = '\0';
    msg.whiteRate = msg.blackRate = -1;
    msg.bodyStart = bodyStart;
    msg.lowestRead = bodyStart;
    msg.badHeader = 0;
    msg.accepted = 1;

    CutMessage(prefs, run, landmarks, msg);
    f.Expect(msg.gameEnd >= run.mailbox && msg.gameEnd <= run.mailboxEnd, "the game ends outside the in-box");
    f.Expect(msg.badHeader || msg.gameEnd >= msg.bodyStart, "a message that could be cut ends before its body");
    f.Expect(msg.resumeAt >= afterSubject && msg.resumeAt <= run.mailboxEnd,
             "the next search would start before its subject or after the in-box");
    if (!msg.badHeader && msg.accepted && prefs.dateFilter) ReadReceivedDate(prefs, run, msg);
    if (msg.badHeader || !msg.accepted) return;
    if (prefs.dateFilter) CompareReceivedDate(prefs, run, msg);
    ReadPgnTags(prefs, msg);
    if (msg.accepted && !msg.hasWhiteTag) ReadPlainHeader(msg);
    if (!msg.accepted) return;
    ApplyGameFilters(prefs, msg);
    if (!msg.accepted) return;

    const std::string textBefore(text.begin(), text.size() + 2);
    RecordingShell shell;
    OutputGame(prefs, state, run, landmarks, msg, shell);
    TallyGame(prefs, state, run, msg);
    f.Expect(shell.lines.size() == 1 && shell.lines[0].size() == GAME_LINE_WIDTH,
             "a game taken did not list one line of 60 characters");
    const size_t from = static_cast<size_t>(msg.bodyStart - run.mailbox);
    const size_t to = static_cast<size_t>(msg.gameEnd - run.mailbox);
    for (size_t i = 0; i < text.size() + 2; ++i) {
        if (text.begin()[i] == textBefore[i]) continue;
        f.Expect(i >= from && i < to && text.begin()[i] == ' ',
                 "tag blanking changed a byte outside the game text, or not to a blank");
    }
}

inline void CheckStripRecentTags(Findings& f, const std::string& bytes, uint16_t start, uint16_t bound) {
    ExactText text(bytes, 1);
    const size_t n = text.size();
    const size_t from = start % (n + 1);
    const size_t to = from + bound % (n - from + 1);
    const std::string before(text.begin(), n + 1);
    ScanLandmarks unused;
    StripRecentTags(text.begin() + from, text.begin() + to, unused);
    for (size_t i = 0; i <= n; ++i) {
        if (text.begin()[i] == before[i]) continue;
        f.Expect(i >= from && i < to && text.begin()[i] == ' ',
                 "tag blanking changed a byte outside its range, or not to a blank");
    }

    // On the text as a scan holds it (no NUL before its end): the landmarks
    // remember their first match after the range's start, the blanking tells
    // them what it rewrote, and each still answers as a search of the text
    // as it now stands.
    std::string scanned = bytes;
    for (char& c : scanned) c = c == '\0' ? ' ' : c;
    // With the remembered answers alone, searched as any text and as one
    // known to hold no NUL, and with the index of every match (in parts and
    // groups small enough to put matches on their borders).
    for (int way = 0; way < 3; ++way) {
        ExactText copy(scanned, 1);
        ScanLandmarks landmarks;
        if (way == 1) landmarks.HoldText(copy.begin(), copy.end());
        if (way == 2) landmarks.IndexText(copy.begin(), copy.end(), 1, MatchIndexShape{3, 6});
        LandmarkMemo* const memos[] = {&landmarks.returnPath, &landmarks.received, &landmarks.subject,
                                       &landmarks.headerEnd};
        const char* const patterns[] = {"Return-path:", "Received:", "subject:", "\r\n\r\n"};
        for (LandmarkMemo* memo : memos) memo->Find(copy.begin() + from);
        StripRecentTags(copy.begin() + from, copy.begin() + to, landmarks);
        for (size_t k = 0; k < 4; ++k) {
            for (size_t at : {size_t{0}, from, from + (to - from) / 2, to, n}) {
                char* p = copy.begin() + at;
                f.Expect(memos[k]->Find(p) == FindText(p, patterns[k], SEARCH_FORWARD, nullptr),
                         "a landmark still remembers a match that the tag blanking rewrote");
            }
        }
    }
}

inline void CheckFindTextLong(Findings& f, const std::string& bytes, const char* pattern,
                              uint16_t start, uint16_t bound, uint8_t mode) {
    if (bytes.empty()) return;
    std::string longText;
    while (longText.size() <= 130000) longText += bytes;
    const ExactText text(longText, 1);
    const size_t n = text.size();
    const int32_t direction = 1 + mode % 2;
    const char* s = text.begin() + (static_cast<size_t>(start) * 2 + (mode >> 7)) % (n + 1);
    const char* b = nullptr;
    if (bound != 0xFFFF || direction == SEARCH_BACKWARD) {
        b = text.begin() + (static_cast<size_t>(bound) * 2) % (direction == SEARCH_BACKWARD ? n + 1 : n + 2);
    }
    const char* plain = FindTextPlain(s, pattern, direction, b);
    const PreparedPattern prepared(pattern);
    f.Expect(FindText(s, pattern, direction, b) == plain, "FindText and FindTextPlain disagree on a long text");
    f.Expect(FindText(s, prepared, direction, b) == plain,
             "FindText of a prepared pattern and FindTextPlain disagree on a long text");
    for (const OtherSearch& other : OtherSearches()) {
        f.Expect(other.find(s, pattern, direction, b) == plain,
                 std::string("the ") + other.name + " FindText and FindTextPlain disagree on a long text");
        f.Expect(other.findPrepared(s, prepared, direction, b) == plain,
                 std::string("the ") + other.name + " FindText of a prepared pattern and FindTextPlain disagree on a long text");
    }
}

// The plain-text game reader reads nothing outside [begin, end); the text
// has no NUL behind it here.
inline void CheckTextGame(Findings& f, const std::string& bytes, uint8_t mode) {
    char* exact = static_cast<char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (exact == nullptr) std::abort();
    std::memcpy(exact, bytes.data(), bytes.size());
    std::string out = "untouched";
    const bool converted = ConvertTextGame(exact, exact + bytes.size(), (mode & 1) != 0, out);
    if (!converted) {
        f.Expect(out == "untouched", "a refused text game changed its output");
    } else {
        f.Expect(StartsWith(out, "[Event \""), "a converted text game does not begin with its Event tag");
        f.Expect(!out.empty() && out.back() != '\n', "a converted text game ends with a line end");
    }
    std::string plain = "untouched";
    const bool plainConverted = ConvertTextGamePlain(exact, exact + bytes.size(), (mode & 1) != 0, plain);
    f.Expect(converted == plainConverted && out == plain,
             "the text-game conversion and its plain form disagree");
    std::free(exact);
}

// The one walk over a game text against one plain search per question, and
// its brackets against every '[' before the first move number.
inline void CheckGameReading(Findings& f, const ExactText& text, uint16_t start, uint16_t bound, uint8_t mode) {
    const size_t n = text.size();
    const char* body = text.begin() + start % (n + 1);
    const char* messageEnd = body + bound % (text.end() - body + 1);
    GameTextReading fast, plain;
    ReadGameText(body, messageEnd, text.end(), fast);
    ReadGameTextPlain(body, messageEnd, text.end(), plain);
    f.Expect(fast.resultTag == plain.resultTag && fast.resultEnd == plain.resultEnd && fast.gameEnd == plain.gameEnd,
             "the walk over a game text and the plain searches disagree on its result");
    const char* gameEnd = fast.gameEnd != nullptr && (mode & 1) ? fast.gameEnd
                                                                 : text.begin() + (start ^ bound ^ mode) % (n + 1);
    SettleGameText(fast, gameEnd);
    SettleGameTextPlain(plain, gameEnd);
    bool same = fast.kind == plain.kind && fast.firstMove == plain.firstMove;
    for (int t = 0; t < PGN_TAG_COUNT; ++t) same = same && fast.tags[t] == plain.tags[t];
    f.Expect(same, "the walk over a game text and the plain searches disagree on its tags, kind or first move");
    const char* bracketsEnd = fast.firstMove != nullptr ? fast.firstMove - 2 : gameEnd;
    size_t k = 0;
    bool inOrder = true;
    for (const char* p = body; p < bracketsEnd && *p != '\0'; ++p) {
        if (*p != '[') continue;
        if (k < fast.bracketCount) inOrder = inOrder && fast.brackets[k] == p;
        ++k;
    }
    f.Expect(inOrder && fast.bracketCount <= k && (fast.bracketsWhole ? fast.bracketCount == k : fast.bracketCount == MOST_BRACKETS),
             "the walk over a game text lost or invented a tag bracket");
}

inline std::string RunTextInput(const uint8_t* data, size_t size) {
    Findings f;
    InputReader in(data, size);
    const uint8_t operation = in.Byte();
    const uint16_t start = static_cast<uint16_t>(in.Int16());
    const uint16_t bound = static_cast<uint16_t>(in.Int16());
    const uint8_t mode = in.Byte();
    const std::string patternBytes = in.Bytes(in.Byte());
    const std::string textBytes = in.Rest();

    ExactText pattern(patternBytes, 1);
    switch (operation % 9) {
        case 0: CheckFindText(f, ExactText(textBytes, 1), pattern.begin(), start, bound, mode); break;
        case 1: CheckTagValueAndPaths(f, ExactText(textBytes, 1), pattern.begin(), start, mode); break;
        case 2: CheckReceivedDate(f, ExactText(textBytes, 1), start, bound, mode); break;
        case 3: CheckFormatGameDate(f, ExactText(textBytes, 1), start); break;
        case 4: CheckMessageSteps(f, textBytes, start, mode, pattern.begin()); break;
        case 5: CheckStripRecentTags(f, textBytes, start, bound); break;
        case 6: CheckFindTextLong(f, textBytes, pattern.begin(), start, bound, mode); break;
        case 8: CheckGameReading(f, ExactText(textBytes, 1), start, bound, mode); break;
        default: {
            // No NUL anywhere: the buffer is the bytes alone.
            CheckTextGame(f, textBytes, mode);
            break;
        }
    }
    return f.First();
}

}  // namespace hostile
