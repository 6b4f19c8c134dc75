// One pass over a text for a small table of words.
//
// How it goes fast: every word is reduced to its first two bytes, folded.
// Where SSE2 is there, 16 start positions at a time are tested against all
// those pairs at once (letters in either case; with AVX2, 32 at a time by
// nibble tables), and only the positions that pass are compared in full with
// the words that begin with that byte; elsewhere one table look-up per
// position does the filtering. The vector forms are chosen at run time as
// FindText's are (engine/vector_forms.h). Positions are visited in text
// order and the words at one position in table order, so the first full
// match of each word is the one FindText finds.
#include "engine/word_search.h"

#include "engine/processor.h"
#include "engine/text.h"
#include "engine/vector_forms.h"

#include "engine/vector_choice.h"

namespace {

inline bool IsLowerLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// Marks bucket bit for the folded byte c, in both letter cases, in a pair
// of nibble tables.
void MarkByte(unsigned char* low, unsigned char* high, unsigned char c, unsigned char bit) {
    low[c & 15] |= bit;
    high[c >> 4] |= bit;
    if (IsLowerLetter(c)) high[(c - 0x20) >> 4] |= bit;  // the capital shares the low nibble
}

}  // namespace

WordSearch::WordSearch(const char* const* words, size_t count, const unsigned char* buckets)
    : words_(words), count_(count < MOST_WORDS ? count : MOST_WORDS), pairCount_(0) {
    for (uint32_t& w : wordsByFirst_) w = 0;
    for (uint32_t& w : wordsBySecond_) w = 0;
    for (size_t i = 0; i < count_; ++i) {
        const unsigned char* word = reinterpret_cast<const unsigned char*>(words_[i]);
        size_t n = 0;
        while (word[n] != 0) ++n;
        length_[i] = n;
        first_[i] = FoldByte(word[0]);
        second_[i] = n > 1 ? FoldByte(word[1]) : 0;
        wordsByFirst_[first_[i]] |= 1u << i;
        if (n > 1) {
            wordsBySecond_[second_[i]] |= 1u << i;
        } else {
            for (uint32_t& w : wordsBySecond_) w |= 1u << i;
        }

        const bool anySecond = n < 2;
        size_t k = 0;
        while (k < pairCount_ && !(pairFirst_[k] == first_[i] && pairAnySecond_[k] == anySecond &&
                                   (anySecond || pairSecond_[k] == second_[i]))) {
            ++k;
        }
        if (k == pairCount_) {
            pairFirst_[k] = first_[i];
            pairSecond_[k] = second_[i];
            pairAnySecond_[k] = anySecond;
            pairWords_[k] = 0;
            ++pairCount_;
        }
        pairWords_[k] |= 1u << i;
    }

    // A pair of a one-byte word takes in the pairs of the words that begin
    // with the same byte: any second byte passes it already.
    bool folded[MOST_WORDS] = {};
    for (size_t a = 0; a < pairCount_; ++a) {
        if (!pairAnySecond_[a]) continue;
        for (size_t k = 0; k < pairCount_; ++k) {
            if (k != a && pairFirst_[k] == pairFirst_[a] && !pairAnySecond_[k]) {
                pairWords_[a] |= pairWords_[k];
                folded[k] = true;
            }
        }
    }
    size_t kept = 0;
    for (size_t k = 0; k < pairCount_; ++k) {
        if (folded[k]) continue;
        pairFirst_[kept] = pairFirst_[k];
        pairSecond_[kept] = pairSecond_[k];
        pairAnySecond_[kept] = pairAnySecond_[k];
        pairWords_[kept] = pairWords_[k];
        ++kept;
    }
    pairCount_ = kept;

    for (size_t n = 0; n < 16; ++n) low0_[n] = high0_[n] = low1_[n] = high1_[n] = 0;
    for (uint32_t& words : bucketWords_) words = 0;
    if (buckets != nullptr) {
        // The caller's buckets, word by word: each bucket lets through the
        // pairs of its words' first bytes and second bytes.
        for (size_t i = 0; i < count_; ++i) {
            const unsigned b = buckets[i] % 8u;
            bucketWords_[b] |= 1u << i;
            MarkPair(first_[i], length_[i] < 2, second_[i], static_cast<unsigned char>(1u << b));
        }
        MakeBucketTable();
        return;
    }

    // Eight buckets for the nibble tables. A bucket lets through every byte
    // pair of its first bytes and second bytes, so the pairs that share a
    // first byte share a bucket, and so do those whose second bytes are the
    // same; only when that still leaves more than eight do unrelated pairs
    // share one, which lets more positions through to the full comparison
    // but never keeps a match out. A lower letter's nibbles also admit its
    // capital and nothing else, since the two differ only in the high nibble.
    unsigned char bucket[MOST_WORDS];
    size_t groups = 0;
    unsigned char groupFirst[MOST_WORDS];
    for (size_t k = 0; k < pairCount_; ++k) {
        size_t g = 0;
        while (g < groups && groupFirst[g] != pairFirst_[k]) ++g;
        if (g == groups) groupFirst[groups++] = pairFirst_[k];
        bucket[k] = static_cast<unsigned char>(g);
    }
    // Two groups with the same second bytes are one bucket.
    auto sameSeconds = [&](size_t g, size_t h) {
        for (size_t k = 0; k < pairCount_; ++k) {
            if (bucket[k] != g) continue;
            bool found = false;
            for (size_t j = 0; j < pairCount_ && !found; ++j) {
                found = bucket[j] == h && pairAnySecond_[j] == pairAnySecond_[k] &&
                        (pairAnySecond_[k] || pairSecond_[j] == pairSecond_[k]);
            }
            if (!found) return false;
        }
        return true;
    };
    unsigned char groupBucket[MOST_WORDS];
    size_t representative[MOST_WORDS];  // the first group of each bucket
    size_t bucketCount = 0;
    for (size_t g = 0; g < groups; ++g) {
        size_t b = 0;
        while (b < bucketCount && !(sameSeconds(g, representative[b]) && sameSeconds(representative[b], g))) ++b;
        if (b == bucketCount) representative[bucketCount++] = g;
        groupBucket[g] = static_cast<unsigned char>(b);
    }
    for (size_t k = 0; k < pairCount_; ++k) {
        const unsigned b = groupBucket[bucket[k]] % 8u;
        bucketWords_[b] |= pairWords_[k];
        MarkPair(pairFirst_[k], pairAnySecond_[k], pairSecond_[k], static_cast<unsigned char>(1u << b));
    }
    MakeBucketTable();
}

void WordSearch::MakeBucketTable() {
    for (unsigned part = 0; part < 4; ++part) {
        for (unsigned value = 0; value < 256; ++value) {
            const uint32_t words = static_cast<uint32_t>(value) << (8 * part);
            unsigned char buckets = 0;
            for (unsigned b = 0; b < 8; ++b) {
                if ((bucketWords_[b] & words) != 0) buckets = static_cast<unsigned char>(buckets | 1u << b);
            }
            bucketsOf_[part][value] = buckets;
        }
    }
    // A bucket that holds one word of one byte and nothing else lets only
    // that byte through (in either case, for a letter).
    for (signed char& word : soloWord_) word = -1;
    for (unsigned b = 0; b < 8; ++b) {
        const uint32_t words = bucketWords_[b];
        if (words == 0 || (words & (words - 1)) != 0) continue;
        const unsigned i = static_cast<unsigned>(__builtin_ctz(words));
        if (length_[i] == 1) soloWord_[1u << b] = static_cast<signed char>(i);
    }
}

void WordSearch::MarkPair(unsigned char first, bool anySecond, unsigned char second, unsigned char bit) {
    MarkByte(low0_, high0_, first, bit);
    if (anySecond) {
        for (size_t n = 0; n < 16; ++n) {
            low1_[n] |= bit;
            high1_[n] |= bit;
        }
    } else {
        MarkByte(low1_, high1_, second, bit);
    }
}

// The rest of the comparison of word index at at, whose first two bytes
// (its only one, for a word of one byte) the tables have matched already:
// byte by byte as FindText compares, so that a NUL in the text, which folds
// to 0 as no word byte does, ends it there.
bool WordSearch::MatchesAt(const unsigned char* at, size_t index) const {
    const unsigned char* word = reinterpret_cast<const unsigned char*>(words_[index]);
    for (size_t i = 2; i < length_[index]; ++i) {
        if (FoldByte(at[i]) != FoldByte(word[i])) return false;
    }
    return true;
}

#if QUENDAL_FORMS_AVX2
namespace {

// The filter of 32 start positions at p: bit i set when position p + i may
// begin a word (its byte and the next pass the nibble tables) and lies
// before the first NUL of the block; *nul is set when the block holds one.
// Reads p .. p + 32.
struct Avx2Filter {
    __m256i low0, high0, low1, high1, nibble, zero;
    QUENDAL_AVX2_CODE __attribute__((always_inline)) inline Avx2Filter(const unsigned char* l0, const unsigned char* h0,
                                                const unsigned char* l1, const unsigned char* h1) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l0));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h0));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l1));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h1));
        low0 = _mm256_broadcastsi128_si256(a);
        high0 = _mm256_broadcastsi128_si256(b);
        low1 = _mm256_broadcastsi128_si256(c);
        high1 = _mm256_broadcastsi128_si256(d);
        nibble = _mm256_set1_epi8(0x0F);
        zero = _mm256_setzero_si256();
    }
    // The 32 starts at p through the tables: in each lane, those bits of
    // buckets whose tables let its byte and the next through; the 32 bytes
    // at p themselves go to *x0.
    QUENDAL_AVX2_CODE __attribute__((always_inline)) inline __m256i Passing(const unsigned char* p, __m256i buckets,
                                                                            __m256i* x0) const {
        *x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i b0 = _mm256_and_si256(
            _mm256_shuffle_epi8(low0, _mm256_and_si256(*x0, nibble)),
            _mm256_shuffle_epi8(high0, _mm256_and_si256(_mm256_srli_epi16(*x0, 4), nibble)));
        const __m256i b1 = _mm256_and_si256(
            _mm256_shuffle_epi8(low1, _mm256_and_si256(x1, nibble)),
            _mm256_shuffle_epi8(high1, _mm256_and_si256(_mm256_srli_epi16(x1, 4), nibble)));
        return _mm256_and_si256(_mm256_and_si256(b0, b1), buckets);
    }
    // buckets: a byte in every lane with the bits of the buckets whose words
    // are still wanted. Each start's bits of the buckets it passes go to
    // lanes[0 .. 32).
    QUENDAL_AVX2_CODE __attribute__((always_inline)) inline uint32_t Block(const unsigned char* p, __m256i buckets,
                                                                           uint32_t* nul, unsigned char* lanes) const {
        __m256i x0;
        const __m256i passing = Passing(p, buckets, &x0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), passing);
        const __m256i none = _mm256_cmpeq_epi8(passing, zero);
        uint32_t mask = ~static_cast<uint32_t>(_mm256_movemask_epi8(none));
        *nul = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x0, zero)));
        if (*nul != 0) mask &= (1u << __builtin_ctz(*nul)) - 1u;
        return mask;
    }
    // True when none of the 64 starts at p passes for buckets and no NUL
    // lies among their first bytes: two blocks with nothing to try and no end
    // in them. Reads p .. p + 64.
    QUENDAL_AVX2_CODE __attribute__((always_inline)) inline bool Quiet(const unsigned char* p, __m256i buckets) const {
        __m256i low, high;
        const __m256i first = Passing(p, buckets, &low);
        const __m256i second = Passing(p + 32, buckets, &high);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(first, second),
                                            _mm256_or_si256(_mm256_cmpeq_epi8(low, zero), _mm256_cmpeq_epi8(high, zero)));
        return _mm256_testz_si256(any, any) != 0;
    }
};

}  // namespace
#endif

#if QUENDAL_FORMS_AVX2
// The 32-lane part of Scan, compiled for AVX2 as a whole so that the filter
// and the comparisons are inlined into it. Gives where the starts still to
// try begin (at most a few before end), or null when the scan is over.
template <class TryAt>
QUENDAL_AVX2_FORM const unsigned char* WordSearch::ScanAvx2(
    const unsigned char* start, const unsigned char* end, const uint32_t& wanted,
    TryAt& tryAt) const {
    constexpr ptrdiff_t WIDTH = 32;
    const Avx2Filter filter(low0_, high0_, low1_, high1_);
    const unsigned char* p = start;
    uint32_t nul = 0;
    // The buckets of the words still wanted, made anew when that changes. A
    // word that becomes wanted within a block has the rest of the block
    // filtered again for it.
    uint32_t bucketsFor = wanted;
    __m256i buckets = _mm256_set1_epi8(static_cast<char>(WantedBuckets(wanted)));
    alignas(32) unsigned char lanes[WIDTH];
    while (wanted != 0) {
        if (wanted != bucketsFor) {
            bucketsFor = wanted;
            buckets = _mm256_set1_epi8(static_cast<char>(WantedBuckets(wanted)));
        }
        // A block reads block .. block + WIDTH (the second bytes of its last
        // start). The last starts, when the range is long enough for one
        // block, come in one that ends with the range; its first starts were
        // done already.
        const unsigned char* block = p;
        uint32_t done = 0;
        const bool last = end - p <= WIDTH;
        if (last) {
            if (end - p <= 1 || end - start <= WIDTH) break;
            block = end - WIDTH - 1;
            done = (1u << (p - block)) - 1u;  // 1 to 31 starts: end - p is 2 to 32
        }
        uint32_t mask = filter.Block(block, buckets, &nul, lanes) & ~done;
        const bool quiet = mask == 0;
        while (mask != 0 && wanted != 0) {
            const unsigned lane = static_cast<unsigned>(__builtin_ctz(mask));
            tryAt(block + lane, soloWord_[lanes[lane]]);
            mask &= mask - 1;
            if ((wanted & ~bucketsFor) != 0) {
                bucketsFor = wanted;
                buckets = _mm256_set1_epi8(static_cast<char>(WantedBuckets(wanted)));
                uint32_t ignored;
                mask = filter.Block(block, buckets, &ignored, lanes) & ~((2u << lane) - 1u);
            }
        }
        // A NUL among the starts done already ended an earlier block, so one
        // in the last block lies at or after p, and the mask stops before
        // it; the last start itself, at end - 1, is left to the caller.
        if (nul != 0) return nullptr;
        if (last) {
            p = end - 1;
            break;
        }
        p += WIDTH;
        // After a block with nothing to try (most of a game's moves), two
        // blocks at a time are passed over while neither holds a start to
        // try or a NUL, the second one short of the last.
        if (quiet) {
            while (end - p > 2 * WIDTH && filter.Quiet(p, buckets)) p += 2 * WIDTH;
        }
    }
    if (wanted == 0) return nullptr;
    return p;
}
#endif

#if QUENDAL_FORMS_SSE2
// The 16-lane part of Scan: where the starts still to try begin (at most 16
// before end), or null when the scan is over.
template <class TryAt>
QUENDAL_SSE2_FORM const unsigned char* WordSearch::ScanSse2(
    const unsigned char* start, const unsigned char* end, const uint32_t& wanted,
    TryAt& tryAt) const {
    constexpr size_t WIDTH = 16;
    const unsigned char* p = start;
    if (wanted == 0) return nullptr;
    if (end - p <= static_cast<ptrdiff_t>(WIDTH)) return p;
    __m128i firstValue[MOST_WORDS], firstOr[MOST_WORDS], secondValue[MOST_WORDS],
        secondOr[MOST_WORDS];
    for (size_t k = 0; k < pairCount_; ++k) {
        firstValue[k] = _mm_set1_epi8(static_cast<char>(pairFirst_[k]));
        firstOr[k] = _mm_set1_epi8(IsLowerLetter(pairFirst_[k]) ? 0x20 : 0);
        secondValue[k] = _mm_set1_epi8(static_cast<char>(pairSecond_[k]));
        secondOr[k] = _mm_set1_epi8(IsLowerLetter(pairSecond_[k]) ? 0x20 : 0);
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi8(-1);
    // A block reads p .. p + WIDTH (the second bytes of its last start).
    while (wanted != 0 && end - p > static_cast<ptrdiff_t>(WIDTH)) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const uint32_t nul = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x0, zero)));
        // The block is filtered for the words wanted, and again for the rest
        // of its starts when a word becomes wanted within it.
        uint32_t lanesDone = 0;
        for (bool again = true; again;) {
            again = false;
            const uint32_t filteredFor = wanted;
            __m128i hits = zero;
            for (size_t k = 0; k < pairCount_; ++k) {
                if ((pairWords_[k] & wanted) == 0) continue;
                const __m128i a = _mm_cmpeq_epi8(_mm_or_si128(x0, firstOr[k]), firstValue[k]);
                const __m128i b = pairAnySecond_[k]
                                      ? all
                                      : _mm_cmpeq_epi8(_mm_or_si128(x1, secondOr[k]), secondValue[k]);
                hits = _mm_or_si128(hits, _mm_and_si128(a, b));
            }
            uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(hits)) & ~lanesDone;
            // No match begins at or after a NUL.
            if (nul != 0) mask &= (1u << __builtin_ctz(nul)) - 1u;
            while (mask != 0 && wanted != 0 && !again) {
                const unsigned lane = static_cast<unsigned>(__builtin_ctz(mask));
                tryAt(p + lane, -1);
                mask &= mask - 1;
                lanesDone = (2u << lane) - 1u;
                again = (wanted & ~filteredFor) != 0;
            }
        }
        if (nul != 0) return nullptr;
        p += WIDTH;
    }
    return wanted == 0 ? nullptr : p;
}
#endif

template <class Visit>
bool WordSearch::Scan(const unsigned char* start, const unsigned char* end, uint32_t& wanted,
                      Visit visit) const {
    const unsigned char* p = start;
    // The words at position at, in table order, while any is still wanted;
    // only those whose first two bytes are there are compared in full. The
    // byte after a non-NUL byte is still inside the text (at worst its NUL).
    // solo: the word of one byte that the filter found there and is the only
    // one that may begin there, or -1 (the filter did not tell).
    auto tryAt = [&](const unsigned char* at, int solo) {
        if (solo >= 0) {
            if ((wanted >> solo & 1u) != 0) visit(static_cast<unsigned>(solo), at);
            return;
        }
        uint32_t ws = wordsByFirst_[FoldByte(at[0])] & wanted;
        if (ws == 0) return;
        ws &= wordsBySecond_[FoldByte(at[1])];
        for (; ws != 0; ws &= ws - 1) {
            const unsigned i = static_cast<unsigned>(__builtin_ctz(ws));
            if ((wanted >> i & 1u) != 0 && MatchesAt(at, i)) visit(i, at);
        }
    };
#if QUENDAL_FORMS_AVX2
    if (ProcessorHasAvx2()) {
        p = ScanAvx2(start, end, wanted, tryAt);
        if (p == nullptr) return wanted != 0;
    }
#endif
#if QUENDAL_FORMS_SSE2
    // What the AVX2 form left (at most a start or two), or the whole range.
    if (ProcessorHasSse2()) {
        p = ScanSse2(p, end, wanted, tryAt);
        if (p == nullptr) return wanted != 0;
    }
#endif
    for (; wanted != 0 && p < end && *p != 0; ++p) tryAt(p, -1);
    return wanted != 0 && p < end;
}

void WordSearch::FirstMatches(const char* start, const char* end, const char** after) const {
#if defined(QUENDAL_PLAIN_SEARCH)
    FirstMatchesPlain(start, end, after);
#else
    for (size_t i = 0; i < count_; ++i) after[i] = nullptr;
    if (start == nullptr || end == nullptr) return;
    uint32_t wanted = AllWords();
    Scan(reinterpret_cast<const unsigned char*>(start), reinterpret_cast<const unsigned char*>(end),
         wanted, [&](unsigned i, const unsigned char* at) {
             after[i] = reinterpret_cast<const char*>(at + length_[i]);
             wanted &= ~(1u << i);
         });
#endif
}

int WordSearch::FirstWordInside(const char* start, const char* end) const {
#if defined(QUENDAL_PLAIN_SEARCH)
    return FirstWordInsidePlain(start, end);
#else
    if (start == nullptr || end == nullptr) return -1;
    const unsigned char* e = reinterpret_cast<const unsigned char*>(end);
    int best = -1;
    uint32_t wanted = AllWords();
    // A word's first match decides: inside the range it makes the word the
    // answer unless an earlier word of the table turns up too; running past
    // the end it means the word is absent, since every later match would
    // run past the end as well.
    Scan(reinterpret_cast<const unsigned char*>(start), e, wanted,
         [&](unsigned i, const unsigned char* at) {
             if (static_cast<size_t>(e - at) >= length_[i]) {
                 best = static_cast<int>(i);
                 wanted &= (1u << i) - 1u;
             } else {
                 wanted &= ~(1u << i);
             }
         });
    return best;
#endif
}

bool WordSearch::Walk(const char* start, const char* end, uint32_t wanted, WordVisitor& visitor) const {
    const uint32_t all = AllWords();
    wanted &= all;
    if (start == nullptr || end == nullptr || wanted == 0) return false;
    return Scan(reinterpret_cast<const unsigned char*>(start), reinterpret_cast<const unsigned char*>(end), wanted,
                [&](unsigned i, const unsigned char* at) {
                    wanted = visitor.Found(i, reinterpret_cast<const char*>(at), wanted) & all;
                });
}

void WordSearch::FirstMatchesPlain(const char* start, const char* end, const char** after) const {
    for (size_t i = 0; i < count_; ++i) after[i] = FindTextPlain(start, words_[i], SEARCH_FORWARD, end);
}

int WordSearch::FirstWordInsidePlain(const char* start, const char* end) const {
    for (size_t i = 0; i < count_; ++i) {
        const char* after = FindTextPlain(start, words_[i], SEARCH_FORWARD, end);
        if (after != nullptr && after <= end) return static_cast<int>(i);
    }
    return -1;
}
