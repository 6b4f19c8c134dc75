// The in-box copy's normalisation: one forward pass from message to message,
// copying each message down to the write position, decoded where it needs
// it. While nothing has been decoded or left out, the write position is the
// read position and nothing is copied at all.
#include "engine/mail_normalise.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "engine/mail_headers.h"
#include "engine/mime_decode.h"
#include "engine/processor.h"
#include "engine/text.h"
#include "engine/vector_forms.h"
#include "platform/threads.h"

// The first look runs 16 pairs at a time with SSE2 and 32 with AVX2 where
// the processor has them (in the 32-bit build as vector forms of their own,
// engine/vector_forms.h), and one pair at a time elsewhere.
#if QUENDAL_X86_VECTORS
#define QUENDAL_LOOK_SSE2 1
#define QUENDAL_LOOK_AVX2 1
#endif

namespace {

constexpr int MOST_PART_LEVELS = 8;      // multipart nesting read; deeper mails stay as they are
constexpr size_t VALUE_SIZE = 1024;      // a header value read: longer ones are not interpreted
constexpr unsigned EXPUNGED_FLAG = 0x0008;  // X-Mozilla-Status: deleted, not yet compacted away

// What the pass needs of a header block.
struct MessageHead {
    bool valid = false;               // the block is whole
    const char* fieldsStart = nullptr;  // its first line
    const char* bodyStart = nullptr;    // just after its empty line
    HeaderField subject{};            // the first field of each name; start null when absent
    HeaderField contentType{};
    HeaderField transferEncoding{};
    HeaderField mozillaStatus{};
};

// Notes the fields of a block that the pass reads.
void NoteField(const HeaderField& field, MessageHead& head) {
    HeaderField* slot = nullptr;
    switch (FoldByte(static_cast<unsigned char>(field.start[0]))) {
        case 's':
            if (FieldNameIs(field, "subject")) slot = &head.subject;
            break;
        case 'c':
            if (FieldNameIs(field, "content-type")) {
                slot = &head.contentType;
            } else if (FieldNameIs(field, "content-transfer-encoding")) {
                slot = &head.transferEncoding;
            }
            break;
        case 'x':
            if (FieldNameIs(field, "x-mozilla-status")) slot = &head.mozillaStatus;
            break;
        default:
            break;
    }
    if (slot != nullptr && slot->start == nullptr) *slot = field;
}

bool ValueOf(const HeaderField& field, char (&value)[VALUE_SIZE]) {
    bool cut = false;
    UnfoldedValue(field, value, sizeof value, cut);
    return !cut;
}

TransferEncoding EncodingOf(const HeaderField& field) {
    if (field.start == nullptr) return TransferEncoding::IDENTITY;
    char value[VALUE_SIZE];
    if (!ValueOf(field, value)) return TransferEncoding::UNKNOWN;
    return TransferEncodingOf(value);
}

// Whether the four bytes at p are the hex digits of X-Mozilla-Status flags
// with the expunged flag set.
bool ExpungedFlags(const char* p) {
    unsigned flags = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = FoldByte(static_cast<unsigned char>(p[i]));
        if (c >= '0' && c <= '9') {
            flags = flags * 16 + (c - '0');
        } else if (c >= 'a' && c <= 'f') {
            flags = flags * 16 + (c - 'a' + 10);
        } else {
            return false;
        }
    }
    return (flags & EXPUNGED_FLAG) != 0;
}

bool Expunged(const MessageHead& head) {
    if (head.mozillaStatus.start == nullptr) return false;
    char value[VALUE_SIZE];
    return ValueOf(head.mozillaStatus, value) && std::strlen(value) == 4 && ExpungedFlags(value);
}

// Where the value of a field ends: before its last line break.
const char* ValueEnd(const HeaderField& field) {
    const char* end = field.end - 1;  // its LF
    if (end > field.colon && end[-1] == '\r') --end;
    return end;
}

// A Content-Type field whose value may begin with "multipart" (it does not
// when its first bytes say otherwise).
bool MaybeMultipart(const HeaderField& field) {
    if (field.start == nullptr) return false;
    const char* p = field.colon + 1;
    while (p < field.end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    return p == field.end || *p == '(' || FoldByte(static_cast<unsigned char>(*p)) == 'm';
}

bool HasEncodedWord(const HeaderField& field) {
    const char* end = ValueEnd(field);
    for (const char* p = field.colon + 1; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(end - p)));
        if (p == nullptr) return false;
        if (EncodedWordEnd(p, end) != nullptr) return true;
    }
    return false;
}

// A multipart delimiter line "--boundary" (or the closing "--boundary--").
struct Delimiter {
    const char* lineBreak;  // the line break before it, which belongs to it
    const char* after;      // the start of the line after it
    bool close;             // "--boundary--"
};

struct PartLevel {
    char pattern[BOUNDARY_SIZE + 3];  // "\n--" and the boundary
    size_t length;
    PreparedPattern prepared;         // pattern, prepared for its searches
    bool digest;
};

// The first text/plain part of a multipart body, found and checked.
struct TextPart {
    HeaderField contentType;  // its Content-Type field; start null when it has none
    const char* bodyStart;
    const char* bodyEnd;
    const char* structureEnd; // just after the closing delimiter line of the outermost level
    TransferEncoding encoding;
    Base64Run run;            // its base64 data, when base64
};

enum class BodyPlan { NONE, QUOTED_PRINTABLE, BASE64, PART };

struct Plan {
    BodyPlan body = BodyPlan::NONE;
    Base64Run run{};   // a base64 body's data
    TextPart part{};   // a multipart body's text part
};

// ---- the first look ----

// True when the bytes just before at spell word, letter case ignored.
bool PrecededBy(const char* text, const char* at, const char* word) {
    const size_t length = std::strlen(word);
    return static_cast<size_t>(at - text) >= length && EqualsFolded(at - length, word, length);
}

const char* SkipValueBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    return p;
}

// True when the bytes before slash, with the bare CRs among them left out as
// the pass leaves them out of a header value, spell "multipart", letter
// case ignored.
bool EndsMultipartType(const char* text, const char* slash) {
    static const char TYPE[] = "multipart";
    const char* p = slash;
    for (size_t left = sizeof TYPE - 1; left > 0; --left) {
        do {
            if (p == text) return false;
            --p;
        } while (*p == '\r');
        if (FoldByte(static_cast<unsigned char>(*p)) != TYPE[left - 1]) return false;
    }
    return true;
}

bool StartsWithWord(const char* p, const char* end, const char* word) {
    const size_t length = std::strlen(word);
    return static_cast<size_t>(end - p) >= length && EqualsFolded(p, word, length);
}

// Whether the pair of bytes at at (the last letter of a landmark and the
// byte after it) begins or ends a form that the pass may change: an encoded
// word, a transfer encoding that is not plainly 7bit, 8bit or binary,
// "multipart/", or an X-Mozilla-Status with the expunged flag. Each test
// holds for every case the pass changes, and for a few more. The pass reads
// a header value without its CRs, so "multipart/" may have bare CRs among
// its letters and before its '/': the pair is then "\r/".
bool Confirms(const char* text, const char* at, const char* end) {
    switch (FoldByte(static_cast<unsigned char>(at[0]))) {
        case '=':
            return EncodedWordEnd(at, end) != nullptr;
        case 'g': {
            if (!PrecededBy(text, at, "content-transfer-encodin")) return false;
            const char* value = SkipValueBlanks(at + 2, end);
            return !(StartsWithWord(value, end, "7bit") || StartsWithWord(value, end, "8bit") ||
                     StartsWithWord(value, end, "binary"));
        }
        case 's': {
            if (!PrecededBy(text, at, "x-mozilla-statu")) return false;
            // The flags as the pass reads the value, which drops every CR in
            // it: four digits with a bare CR among them are expunged flags too.
            char flags[4];
            size_t n = 0;
            for (const char* p = SkipValueBlanks(at + 2, end); p < end && n < sizeof flags; ++p) {
                if (*p != '\r') flags[n++] = *p;
            }
            return n == sizeof flags && ExpungedFlags(flags);
        }
        case 't':
        case '\r':
            return at[1] == '/' && EndsMultipartType(text, at + 1);
        default:
            return false;
    }
}

// The pairs the first look stops at: "=?", "g:", "s:", "t/" (letters in
// either case) and "\r/".
inline bool CandidatePair(char first, char second) {
    const unsigned char f = FoldByte(static_cast<unsigned char>(first));
    return (first == '=' && second == '?') || (second == ':' && (f == 'g' || f == 's')) ||
           (second == '/' && (f == 't' || first == '\r'));
}

#if QUENDAL_LOOK_SSE2
// The first look over the pairs of [p, lookEnd), 16 at a time: the first
// pair that Confirms (on the text up to end), or null with p left where
// fewer than 17 bytes remain.
QUENDAL_SSE2_FORM const char* LookSse2(const char* text, const char*& p, const char* lookEnd, const char* end) {
    const __m128i equals = _mm_set1_epi8('='), question = _mm_set1_epi8('?');
    const __m128i colon = _mm_set1_epi8(':'), slash = _mm_set1_epi8('/');
    const __m128i lowerBit = _mm_set1_epi8(0x20);
    const __m128i g = _mm_set1_epi8('g'), s = _mm_set1_epi8('s'), t = _mm_set1_epi8('t');
    const __m128i cr = _mm_set1_epi8('\r');
    while (lookEnd - p >= 17) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i folded = _mm_or_si128(first, lowerBit);
        const __m128i word = _mm_and_si128(_mm_cmpeq_epi8(first, equals), _mm_cmpeq_epi8(second, question));
        const __m128i field = _mm_and_si128(
            _mm_cmpeq_epi8(second, colon), _mm_or_si128(_mm_cmpeq_epi8(folded, g), _mm_cmpeq_epi8(folded, s)));
        const __m128i type = _mm_and_si128(_mm_cmpeq_epi8(second, slash),
                                           _mm_or_si128(_mm_cmpeq_epi8(folded, t), _mm_cmpeq_epi8(first, cr)));
        uint32_t mask =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(word, _mm_or_si128(field, type))));
        while (mask != 0) {
            const char* at = p + __builtin_ctz(mask);
            if (Confirms(text, at, end)) return at;
            mask &= mask - 1;
        }
        p += 16;
    }
    return nullptr;
}
#endif

#if QUENDAL_LOOK_AVX2
// The same pairs as nibble tables, for the 32-lane look: bit k of
// LOW[c & 15] & HIGH[c >> 4] is set when byte c is a first byte (FIRST_*)
// or a second byte (SECOND_*) of bucket k. Each bucket takes pairs whose
// bytes share their nibbles with nothing else, so the tables let through
// exactly the pairs CandidatePair takes: bucket 0 "=?", 1 "g:" and "G:",
// 2 "t/" and "T/", 3 "s:" and "S:", 4 "\r/".
alignas(16) const unsigned char FIRST_LOW[16] = {0, 0, 0, 8, 4, 0, 0, 2, 0, 0, 0, 0, 0, 1 | 16, 0, 0};
alignas(16) const unsigned char FIRST_HIGH[16] = {16, 0, 0, 1, 2, 4 | 8, 2, 4 | 8, 0, 0, 0, 0, 0, 0, 0, 0};
alignas(16) const unsigned char SECOND_LOW[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 | 8, 0, 0, 0, 0, 1 | 4 | 16};
alignas(16) const unsigned char SECOND_HIGH[16] = {0, 0, 4 | 16, 1 | 2 | 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The buckets of the 32 bytes x by their nibbles, through a pair of tables.
QUENDAL_AVX2_CODE __attribute__((always_inline)) inline __m256i NibbleBuckets(__m256i x, __m256i low, __m256i high,
                                                                              __m256i nibble) {
    return _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(x, nibble)),
                            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
}

QUENDAL_AVX2_CODE __attribute__((always_inline)) inline __m256i BroadcastTable(const unsigned char* table) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// The pairs of the 32 starts at a byte, through the nibble tables: a byte
// other than 0 in each lane whose pair is a candidate. Reads 33 bytes.
struct LookFilter {
    __m256i firstLow, firstHigh, secondLow, secondHigh, nibble;
    QUENDAL_AVX2_CODE __attribute__((always_inline)) inline LookFilter()
        : firstLow(BroadcastTable(FIRST_LOW)), firstHigh(BroadcastTable(FIRST_HIGH)),
          secondLow(BroadcastTable(SECOND_LOW)), secondHigh(BroadcastTable(SECOND_HIGH)),
          nibble(_mm256_set1_epi8(0x0F)) {}
    QUENDAL_AVX2_CODE __attribute__((always_inline)) inline __m256i PairsAt(const char* at) const {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        return _mm256_and_si256(NibbleBuckets(first, firstLow, firstHigh, nibble),
                                NibbleBuckets(second, secondLow, secondHigh, nibble));
    }
};

// The first of the candidate pairs of a block at at (pairs as PairsAt gives
// them) that Confirms, or null.
QUENDAL_AVX2_CODE __attribute__((always_inline)) inline const char* ConfirmedIn(__m256i pairs, const char* at,
                                                                             const char* text, const char* end) {
    uint32_t mask = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pairs, _mm256_setzero_si256())));
    for (; mask != 0; mask &= mask - 1) {
        const char* pair = at + __builtin_ctz(mask);
        if (Confirms(text, pair, end)) return pair;
    }
    return nullptr;
}

// The same, 32 pairs at a time, on processors with AVX2: two blocks of 32
// are tested together, and looked at one by one only where either holds a
// candidate (nearly all of an in-box holds none).
QUENDAL_AVX2_FORM const char* LookAvx2(const char* text, const char*& p, const char* lookEnd, const char* end) {
    const LookFilter filter;
    while (lookEnd - p >= 65) {
        const __m256i low = filter.PairsAt(p), high = filter.PairsAt(p + 32);
        const __m256i any = _mm256_or_si256(low, high);
        if (!_mm256_testz_si256(any, any)) {
            if (const char* at = ConfirmedIn(low, p, text, end)) return at;
            if (const char* at = ConfirmedIn(high, p + 32, text, end)) return at;
        }
        p += 64;
    }
    while (lookEnd - p >= 33) {
        if (const char* at = ConfirmedIn(filter.PairsAt(p), p, text, end)) return at;
        p += 32;
    }
    return nullptr;
}
#endif

// The first pair of [from, lookEnd) (both its bytes there) that begins or
// ends one of the forms the pass may change (see Confirms, which reads the
// text up to end), or null.
const char* FirstFormIn(const char* text, const char* from, const char* lookEnd, const char* end) {
    const char* p = from;
#if QUENDAL_LOOK_AVX2
    if (ProcessorHasAvx2()) {
        if (const char* found = LookAvx2(text, p, lookEnd, end)) return found;
    }
#endif
#if QUENDAL_LOOK_SSE2
    if (ProcessorHasSse2()) {
        if (const char* found = LookSse2(text, p, lookEnd, end)) return found;
    }
#endif
    for (; lookEnd - p >= 2; ++p) {
        if (CandidatePair(p[0], p[1]) && Confirms(text, p, end)) return p;
    }
    return nullptr;
}

// The look of FirstMailForm on threads: the pairs are cut into parts by
// where they begin, each part looked at whole by one thread (its last pair
// has its second byte in the next part), taken in text order; a part after
// one with a form is not looked at, and the first part with one gives it.
struct ParallelLook {
    const char* text;
    const char* from;
    const char* end;
    size_t part;
    size_t parts;
    std::atomic<size_t> next{0};
    std::atomic<size_t> firstFound;
    std::vector<const char*> found;

    static void Run(void* context) {
        ParallelLook& look = *static_cast<ParallelLook*>(context);
        for (size_t i = look.next++; i < look.parts && i < look.firstFound.load(); i = look.next++) {
            const char* begin = look.from + i * look.part;
            const bool last = look.end - begin <= static_cast<ptrdiff_t>(look.part);
            look.found[i] = FirstFormIn(look.text, begin, last ? look.end : begin + look.part + 1, look.end);
            if (look.found[i] == nullptr) continue;
            size_t first = look.firstFound.load();
            while (i < first && !look.firstFound.compare_exchange_weak(first, i)) {
            }
        }
    }
};

// The look from from on, on the threads the process has where the rest of
// the text is long.
const char* FirstForm(const char* text, const char* from, const char* end) {
    return FirstMailForm(text, from, end, ProcessorThreads(), LOOK_PART);
}

// The envelope lines that may begin a message, whatever the in-box kind (so
// that a wrong kind does not run the messages of the copy together): "From "
// at a line start (Eudora, Netscape and mbox stores) and " From " at a line
// start (Microsoft). Letter case is ignored, as in the scan.
struct Separator {
    PreparedPattern pattern;  // what is searched for
    size_t toEnd;             // from the match to the end of the message before (the separator's start)
    size_t toMessage;         // from the match to the first byte of the message after
};

const Separator SEPARATORS[] = {{PreparedPattern("\r\nFrom "), 0, 2}, {PreparedPattern("\n From "), 1, 2}};
constexpr int SEPARATOR_COUNT = 2;  // "From " lines first, then " From " lines

// Where a message ends and the next one begins.
struct Boundary {
    const char* messageEnd;
    const char* next;
};

class Pass {
public:
    // skipping: messages before the next form found by the first look are
    // kept without being read (see SkipAhead); without it every message is.
    Pass(char* text, uint32_t size, bool skipping)
        : text_(text), end_(text + size), write_(text), skipping_(skipping), faultyFrom_(text),
          faultyLine_(text) {}

    uint32_t Run() {
        const char* message = text_;
        MessageHead head;
        const bool envelope = StartsWithNoCase(message, "from ") || StartsWithNoCase(message, " from ");
        ReadHead(envelope ? NextLine(message, end_) : message, head);
        for (;;) {
            if (skipping_ && !SkipAhead(message, head)) break;
            Boundary boundary{end_, end_};
            MessageHead nextHead;
            const bool more = NextMessage(head.valid ? head.bodyStart - 2 : message, boundary, nextHead);
            Message(message, head, boundary);
            if (!more) break;
            message = boundary.next;
            head = nextHead;
        }
        return static_cast<uint32_t>(write_ - text_);
    }

private:
    // ---- reading ----

    // Where the pass may go on without reading the messages before: the
    // first form at or after message lies at form_; every message wholly
    // before it is kept as it stands. A "From " separator line with a whole
    // header block after it is always where the full walk begins a message
    // too (such a line cannot stand inside a header block), so the walk goes
    // on at the last of them at or before the form; it is looked for once
    // for each form, so no byte is searched twice. Without a form ahead the
    // rest of the text is kept (false).
    bool SkipAhead(const char*& message, MessageHead& head) {
        if (form_ == nullptr || form_ < message) {
            if (formSearched_ && form_ == nullptr) return KeepRest(message);
            form_ = FirstForm(text_, message, end_);
            formSearched_ = true;
            resyncSought_ = false;
            if (form_ == nullptr) return KeepRest(message);
        }
        if (resyncSought_) return true;
        resyncSought_ = true;
        for (const char* p = form_; p > message;) {
            const char* match = FindText(p, SEPARATORS[0].pattern, SEARCH_BACKWARD, message);
            if (match == nullptr) break;
            const char* start = match + SEPARATORS[0].toMessage;
            MessageHead found;
            if (start <= form_ && ReadHead(NextLine(start, end_), found)) {
                Keep(message, start);
                message = start;
                head = found;
                break;
            }
            p = match - 1;
        }
        return true;
    }

    bool KeepRest(const char* message) {
        Keep(message, end_);
        return false;
    }

    // Reads the header block that begins at line. A block that begins inside
    // one found faulty before, at or above its faulty line, ends there too.
    bool ReadHead(const char* line, MessageHead& head) {
        head = MessageHead{};
        head.fieldsStart = line;
        if (line > faultyFrom_ && line <= faultyLine_) return false;
        const char* stop = nullptr;
        const char* body =
            WalkHeaderBlock(line, end_, [&head](const HeaderField& f) { NoteField(f, head); }, &stop);
        if (body == nullptr) {
            faultyFrom_ = line;
            faultyLine_ = stop;
            return false;
        }
        head.valid = true;
        head.bodyStart = body;
        return true;
    }

    // The first match of separator i that begins in [from, bound) (bound
    // null: up to the end), or null. Each separator's last search is
    // remembered, so that no byte is searched twice however many separators
    // fail to lead to a message.
    const char* NextMatch(int i, const char* from, const char* bound) {
        SearchMemo& memo = memo_[i];
        if (memo.from != nullptr && from >= memo.from) {
            if (memo.match != nullptr && from <= memo.match) {
                return bound == nullptr || memo.match < bound ? memo.match : nullptr;
            }
            if (memo.match == nullptr && (memo.to == nullptr || (bound != nullptr && bound <= memo.to))) {
                return nullptr;
            }
        }
        const char* after = FindText(from, SEPARATORS[i].pattern, SEARCH_FORWARD, bound);
        memo.from = from;
        memo.to = bound;
        memo.match = after != nullptr ? after - SEPARATORS[i].pattern.length : nullptr;
        return memo.match;
    }

    // The next separator at or after from that a header block follows, and
    // the head of the message after it.
    bool NextMessage(const char* from, Boundary& boundary, MessageHead& head) {
        const char* p = from;
        for (;;) {
            // The " From " form only up to the first "From " line: in most
            // in-boxes it occurs nowhere, and is not searched for to the end
            // after every message.
            const char* match = NextMatch(0, p, nullptr);
            int which = 0;
            if (const char* blank = NextMatch(1, p, match)) {
                match = blank;
                which = 1;
            }
            if (match == nullptr) return false;
            const Boundary found{match + SEPARATORS[which].toEnd, match + SEPARATORS[which].toMessage};
            if (ReadHead(NextLine(found.next, end_), head)) {
                boundary = found;
                return true;
            }
            p = match + 1;
        }
    }

    // The next delimiter of level whose line begins after an LF at or after
    // from, within [from, end).
    bool NextDelimiter(const PartLevel& level, const char* from, const char* end, Delimiter& d) const {
        const char* p = from;
        while (p < end) {
            const char* after = FindText(p, level.prepared, SEARCH_FORWARD, end);
            if (after == nullptr || after > end) return false;
            const char* match = after - level.length;
            p = match + 1;
            // FindText ignores letter case; a boundary does not.
            if (std::memcmp(match, level.pattern, level.length) != 0) continue;
            d.lineBreak = match > text_ && match[-1] == '\r' ? match - 1 : match;
            if (end - after >= 2 && after[0] == '-' && after[1] == '-') {
                d.close = true;
                d.after = NextLine(after, end);
                return true;
            }
            const char* q = after;
            while (q < end && (*q == ' ' || *q == '\t')) ++q;
            if (q == end || *q == '\n' || (*q == '\r' && q + 1 < end && q[1] == '\n')) {
                d.close = false;
                d.after = NextLine(q, end);
                return true;
            }
        }
        return false;
    }

    static bool Push(PartLevel* levels, int& depth, const MediaType& media) {
        if (depth == MOST_PART_LEVELS || media.boundary[0] == '\0') return false;
        PartLevel& level = levels[depth++];
        CopyText(level.pattern, sizeof level.pattern, "\n--");
        CopyText(level.pattern + 3, sizeof level.pattern - 3, media.boundary);
        level.length = std::strlen(level.pattern);
        level.prepared = PreparedPattern(level.pattern);
        level.digest = media.digest;
        return true;
    }

    // The first text/plain part of the multipart body [bodyStart, end),
    // parts nested in parts included. False when there is none, when the
    // structure up to it or the part itself is not whole, or when the
    // outermost level does not close.
    bool FindTextPart(const char* bodyStart, const char* end, const MediaType& media, TextPart& part) const {
        PartLevel levels[MOST_PART_LEVELS];
        int depth = 0;
        if (!Push(levels, depth, media)) return false;
        const char* from = bodyStart - 1;  // the LF before the body's first line
        for (;;) {
            Delimiter d;
            if (!NextDelimiter(levels[depth - 1], from, end, d)) return false;
            if (d.close) {
                if (--depth == 0) return false;
                from = d.after - 1;
                continue;
            }
            // The part's own header block, which may be empty.
            const char* fields = d.after;
            const char* body = nullptr;
            MessageHead head;
            if (end - fields >= 2 && fields[0] == '\r' && fields[1] == '\n') {
                body = fields + 2;
            } else {
                body = WalkHeaderBlock(fields, end, [&head](const HeaderField& f) { NoteField(f, head); });
                if (body == nullptr) return false;
            }
            MediaType type{};
            type.known = true;
            type.textPlain = !levels[depth - 1].digest;  // the default type of a part
            if (head.contentType.start != nullptr) {
                char value[VALUE_SIZE];
                type = ValueOf(head.contentType, value) ? ParseContentType(value) : MediaType{};
            }
            if (type.multipart) {
                if (!Push(levels, depth, type)) return false;
            } else if (type.textPlain) {
                Delimiter partEnd;
                if (!NextDelimiter(levels[depth - 1], body - 1, end, partEnd)) return false;
                part.contentType = head.contentType;
                part.bodyStart = body;
                part.bodyEnd = partEnd.lineBreak > body ? partEnd.lineBreak : body;
                part.encoding = EncodingOf(head.transferEncoding);
                if (part.encoding == TransferEncoding::UNKNOWN) return false;
                if (part.encoding == TransferEncoding::BASE64) {
                    part.run = FindBase64Run(part.bodyStart, part.bodyEnd);
                    if (!part.run.ok) return false;
                }
                // The whole structure must close: what follows its last
                // delimiter (an epilogue, or mail the separators did not
                // tell apart) is kept as it stands.
                Delimiter last;
                if (!NextDelimiter(levels[0], partEnd.lineBreak, end, last)) return false;
                while (!last.close) {
                    if (!NextDelimiter(levels[0], last.after - 1, end, last)) return false;
                }
                part.structureEnd = last.after;
                return true;
            }
            from = body - 1;
        }
    }

    Plan PlanBody(const MessageHead& head, const char* messageEnd) const {
        Plan plan;
        if (messageEnd <= head.bodyStart) return plan;
        // Most mails: no transfer encoding, and a type that is not multipart.
        if (head.transferEncoding.start == nullptr && !MaybeMultipart(head.contentType)) return plan;
        MediaType media{};
        const bool typed = head.contentType.start != nullptr;
        if (typed) {
            char value[VALUE_SIZE];
            if (!ValueOf(head.contentType, value)) return plan;
            media = ParseContentType(value);
            if (!media.known) return plan;
        }
        if (media.multipart) {
            if (FindTextPart(head.bodyStart, messageEnd, media, plan.part)) plan.body = BodyPlan::PART;
            return plan;
        }
        if (typed && !media.textPlain) return plan;
        const TransferEncoding encoding = EncodingOf(head.transferEncoding);
        if (encoding == TransferEncoding::QUOTED_PRINTABLE) {
            plan.body = BodyPlan::QUOTED_PRINTABLE;
        } else if (encoding == TransferEncoding::BASE64) {
            plan.run = FindBase64Run(head.bodyStart, messageEnd);
            if (plan.run.ok) plan.body = BodyPlan::BASE64;
        }
        return plan;
    }

    // ---- writing ----

    void Keep(const char* from, const char* to) {
        const size_t count = static_cast<size_t>(to - from);
        if (write_ != from) std::memmove(write_, from, count);
        write_ += count;
    }

    // The Subject with its encoded words decoded, on one line: the line ends
    // of its folding go, and so do the blanks between two encoded words.
    void WriteSubject(const HeaderField& field) {
        Keep(field.start, field.colon + 1);
        const char* end = ValueEnd(field);
        const char* p = field.colon + 1;
        bool afterWord = false;
        while (p < end) {
            if (*p == '\r' || *p == '\n') {
                ++p;
                continue;
            }
            if (*p == ' ' || *p == '\t') {
                const char* q = p;
                while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) ++q;
                if (!(afterWord && q < end && EncodedWordEnd(q, end) != nullptr)) {
                    for (; p < q; ++p) {
                        if (*p != '\r' && *p != '\n') *write_++ = *p;
                    }
                }
                p = q;
                continue;
            }
            const char* wordEnd = *p == '=' ? EncodedWordEnd(p, end) : nullptr;
            if (wordEnd != nullptr) {
                write_ = DecodeEncodedWord(p, wordEnd, write_);
                p = wordEnd;
                afterWord = true;
                continue;
            }
            *write_++ = *p++;
            afterWord = false;
        }
        Keep(end, field.end);
    }

    // Widens the bare LFs that decoding wrote in [start, write_) to CR LF,
    // when the text then still ends at or before limit, the first byte not
    // yet read.
    void WidenBareLineFeeds(char* start, const char* limit) {
        size_t bare = 0;
        for (const char* p = start; p < write_; ++p) {
            if (*p == '\n' && (p == start || p[-1] != '\r')) ++bare;
        }
        if (bare == 0 || bare > static_cast<size_t>(limit - write_)) return;
        const char* from = write_;
        char* to = write_ + bare;
        write_ = to;
        while (from > start) {
            const char c = *--from;
            *--to = c;
            if (c == '\n' && (from == start || from[-1] != '\r')) *--to = '\r';
        }
    }

    void WritePart(const TextPart& part, const char* messageEnd) {
        char* const start = write_;
        switch (part.encoding) {
            case TransferEncoding::QUOTED_PRINTABLE:
                write_ = DecodeQuotedPrintable(part.bodyStart, part.bodyEnd, write_);
                break;
            case TransferEncoding::BASE64:
                write_ = DecodeBase64Run(part.bodyStart, part.run, write_);
                Keep(part.run.end, part.bodyEnd);
                break;
            default:
                Keep(part.bodyStart, part.bodyEnd);
                break;
        }
        // The line break before the delimiter ended the part's last line.
        if (write_ == start || write_[-1] != '\n') {
            *write_++ = '\r';
            *write_++ = '\n';
        }
        WidenBareLineFeeds(start, part.structureEnd);
        Keep(part.structureEnd, messageEnd);
    }

    // Copies the message [message, boundary.messageEnd) and the separator
    // bytes after it (up to boundary.next) to the write position, normalised.
    void Message(const char* message, const MessageHead& head, const Boundary& boundary) {
        const char* const messageEnd = boundary.messageEnd;
        const char* const next = boundary.next;
        if (!head.valid) {
            Keep(message, next);
            return;
        }
        if (Expunged(head)) return;
        const Plan plan = PlanBody(head, messageEnd);
        const bool subject = head.subject.start != nullptr && HasEncodedWord(head.subject);
        if (plan.body == BodyPlan::NONE && !subject) {
            Keep(message, next);
            return;
        }

        Keep(message, head.fieldsStart);  // the envelope line
        const bool partType = plan.body == BodyPlan::PART;
        WalkHeaderBlock(head.fieldsStart, head.bodyStart, [&](const HeaderField& f) {
            if (subject && f.start == head.subject.start) {
                WriteSubject(f);
            } else if (!(partType && f.start == head.contentType.start)) {
                Keep(f.start, f.end);
            }
        });
        if (partType && plan.part.contentType.start != nullptr) {
            Keep(plan.part.contentType.start, plan.part.contentType.end);
        }
        // The empty line, unless the separator's own line break is it. It is
        // written, not copied: a part's Content-Type longer than the
        // message's may already lie over its bytes.
        if (messageEnd >= head.bodyStart) {
            *write_++ = '\r';
            *write_++ = '\n';
        }

        char* const body = write_;
        switch (plan.body) {
            case BodyPlan::QUOTED_PRINTABLE:
                write_ = DecodeQuotedPrintable(head.bodyStart, messageEnd, write_);
                WidenBareLineFeeds(body, messageEnd);
                break;
            case BodyPlan::BASE64:
                write_ = DecodeBase64Run(head.bodyStart, plan.run, write_);
                WidenBareLineFeeds(body, plan.run.end);
                Keep(plan.run.end, messageEnd);
                break;
            case BodyPlan::PART:
                WritePart(plan.part, messageEnd);
                break;
            case BodyPlan::NONE:
                if (messageEnd > head.bodyStart) Keep(head.bodyStart, messageEnd);
                break;
        }
        Keep(messageEnd, next);
    }

    struct SearchMemo {
        const char* from = nullptr;   // where the last search began; null: none yet
        const char* to = nullptr;     // its bound; null: the end of the text
        const char* match = nullptr;  // the match it found, or null: none before its bound
    };

    char* const text_;
    const char* const end_;
    char* write_;                      // where the next kept byte goes; never after the read position
    const bool skipping_;              // messages before the next form are kept unread
    const char* form_ = nullptr;       // the next form the first look found
    bool formSearched_ = false;        // the first look has run (form_ null: none ahead)
    bool resyncSought_ = false;        // the message start before form_ has been looked for
    SearchMemo memo_[SEPARATOR_COUNT];
    // The last header block found faulty: from its first line to the line
    // that broke it.
    const char* faultyFrom_;
    const char* faultyLine_;
};

}  // namespace

bool MayHoldMailForms(const char* text, uint32_t size) { return FirstForm(text, text, text + size) != nullptr; }

const char* FirstMailForm(const char* text, const char* from, const char* end, unsigned threads, size_t part) {
    if (part == 0 || threads < 2 || static_cast<size_t>(end - from) < 2 * part) {
        return FirstFormIn(text, from, end, end);
    }
    // The first part on this thread alone: forms mostly lie near (one mail
    // in a few dozen has one), and only a long stretch without is worth the
    // threads.
    if (const char* found = FirstFormIn(text, from, from + part + 1, end)) return found;
    from += part;
    ParallelLook look;
    look.text = text;
    look.from = from;
    look.end = end;
    look.part = part;
    look.parts = (static_cast<size_t>(end - from) + part - 1) / part;
    look.firstFound = look.parts;
    look.found.assign(look.parts, nullptr);
    RunOnThreads(threads < look.parts ? threads : static_cast<unsigned>(look.parts), ParallelLook::Run, &look);
    const size_t first = look.firstFound.load();
    return first < look.parts ? look.found[first] : nullptr;
}

uint32_t NormaliseEveryMessage(char* text, uint32_t size) {
    text[size] = '\0';
    Pass pass(text, size, false);
    return pass.Run();
}

uint32_t NormaliseMailCopy(char* text, uint32_t size) {
    text[size] = '\0';
    Pass pass(text, size, true);
    return pass.Run();
}
