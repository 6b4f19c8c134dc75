// The fast FindText. It gives the same answer as FindTextPlain for every
// text, pattern, start, bound and direction, and reads no byte outside the
// text: forward, nothing after the text's NUL (the first NUL at or after the
// start position); backward, nothing before the bound and nothing after the
// first NUL at or after the start position.
//
// How it goes fast: the pattern is folded once, by PreparePattern (a caller
// that searches one pattern many times keeps it prepared and passes it in;
// a pattern text is prepared at every call). Two of its bytes, the ones
// least likely to occur in mail and game text, serve as a filter: 16 or 32
// start positions at a time are tested for those two bytes (letters in either
// case), and only the positions that pass are compared in full. Forward
// searches walk the text in chunks whose end is first made safe with FindByte
// for the NUL, so no filter load ever reaches past the text's end.
#include <cstring>

#include "engine/text.h"

namespace {

// How common a folded byte is in mail headers, PGN tags and movetext; the
// filter takes the two pattern bytes with the lowest values. Only the order
// matters, and a poor guess costs speed, never correctness.
constexpr int CommonnessOf(unsigned char c) {
    switch (c) {
        case ' ': return 100;
        case 'e': return 60;
        case 'a': case 'b': case 'c': case 'd': case 'f': case 'g': case 'h': return 55;
        case '\r': case '\n': return 50;
        case 't': case 'o': case 'n': case '1': case '2': case '3': case '4': case '5':
        case '6': case '7': case '8': return 45;
        case 'i': case 'r': case '.': return 40;
        case 's': case 'x': case '0': case '9': return 35;
        case 'l': return 30;
        case 'k': return 25;
        case 'u': case 'm': case 'q': case '+': return 20;
        case 'p': case 'w': case '-': return 15;
        case 'y': case '"': return 12;
        case ':': case ',': return 10;
        case 'v': case '[': case ']': return 8;
        case '/': case '(': case ')': case '=': return 5;
        case 'j': case 'z': case '@': case '{': case '}': return 3;
        default: return c >= 0x80 ? 1 : 4;
    }
}

struct CommonnessTable {
    unsigned char value[256];
    constexpr CommonnessTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = static_cast<unsigned char>(CommonnessOf(static_cast<unsigned char>(i)));
    }
};

constexpr CommonnessTable COMMONNESS = CommonnessTable();

inline int Commonness(unsigned char c) { return COMMONNESS.value[c]; }

}  // namespace

void PreparePattern(PreparedPattern& pat, const char* pattern) {
    pat.text = pattern;
    pat.head = FoldedWord16();
    pat.length = pat.foldedLength = pat.offsetA = pat.offsetB = 0;
    pat.valueA = pat.valueB = pat.orA = pat.orB = 0;
    if (pattern == nullptr) return;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(pattern);
    // One pass: the length, the folded bytes, and the rarest byte and the
    // rarest at another offset (among the first folded bytes, which is
    // plenty for the filter).
    size_t best = 0, second = 0;
    int bestScore = 1000, secondScore = 1000;
    size_t n = 0;
    for (; text[n] != 0; ++n) {
        if (n >= PREPARED_FOLD_SIZE) continue;
        const unsigned char c = FOLD_TABLE[text[n]];
        pat.folded[n] = c;
        const int score = Commonness(c);
        if (score < bestScore) {
            second = best;
            secondScore = bestScore;
            best = n;
            bestScore = score;
        } else if (score <= secondScore) {
            // Among bytes as rare, the later: two filter bytes far apart
            // pass together less often (a "\r\n\r\n" filtered on its
            // first CR and its last LF, not on every line end).
            second = n;
            secondScore = score;
        }
    }
    pat.length = n;
    pat.foldedLength = n < PREPARED_FOLD_SIZE ? n : PREPARED_FOLD_SIZE;
    pat.head = FoldedWord16(pattern, n);
    if (n == 0) return;  // an empty pattern has no filter bytes
    if (n == 1) second = best;  // one byte: both filter tests look at it
    pat.offsetA = best < second ? best : second;
    pat.offsetB = best < second ? second : best;
    pat.valueA = pat.folded[pat.offsetA];
    pat.valueB = pat.folded[pat.offsetB];
    pat.orA = (pat.valueA >= 'a' && pat.valueA <= 'z') ? 0x20 : 0;
    pat.orB = (pat.valueB >= 'a' && pat.valueB <= 'z') ? 0x20 : 0;
}

#if defined(QUENDAL_PLAIN_SEARCH)

// The reference build: the plain byte-by-byte search itself.
const char* FindText(const char* start, const char* pattern, int32_t direction,
                     const char* bound) {
    return FindTextPlain(start, pattern, direction, bound);
}

const char* FindText(const char* start, const PreparedPattern& pattern, int32_t direction,
                     const char* bound) {
    return FindTextPlain(start, pattern.text, direction, bound);
}

const char* FindTextWithin(const char* start, const PreparedPattern& pattern, const char* bound) {
    return FindTextPlain(start, pattern.text, SEARCH_FORWARD, bound);
}

const char* FindTextBackwardWithin(const char* start, const PreparedPattern& pattern, const char* bound,
                                   const char*) {
    return FindTextPlain(start, pattern.text, SEARCH_BACKWARD, bound);
}

void ForEachMatchWithin(const char* start, const PreparedPattern& pattern, const char* bound, MatchFound found,
                        void* context) {
    if (pattern.length == 0) return;
    for (const char* from = start; from != nullptr && from < bound;) {
        const char* after = FindTextWithin(from, pattern, bound);
        if (after == nullptr) return;
        const char* match = after - pattern.length;
        if (!found(context, match)) return;
        from = match + 1;
    }
}

#else

#include <cstdint>

#include "engine/processor.h"
#include "engine/vector_forms.h"

// The filter runs on 16 lanes with SSE2 and on 32 lanes with AVX2 where the
// processor running the program has them, and one position at a time
// elsewhere.
#include "engine/vector_choice.h"

namespace {

constexpr size_t FIRST_CHUNK = 64;        // forward chunk sizes: they grow from this
constexpr size_t LAST_CHUNK = 64 * 1024;  // ... up to this

using Pattern = PreparedPattern;

// The full comparison at t, byte by byte from the first, stopping at the
// first difference: it reads exactly what the plain search reads there. A
// NUL in the text folds to 0, which no pattern byte folds to.
inline bool MatchesAt(const unsigned char* t, const Pattern& pat) {
    size_t i = 0;
    for (; i < pat.foldedLength; ++i) {
        if (FOLD_TABLE[t[i]] != pat.folded[i]) return false;
    }
    const unsigned char* text = reinterpret_cast<const unsigned char*>(pat.text);
    for (; i < pat.length; ++i) {
        if (FOLD_TABLE[t[i]] != FOLD_TABLE[text[i]]) return false;
    }
    return true;
}

// The same answer where the 16 bytes from t are known to be readable (they
// lie before readableEnd): the pattern's first 16 bytes are compared eight
// at a time, and only the bytes after them one by one.
inline bool MatchesWithin(const unsigned char* t, const unsigned char* readableEnd, const Pattern& pat) {
    if (readableEnd - t < 16) return MatchesAt(t, pat);
    if (!pat.head.At(reinterpret_cast<const char*>(t))) return false;
    for (size_t i = 16; i < pat.foldedLength; ++i) {
        if (FOLD_TABLE[t[i]] != pat.folded[i]) return false;
    }
    const unsigned char* text = reinterpret_cast<const unsigned char*>(pat.text);
    for (size_t i = pat.foldedLength > 16 ? pat.foldedLength : 16; i < pat.length; ++i) {
        if (FOLD_TABLE[t[i]] != FOLD_TABLE[text[i]]) return false;
    }
    return true;
}

// The filter test of one start position, for the loops without vectors.
inline bool PassesFilter(const unsigned char* t, const Pattern& pat) {
    return static_cast<unsigned char>(t[pat.offsetA] | pat.orA) == pat.valueA &&
           static_cast<unsigned char>(t[pat.offsetB] | pat.orB) == pat.valueB;
}

#if QUENDAL_FORMS_SSE2
// The vector filters. Block gives a mask whose bit i is set when the start
// position block + i passes the filter; it reads block + offsetA up to
// block + offsetB + WIDTH - 1.
struct Sse2Lanes {
    static constexpr size_t WIDTH = 16;
    static constexpr uint32_t ALL = 0xFFFFu;
    struct Filter {
        __m128i valueA, valueB, orA, orB;
        QUENDAL_SSE2_CODE explicit Filter(const Pattern& pat)
            : valueA(_mm_set1_epi8(static_cast<char>(pat.valueA))),
              valueB(_mm_set1_epi8(static_cast<char>(pat.valueB))),
              orA(_mm_set1_epi8(static_cast<char>(pat.orA))),
              orB(_mm_set1_epi8(static_cast<char>(pat.orB))) {}
    };
    QUENDAL_SSE2_CODE static uint32_t Block(const unsigned char* block, const Pattern& pat,
                                            const Filter& f) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + pat.offsetA));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + pat.offsetB));
        __m128i hitA = _mm_cmpeq_epi8(_mm_or_si128(a, f.orA), f.valueA);
        __m128i hitB = _mm_cmpeq_epi8(_mm_or_si128(b, f.orB), f.valueB);
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(hitA, hitB)));
    }
};
#endif

#if QUENDAL_FORMS_AVX2
struct Avx2Lanes {
    static constexpr size_t WIDTH = 32;
    static constexpr uint32_t ALL = 0xFFFFFFFFu;
    struct Filter {
        __m256i valueA, valueB, orA, orB;
        QUENDAL_AVX2_CODE explicit Filter(const Pattern& pat)
            : valueA(_mm256_set1_epi8(static_cast<char>(pat.valueA))),
              valueB(_mm256_set1_epi8(static_cast<char>(pat.valueB))),
              orA(_mm256_set1_epi8(static_cast<char>(pat.orA))),
              orB(_mm256_set1_epi8(static_cast<char>(pat.orB))) {}
    };
    QUENDAL_AVX2_CODE static uint32_t Block(const unsigned char* block, const Pattern& pat,
                                            const Filter& f) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + pat.offsetA));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + pat.offsetB));
        __m256i hitA = _mm256_cmpeq_epi8(_mm256_or_si256(a, f.orA), f.valueA);
        __m256i hitB = _mm256_cmpeq_epi8(_mm256_or_si256(b, f.orB), f.valueB);
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(hitA, hitB)));
    }
};
#endif

// Every start in [0, count - offsetB) of text that passes the filter and
// matches in full, given to visit in text order until visit gives false;
// false when it did. All filter bytes of those starts lie inside
// [text, text + count), which the caller knows to be readable; the full
// comparisons read as the plain search does.
template <class Lanes, class Visit>
bool EachFilteredOn(const unsigned char* text, size_t count, const Pattern& pat, Visit visit) {
    constexpr size_t WIDTH = Lanes::WIDTH;
    if (count <= pat.offsetB) return true;
    const size_t starts = count - pat.offsetB;
    const typename Lanes::Filter f(pat);
    const unsigned char* const readableEnd = text + count;
    auto give = [&](const unsigned char* at) { return !MatchesWithin(at, readableEnd, pat) || visit(at); };
    size_t i = 0;
    // Two blocks a step, their masks tested as one: most blocks hold no
    // start that passes.
    for (; i + 2 * WIDTH <= starts; i += 2 * WIDTH) {
        const uint64_t low = Lanes::Block(text + i, pat, f);
        uint64_t mask = low | uint64_t{Lanes::Block(text + i + WIDTH, pat, f)} << WIDTH;
        for (; mask != 0; mask &= mask - 1) {
            if (!give(text + i + static_cast<unsigned>(__builtin_ctzll(mask)))) return false;
        }
    }
    for (; i + WIDTH <= starts; i += WIDTH) {
        for (uint32_t mask = Lanes::Block(text + i, pat, f); mask != 0; mask &= mask - 1) {
            if (!give(text + i + static_cast<unsigned>(__builtin_ctz(mask)))) return false;
        }
    }
    if (i == starts) return true;
    if (starts < WIDTH) {
        for (; i < starts; ++i) {
            if (PassesFilter(text + i, pat) && !give(text + i)) return false;
        }
        return true;
    }
    // The last starts, in one block that ends with them; the starts it
    // shares with the blocks before are masked off.
    const size_t last = starts - WIDTH;
    uint32_t mask = Lanes::Block(text + last, pat, f) & ((Lanes::ALL << (i - last)) & Lanes::ALL);
    for (; mask != 0; mask &= mask - 1) {
        if (!give(text + last + static_cast<unsigned>(__builtin_ctz(mask)))) return false;
    }
    return true;
}

// The caller's MatchFound as a visitor of EachFilteredOn.
struct CallFound {
    MatchFound found;
    void* context;
    bool operator()(const unsigned char* at) const { return found(context, reinterpret_cast<const char*>(at)); }
};

// The leftmost of those starts, or null: the walk ended at its first match.
template <class Lanes>
const unsigned char* FilteredForwardOn(const unsigned char* text, size_t count, const Pattern& pat) {
    const unsigned char* match = nullptr;
    EachFilteredOn<Lanes>(text, count, pat, [&](const unsigned char* at) {
        match = at;
        return false;
    });
    return match;
}

// The same, backward: the rightmost start in [0, starts) that matches, all
// filter bytes of those starts being readable.
template <class Lanes>
const unsigned char* FilteredBackwardOn(const unsigned char* text, size_t starts, const Pattern& pat) {
    constexpr size_t WIDTH = Lanes::WIDTH;
    const typename Lanes::Filter f(pat);
    const unsigned char* const readableEnd = text + starts + pat.offsetB;
    size_t o = starts;  // one past the next start to try
    for (; o >= WIDTH; o -= WIDTH) {
        uint32_t mask = Lanes::Block(text + o - WIDTH, pat, f);
        while (mask != 0) {
            const unsigned bit = 31u - static_cast<unsigned>(__builtin_clz(mask));
            if (MatchesWithin(text + o - WIDTH + bit, readableEnd, pat)) return text + o - WIDTH + bit;
            mask &= ~(1u << bit);
        }
    }
    if (o == 0) return nullptr;
    if (starts < WIDTH) {
        while (o > 0) {
            --o;
            if (PassesFilter(text + o, pat) && MatchesAt(text + o, pat)) return text + o;
        }
        return nullptr;
    }
    // The lowest starts, in the first block, the others masked off.
    uint32_t mask = Lanes::Block(text, pat, f) & ((1u << o) - 1u);
    while (mask != 0) {
        const unsigned bit = 31u - static_cast<unsigned>(__builtin_clz(mask));
        if (MatchesAt(text + bit, pat)) return text + bit;
        mask &= ~(1u << bit);
    }
    return nullptr;
}

// One position at a time, for processors without vectors.
struct ScalarLanes {
    static constexpr size_t WIDTH = 1;
    static constexpr uint32_t ALL = 1u;
    struct Filter {
        explicit Filter(const Pattern&) {}
    };
    static uint32_t Block(const unsigned char* at, const Pattern& pat, const Filter&) {
        return PassesFilter(at, pat) ? 1u : 0u;
    }
};

#if QUENDAL_FORMS_SSE2
QUENDAL_SSE2_FORM const unsigned char* FilteredForwardSse2(const unsigned char* text, size_t count,
                                                           const Pattern& pat) {
    return FilteredForwardOn<Sse2Lanes>(text, count, pat);
}

QUENDAL_SSE2_FORM const unsigned char* FilteredBackwardSse2(const unsigned char* text,
                                                            size_t starts, const Pattern& pat) {
    return FilteredBackwardOn<Sse2Lanes>(text, starts, pat);
}
#endif

#if QUENDAL_FORMS_AVX2
QUENDAL_AVX2_FORM const unsigned char* FilteredForwardAvx2(const unsigned char* text, size_t count,
                                                           const Pattern& pat) {
    return FilteredForwardOn<Avx2Lanes>(text, count, pat);
}

QUENDAL_AVX2_FORM const unsigned char* FilteredBackwardAvx2(const unsigned char* text,
                                                            size_t starts, const Pattern& pat) {
    return FilteredBackwardOn<Avx2Lanes>(text, starts, pat);
}
#endif

#if QUENDAL_FORMS_SSE2
QUENDAL_SSE2_FORM bool EachFilteredSse2(const unsigned char* text, size_t count, const Pattern& pat,
                                        MatchFound found, void* context) {
    return EachFilteredOn<Sse2Lanes>(text, count, pat, CallFound{found, context});
}
#endif

#if QUENDAL_FORMS_AVX2
QUENDAL_AVX2_FORM bool EachFilteredAvx2(const unsigned char* text, size_t count, const Pattern& pat,
                                        MatchFound found, void* context) {
    return EachFilteredOn<Avx2Lanes>(text, count, pat, CallFound{found, context});
}
#endif

bool EachFiltered(const unsigned char* text, size_t count, const Pattern& pat, MatchFound found, void* context) {
#if QUENDAL_FORMS_AVX2
    if (ProcessorHasAvx2()) return EachFilteredAvx2(text, count, pat, found, context);
#endif
#if QUENDAL_FORMS_SSE2
    if (ProcessorHasSse2()) return EachFilteredSse2(text, count, pat, found, context);
#endif
    return EachFilteredOn<ScalarLanes>(text, count, pat, CallFound{found, context});
}

const unsigned char* FilteredForward(const unsigned char* text, size_t count, const Pattern& pat) {
#if QUENDAL_FORMS_AVX2
    if (ProcessorHasAvx2()) return FilteredForwardAvx2(text, count, pat);
#endif
#if QUENDAL_FORMS_SSE2
    if (ProcessorHasSse2()) return FilteredForwardSse2(text, count, pat);
#endif
    return FilteredForwardOn<ScalarLanes>(text, count, pat);
}

const unsigned char* FilteredBackward(const unsigned char* text, size_t starts, const Pattern& pat) {
#if QUENDAL_FORMS_AVX2
    if (ProcessorHasAvx2()) return FilteredBackwardAvx2(text, starts, pat);
#endif
#if QUENDAL_FORMS_SSE2
    if (ProcessorHasSse2()) return FilteredBackwardSse2(text, starts, pat);
#endif
    return FilteredBackwardOn<ScalarLanes>(text, starts, pat);
}

// A start whose second filter byte lies past the readable bytes, at offset
// i of count readable ones: the first filter byte is tested when it lies
// inside them, then the pattern is compared in full as the plain search
// compares it.
inline bool MatchesNearEnd(const unsigned char* text, size_t i, size_t count, const Pattern& pat) {
    if (i + pat.offsetA < count &&
        static_cast<unsigned char>(text[i + pat.offsetA] | pat.orA) != pat.valueA) {
        return false;
    }
    return MatchesAt(text + i, pat);
}

// The starts of [p, p + length) in a text without NUL there: the filter over
// the starts whose filter bytes lie inside, then the last ones compared in
// full (the bound's side: they may read past it).
const char* SearchToBound(const unsigned char* p, size_t length, const Pattern& pat) {
    const unsigned char* match = FilteredForward(p, length, pat);
    if (match != nullptr) return reinterpret_cast<const char*>(match + pat.length);
    for (size_t i = length > pat.offsetB ? length - pat.offsetB : 0; i < length; ++i) {
        if (MatchesNearEnd(p, i, length, pat)) return reinterpret_cast<const char*>(p + i + pat.length);
    }
    return nullptr;
}

const char* SearchForward(const unsigned char* start, const Pattern& pat,
                          const unsigned char* bound) {
    const unsigned char* p = start;
    // Small chunks first, as most matches lie near the start and FindByte
    // looks at every byte of a chunk; each chunk is more than twice the
    // second filter offset, so it moves p on by more than half its length.
    size_t chunk = FIRST_CHUNK;
    while (chunk <= 2 * pat.offsetB) chunk *= 2;
    for (;;) {
        size_t length = chunk;
        bool endsAtBound = false;
        if (bound != nullptr && static_cast<size_t>(bound - p) <= length) {
            length = static_cast<size_t>(bound - p);
            endsAtBound = true;
        }
        // FindByte stops at the first NUL it meets, so it never looks past
        // the text's end even when the chunk would reach beyond it.
        const char* nul = FindByte(reinterpret_cast<const char*>(p), length, '\0');
        if (nul != nullptr) length = static_cast<size_t>(reinterpret_cast<const unsigned char*>(nul) - p);

        const unsigned char* match = FilteredForward(p, length, pat);
        if (match != nullptr) return reinterpret_cast<const char*>(match + pat.length);

        // The starts left are those whose second filter byte lies past the
        // chunk: before the NUL they cannot match (the NUL would fall in
        // their compared range), before the bound they are compared in full,
        // and otherwise the next chunk begins with them.
        const size_t left = length > pat.offsetB ? length - pat.offsetB : 0;
        if (nul != nullptr) return nullptr;
        if (endsAtBound) return SearchToBound(p + left, length - left, pat);
        p += left;  // chunks are longer than any filter offset, so p moves on
        if (chunk < LAST_CHUNK) chunk *= 2;
    }
}

// The rightmost match that starts in [bound, start]. Every byte of
// [bound, start] is readable (the plain search reads each of them); bytes
// after start are read only by full comparisons.
const char* SearchBackward(const unsigned char* start, const Pattern& pat,
                           const unsigned char* bound) {
    const size_t count = static_cast<size_t>(start - bound) + 1;  // readable bytes and starts
    const size_t filtered = count > pat.offsetB ? count - pat.offsetB : 0;
    // The highest starts first: their second filter byte lies past start.
    for (size_t o = count; o > filtered;) {
        --o;
        if (MatchesNearEnd(bound, o, count, pat)) return reinterpret_cast<const char*>(bound + o);
    }
    return reinterpret_cast<const char*>(FilteredBackward(bound, filtered, pat));
}

// True when a search from start in direction can find anything at all,
// whatever the pattern: the rules FindText applies before it looks at one.
bool CanStart(const unsigned char* s, int32_t direction, const unsigned char* b) {
    if (direction == SEARCH_FORWARD) return *s != 0 && (b == nullptr || s < b);
    return direction == SEARCH_BACKWARD && b != nullptr && s >= b;
}

const char* Search(const unsigned char* s, const Pattern& pat, int32_t direction, const unsigned char* b) {
    if (pat.length == 0) return reinterpret_cast<const char*>(s);  // an empty pattern matches at once
    return direction == SEARCH_FORWARD ? SearchForward(s, pat, b) : SearchBackward(s, pat, b);
}

}  // namespace

const char* FindText(const char* start, const PreparedPattern& pattern, int32_t direction,
                     const char* bound) {
    if (start == nullptr || pattern.text == nullptr) return nullptr;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(start);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bound);
    if (!CanStart(s, direction, b)) return nullptr;
    return Search(s, pattern, direction, b);
}

const char* FindTextBackwardWithin(const char* start, const PreparedPattern& pattern, const char* bound,
                                   const char* readableEnd) {
    if (start == nullptr || pattern.text == nullptr || bound == nullptr || start < bound) return nullptr;
    if (pattern.length == 0) return start;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bound);
    if (readableEnd == nullptr || start >= readableEnd) {
        return SearchBackward(reinterpret_cast<const unsigned char*>(start), pattern, b);
    }
    const size_t count = static_cast<size_t>(start - bound) + 1;        // the starts
    const size_t readable = static_cast<size_t>(readableEnd - bound);  // more than count
    // The starts whose second filter byte lies before readableEnd go through
    // the filter; the few after them, near readableEnd, are tried one by one.
    size_t filtered = readable > pattern.offsetB ? readable - pattern.offsetB : 0;
    if (filtered > count) filtered = count;
    for (size_t o = count; o > filtered;) {
        --o;
        if (MatchesNearEnd(b, o, readable, pattern)) return bound + o;
    }
    return reinterpret_cast<const char*>(FilteredBackward(b, filtered, pattern));
}

const char* FindTextWithin(const char* start, const PreparedPattern& pattern, const char* bound) {
    if (start == nullptr || pattern.text == nullptr || bound == nullptr || start >= bound) return nullptr;
    if (pattern.length == 0) return start;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(start);
    return SearchToBound(s, static_cast<size_t>(bound - start), pattern);
}

void ForEachMatchWithin(const char* start, const PreparedPattern& pattern, const char* bound, MatchFound found,
                        void* context) {
    if (start == nullptr || pattern.text == nullptr || bound == nullptr || start >= bound || pattern.length == 0) {
        return;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(start);
    const size_t length = static_cast<size_t>(bound - start);
    if (!EachFiltered(p, length, pattern, found, context)) return;
    // The last starts, whose second filter byte lies past the bound, as
    // SearchToBound tries them.
    for (size_t i = length > pattern.offsetB ? length - pattern.offsetB : 0; i < length; ++i) {
        if (MatchesNearEnd(p, i, length, pattern) && !found(context, reinterpret_cast<const char*>(p + i))) return;
    }
}

// The pattern is prepared only for a search that can start.
const char* FindText(const char* start, const char* pattern, int32_t direction,
                     const char* bound) {
    if (start == nullptr || pattern == nullptr) return nullptr;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(start);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bound);
    if (!CanStart(s, direction, b)) return nullptr;
    if (*pattern == '\0') return start;
    const PreparedPattern prepared(pattern);
    return Search(s, prepared, direction, b);
}

#endif  // QUENDAL_PLAIN_SEARCH
