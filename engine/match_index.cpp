// The index of every match of a landmark: built part by part on a few
// threads, looked up by part, group and entry.
#include "engine/match_index.h"

#include <algorithm>
#include <atomic>
#include <type_traits>

#include "engine/processor.h"
#include "engine/vector_forms.h"
#include "platform/threads.h"

// The family's filter runs on 16 lanes with SSE2 and on 32 with AVX2 where
// the processor has them, one position at a time elsewhere.
#include "engine/vector_choice.h"

namespace {

constexpr size_t FIRST_ROOM = 4096;  // entries a thread's gathering room starts with

// Patterns that end with the same byte (the landmarks "Return-path:",
// "Received:" and "subject:" all end with ':') are looked for together, in
// one pass over each group instead of one pass each: the positions whose
// byte is that last byte and whose byte before it is the last but one of a
// member pass the filter, and each member is compared there in full. Only
// the comparison reads the text; the filter's choice never changes which
// matches are found.
struct Family {
    uint32_t members = 0;                          // bit k: pattern k belongs
    unsigned char last = 0, lastOr = 0;            // the shared last byte, folded; 0x20 for a letter
    unsigned char before[MATCH_INDEX_MOST] = {};   // each member's last byte but one, folded
    unsigned char beforeOr[MATCH_INDEX_MOST] = {};
    size_t shortest = 0, longest = 0;              // the members' lengths
};

inline unsigned char LetterOr(unsigned char folded) { return folded >= 'a' && folded <= 'z' ? 0x20 : 0; }

// Whether the byte at c and the one before it pass the family's filter for
// member k.
inline bool PassesFor(const unsigned char* c, const Family& family, size_t k) {
    return static_cast<unsigned char>(c[0] | family.lastOr) == family.last &&
           static_cast<unsigned char>(c[-1] | family.beforeOr[k]) == family.before[k];
}

#if QUENDAL_FORMS_SSE2
// Bit i set when position p + i passes for some member; reads p - 1 to
// p + 15.
struct FamilySse2 {
    static constexpr size_t WIDTH = 16;
    __m128i last, lastOr, before[MATCH_INDEX_MOST], beforeOr[MATCH_INDEX_MOST];
    size_t count = 0;
    QUENDAL_SSE2_CODE explicit FamilySse2(const Family& family)
        : last(_mm_set1_epi8(static_cast<char>(family.last))),
          lastOr(_mm_set1_epi8(static_cast<char>(family.lastOr))) {
        for (size_t k = 0; k < MATCH_INDEX_MOST; ++k) {
            if ((family.members >> k & 1u) == 0) continue;
            before[count] = _mm_set1_epi8(static_cast<char>(family.before[k]));
            beforeOr[count] = _mm_set1_epi8(static_cast<char>(family.beforeOr[k]));
            ++count;
        }
    }
    // MEMBERS: the count of members when it is known to the compiler (so
    // that their bytes stay in registers), 0 to use count.
    template <size_t MEMBERS>
    QUENDAL_SSE2_CODE uint32_t Block(const unsigned char* p) const {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
        __m128i any = _mm_setzero_si128();
        for (size_t m = 0; m < (MEMBERS != 0 ? MEMBERS : count); ++m) {
            any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_or_si128(y, beforeOr[m]), before[m]));
        }
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, lastOr), last), any);
        return static_cast<uint32_t>(_mm_movemask_epi8(hit));
    }
};
#endif

#if QUENDAL_FORMS_AVX2
// The same on 32 lanes; reads p - 1 to p + 31.
struct FamilyAvx2 {
    static constexpr size_t WIDTH = 32;
    __m256i last, lastOr, before[MATCH_INDEX_MOST], beforeOr[MATCH_INDEX_MOST];
    size_t count = 0;
    QUENDAL_AVX2_CODE explicit FamilyAvx2(const Family& family)
        : last(_mm256_set1_epi8(static_cast<char>(family.last))),
          lastOr(_mm256_set1_epi8(static_cast<char>(family.lastOr))) {
        for (size_t k = 0; k < MATCH_INDEX_MOST; ++k) {
            if ((family.members >> k & 1u) == 0) continue;
            before[count] = _mm256_set1_epi8(static_cast<char>(family.before[k]));
            beforeOr[count] = _mm256_set1_epi8(static_cast<char>(family.beforeOr[k]));
            ++count;
        }
    }
    template <size_t MEMBERS>
    QUENDAL_AVX2_CODE uint32_t Block(const unsigned char* p) const {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
        __m256i any = _mm256_setzero_si256();
        for (size_t m = 0; m < (MEMBERS != 0 ? MEMBERS : count); ++m) {
            any = _mm256_or_si256(any, _mm256_cmpeq_epi8(_mm256_or_si256(y, beforeOr[m]), before[m]));
        }
        const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(x, lastOr), last), any);
        return static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    }
};
#endif

// One position at a time, for processors without vectors.
struct FamilyScalar {
    static constexpr size_t WIDTH = 1;
    const Family& family;
    size_t count;
    explicit FamilyScalar(const Family& f)
        : family(f), count(static_cast<size_t>(__builtin_popcount(f.members))) {}
    template <size_t MEMBERS>
    uint32_t Block(const unsigned char* p) const {
        for (uint32_t left = family.members; left != 0; left &= left - 1) {
            if (PassesFor(p, family, static_cast<size_t>(__builtin_ctz(left)))) return 1u;
        }
        return 0u;
    }
};

}  // namespace

// What the threads that build the indexes share, and the work of one.
struct MatchIndexBuild {
    MatchIndex* const* indexes;
    const PreparedPattern* const* patterns;
    size_t count;
    char* text;
    char* end;
    MatchIndexShape shape;
    size_t parts;
    std::atomic<size_t> nextPart{0};
    std::atomic<ptrdiff_t> budgetLeft{0};  // entries that may still be held
    std::atomic<bool> overflowed[MATCH_INDEX_MOST];
    Family family;  // the patterns looked for together (FindFamily)

    // The largest set of at least two patterns that end with the same byte
    // (of 2 to PREPARED_FOLD_SIZE bytes each, so that all their bytes are
    // folded ahead); none when no two do.
    void FindFamily() {
        family = Family();
        size_t best = 0;
        for (size_t k = 0; k < count; ++k) {
            const PreparedPattern& a = *patterns[k];
            if (a.length < 2 || a.length > PREPARED_FOLD_SIZE) continue;
            uint32_t members = 0;
            size_t size = 0;
            for (size_t j = 0; j < count; ++j) {
                const PreparedPattern& b = *patterns[j];
                if (b.length >= 2 && b.length <= PREPARED_FOLD_SIZE &&
                    b.folded[b.length - 1] == a.folded[a.length - 1]) {
                    members |= 1u << j;
                    ++size;
                }
            }
            if (size >= 2 && size > best) {
                best = size;
                family.members = members;
                family.last = a.folded[a.length - 1];
            }
        }
        family.lastOr = LetterOr(family.last);
        family.shortest = PREPARED_FOLD_SIZE;
        for (size_t k = 0; k < count; ++k) {
            if ((family.members >> k & 1u) == 0) continue;
            const PreparedPattern& member = *patterns[k];
            family.before[k] = member.folded[member.length - 2];
            family.beforeOr[k] = LetterOr(family.before[k]);
            if (member.length < family.shortest) family.shortest = member.length;
            if (member.length > family.longest) family.longest = member.length;
        }
    }

    // Takes room for more entries from the budget; false when there is none
    // left.
    bool Take(size_t entries) {
        if (budgetLeft.fetch_sub(static_cast<ptrdiff_t>(entries)) >= static_cast<ptrdiff_t>(entries)) {
            return true;
        }
        budgetLeft.fetch_add(static_cast<ptrdiff_t>(entries));
        return false;
    }
    void Give(size_t entries) { budgetLeft.fetch_add(static_cast<ptrdiff_t>(entries)); }

    // One pattern's gathering over one part: its matches are collected in
    // room (whose size the budget knows), then stored exactly.
    struct Gathering {
        std::vector<uint16_t> room;
        uint32_t filled = 0;  // groups whose first entry is set
        bool failed = false;  // the budget ran out
    };

    // Keeps the match of pattern k that begins at begin, in the part that
    // begins at partStart; false (and g failed) when the budget has no room
    // left for it.
    bool Add(size_t k, char* partStart, const char* begin, Gathering& g) {
        MatchIndex::Part& part = indexes[k]->parts_[static_cast<size_t>(partStart - text) >> shape.partShift];
        const size_t offset = static_cast<size_t>(begin - partStart);
        const uint32_t group = static_cast<uint32_t>(offset >> shape.groupShift);
        while (g.filled <= group) part.firsts[g.filled++] = static_cast<uint32_t>(g.room.size());
        if (g.room.size() == g.room.capacity()) {
            const size_t more = g.room.capacity() < FIRST_ROOM ? FIRST_ROOM : g.room.capacity();
            if (!Take(more)) {
                g.failed = true;
                return false;
            }
            g.room.reserve(g.room.capacity() + more);
        }
        g.room.push_back(static_cast<uint16_t>(offset & ((size_t{1} << shape.groupShift) - 1)));
        return true;
    }

    // The matches of pattern k whose first byte lies in [from, to), a piece
    // of the part that begins at partStart, found in one pass (they may
    // overlap).
    void Gather(size_t k, char* partStart, char* from, char* to, Gathering& g) {
        const PreparedPattern& pattern = *patterns[k];
        if (pattern.length == 0) {
            // Every position: the budget runs out and the pattern has no index.
            for (; from < to; ++from) {
                if (!Add(k, partStart, from, g)) return;
            }
            return;
        }
        struct Taker {
            MatchIndexBuild* build;
            size_t k;
            char* partStart;
            Gathering* g;
        } taker{this, k, partStart, &g};
        ForEachMatchWithin(from, pattern, to, [](void* context, const char* match) {
            Taker& t = *static_cast<Taker*>(context);
            return t.build->Add(t.k, t.partStart, match, *t.g);
        }, &taker);
    }

    // The same for every member of the family at once: a match of member k
    // that begins in [from, to) ends in [from + length - 1, to + length - 1),
    // and before the text's end (its NUL matches no pattern byte), so the
    // positions of the members' last bytes are walked in that range, in
    // text order, which keeps each member's matches in text order too.
    template <class Lanes>
    void GatherFamilyOn(char* partStart, char* from, char* to, Gathering* gatherings) {
        if (static_cast<size_t>(end - from) < family.shortest) return;
        const size_t beyond = static_cast<size_t>(end - to) < family.longest - 1 ? static_cast<size_t>(end - to)
                                                                                : family.longest - 1;
        const unsigned char* const first = reinterpret_cast<const unsigned char*>(from) + family.shortest - 1;
        const unsigned char* const stop = reinterpret_cast<const unsigned char*>(to) + beyond;
        auto tryAt = [&](const unsigned char* c) {
            for (uint32_t left = family.members; left != 0; left &= left - 1) {
                const size_t k = static_cast<size_t>(__builtin_ctz(left));
                if (gatherings[k].failed || !PassesFor(c, family, k)) continue;
                const PreparedPattern& pattern = *patterns[k];
                const unsigned char* begin = c - (pattern.length - 1);
                if (begin < reinterpret_cast<const unsigned char*>(from) ||
                    begin >= reinterpret_cast<const unsigned char*>(to)) {
                    continue;
                }
                size_t i = 0;
                while (i + 2 < pattern.length && FOLD_TABLE[begin[i]] == pattern.folded[i]) ++i;
                if (i + 2 == pattern.length) Add(k, partStart, reinterpret_cast<const char*>(begin), gatherings[k]);
            }
        };
        // A block reads from the byte before its first position to its last
        // position, all before stop; the last positions are tried one by one.
        const Lanes lanes(family);
        const unsigned char* p = first;
        auto blocks = [&](auto members) {
            constexpr size_t MEMBERS = decltype(members)::value;
            for (; stop - p >= static_cast<ptrdiff_t>(Lanes::WIDTH); p += Lanes::WIDTH) {
                for (uint32_t mask = lanes.template Block<MEMBERS>(p); mask != 0; mask &= mask - 1) {
                    tryAt(p + __builtin_ctz(mask));
                }
            }
        };
        // The family of the scan's landmarks has three members.
        switch (lanes.count) {
            case 2: blocks(std::integral_constant<size_t, 2>()); break;
            case 3: blocks(std::integral_constant<size_t, 3>()); break;
            case 4: blocks(std::integral_constant<size_t, 4>()); break;
            default: blocks(std::integral_constant<size_t, 0>()); break;
        }
        for (; p < stop; ++p) tryAt(p);
    }

#if QUENDAL_FORMS_AVX2
    QUENDAL_AVX2_FORM void GatherFamilyAvx2(char* partStart, char* from, char* to, Gathering* gatherings) {
        GatherFamilyOn<FamilyAvx2>(partStart, from, to, gatherings);
    }
#endif
#if QUENDAL_FORMS_SSE2
    QUENDAL_SSE2_FORM void GatherFamilySse2(char* partStart, char* from, char* to, Gathering* gatherings) {
        GatherFamilyOn<FamilySse2>(partStart, from, to, gatherings);
    }
#endif

    void GatherFamily(char* partStart, char* from, char* to, Gathering* gatherings) {
#if QUENDAL_FORMS_AVX2
        if (ProcessorHasAvx2()) return GatherFamilyAvx2(partStart, from, to, gatherings);
#endif
#if QUENDAL_FORMS_SSE2
        if (ProcessorHasSse2()) return GatherFamilySse2(partStart, from, to, gatherings);
#endif
        GatherFamilyOn<FamilyScalar>(partStart, from, to, gatherings);
    }

    // Part p, for every pattern: group by group, a group being small enough
    // to stay in the processor's cache while every pattern is looked for in
    // it, so that the text comes from memory once.
    void IndexPart(size_t p, Gathering* gatherings) {
        char* const partStart = text + (p << shape.partShift);
        const size_t partLength = static_cast<size_t>(end - partStart) < (size_t{1} << shape.partShift)
                                      ? static_cast<size_t>(end - partStart)
                                      : size_t{1} << shape.partShift;
        char* const partEnd = partStart + partLength;
        const uint32_t groups = static_cast<uint32_t>(((partLength - 1) >> shape.groupShift) + 1);
        for (size_t k = 0; k < count; ++k) {
            indexes[k]->parts_[p].firsts.assign(groups + 1, 0);
            gatherings[k].room.clear();
            gatherings[k].filled = 0;
            gatherings[k].failed = overflowed[k].load();
        }
        const ptrdiff_t piece = ptrdiff_t{1} << shape.groupShift;
        for (char* from = partStart; from < partEnd; from += piece) {
            char* const to = partEnd - from > piece ? from + piece : partEnd;
            if (family.members != 0) GatherFamily(partStart, from, to, gatherings);
            for (size_t k = 0; k < count; ++k) {
                if ((family.members >> k & 1u) == 0 && !gatherings[k].failed) {
                    Gather(k, partStart, from, to, gatherings[k]);
                }
            }
        }
        for (size_t k = 0; k < count; ++k) {
            Gathering& g = gatherings[k];
            MatchIndex::Part& part = indexes[k]->parts_[p];
            if (!g.failed && !Take(g.room.size())) g.failed = true;
            if (g.failed) {
                overflowed[k].store(true);
                continue;
            }
            while (g.filled <= groups) part.firsts[g.filled++] = static_cast<uint32_t>(g.room.size());
            part.entries.assign(g.room.begin(), g.room.end());
        }
    }

    static void Work(void* context) {
        MatchIndexBuild& build = *static_cast<MatchIndexBuild*>(context);
        Gathering gatherings[MATCH_INDEX_MOST];
        for (size_t p = build.nextPart++; p < build.parts; p = build.nextPart++) build.IndexPart(p, gatherings);
        for (size_t k = 0; k < build.count; ++k) build.Give(gatherings[k].room.capacity());
    }

    static void Run(MatchIndex* const* indexes, const PreparedPattern* const* patterns, size_t count, char* text,
                    char* end, unsigned threads, size_t budget, MatchIndexShape shape);
};

void MatchIndexBuild::Run(MatchIndex* const* indexes, const PreparedPattern* const* patterns, size_t count,
                          char* text, char* end, unsigned threads, size_t budget, MatchIndexShape shape) {
    for (size_t k = 0; k < count; ++k) indexes[k]->Clear();
    if (count > MATCH_INDEX_MOST || end < text || shape.groupShift > 15 || shape.partShift < shape.groupShift) return;
    const size_t size = static_cast<size_t>(end - text);
    MatchIndexBuild build;
    for (size_t k = 0; k < count; ++k) build.overflowed[k].store(false);
    build.indexes = indexes;
    build.patterns = patterns;
    build.count = count;
    build.text = text;
    build.end = end;
    build.shape = shape;
    build.parts = size == 0 ? 0 : ((size - 1) >> shape.partShift) + 1;
    build.budgetLeft = static_cast<ptrdiff_t>(budget / sizeof(uint16_t));
    build.FindFamily();
    for (size_t k = 0; k < count; ++k) {
        indexes[k]->parts_.resize(build.parts);
        indexes[k]->nextFilled_.assign(build.parts + 1, static_cast<uint32_t>(build.parts));
    }
    if (threads > build.parts) threads = static_cast<unsigned>(build.parts);
    RunOnThreads(threads < 1 ? 1 : threads, Work, &build);

    for (size_t k = 0; k < count; ++k) {
        MatchIndex& index = *indexes[k];
        if (build.overflowed[k].load() || patterns[k]->length == 0) {
            index.Clear();
            continue;
        }
        for (size_t p = build.parts; p-- > 0;) {
            index.nextFilled_[p] = index.parts_[p].entries.empty() ? index.nextFilled_[p + 1]
                                                                   : static_cast<uint32_t>(p);
        }
        index.base_ = text;
        index.end_ = end;
        index.length_ = patterns[k]->length;
        index.shape_ = shape;
        index.ready_ = true;
    }
}

void BuildMatchIndexes(MatchIndex* const* indexes, const PreparedPattern* const* patterns, size_t count,
                       char* text, char* end, unsigned threads, size_t budget, MatchIndexShape shape) {
    MatchIndexBuild::Run(indexes, patterns, count, text, end, threads, budget, shape);
}

size_t MatchIndex::EntryBytes() const {
    size_t entries = 0;
    for (const Part& part : parts_) entries += part.entries.size();
    return entries * sizeof(uint16_t);
}

void MatchIndex::Clear() {
    ready_ = false;
    answer_.valid = blanked_.valid = false;
    base_ = end_ = nullptr;
    length_ = 0;
    std::vector<Part>().swap(parts_);
    std::vector<uint32_t>().swap(nextFilled_);
}

MatchIndex::Place MatchIndex::Seek(size_t offset) const {
    Place place{offset >> shape_.partShift, 0, 0};
    if (place.part >= parts_.size()) return place;
    const Part& part = parts_[place.part];
    const size_t inPart = offset & ((size_t{1} << shape_.partShift) - 1);
    place.group = static_cast<uint32_t>(inPart >> shape_.groupShift);
    if (place.group + 1 >= part.firsts.size()) {  // past the last group of a short last part
        place.part = parts_.size();
        return place;
    }
    const uint16_t wanted = static_cast<uint16_t>(inPart & ((size_t{1} << shape_.groupShift) - 1));
    const uint16_t* first = part.entries.data() + part.firsts[place.group];
    const uint16_t* last = part.entries.data() + part.firsts[place.group + 1];
    const uint16_t* at = std::lower_bound(first, last, wanted, [](uint16_t entry, uint16_t value) {
        return static_cast<uint16_t>(entry & OFFSET) < value;
    });
    place.entry = static_cast<uint32_t>(at - part.entries.data());
    return place;
}

void MatchIndex::Settle(Place& place) const {
    while (!AtEnd(place)) {
        const Part& part = parts_[place.part];
        while (place.entry < part.entries.size() && (part.entries[place.entry] & REMOVED) != 0) ++place.entry;
        if (place.entry < part.entries.size()) {
            // The group of the entry: the last whose first entry is at or
            // before it, mostly the same group or the next.
            uint32_t steps = 0;
            while (part.firsts[place.group + 1] <= place.entry && ++steps < 4) ++place.group;
            if (part.firsts[place.group + 1] <= place.entry) {
                const auto after = std::upper_bound(part.firsts.begin(), part.firsts.end(), place.entry);
                place.group = static_cast<uint32_t>(after - part.firsts.begin() - 1);
            }
            return;
        }
        place.part = nextFilled_[place.part + 1];
        place.group = 0;
        place.entry = 0;
    }
}

size_t MatchIndex::OffsetOf(const Place& place) const {
    return (place.part << shape_.partShift) + (size_t{place.group} << shape_.groupShift) +
           (parts_[place.part].entries[place.entry] & OFFSET);
}

bool MatchIndex::Locate(size_t from, Cursor& cursor) const {
    // A cursor whose own entry blanking has since dropped no longer holds.
    if (cursor.valid && (parts_[cursor.place.part].entries[cursor.place.entry] & REMOVED) != 0) cursor.valid = false;
    if (cursor.valid && from >= cursor.from) {
        if (from <= cursor.offset) return true;
        Place place = cursor.place;
        for (int step = 0; step < 8; ++step) {
            ++place.entry;
            Settle(place);
            if (AtEnd(place)) break;
            const size_t offset = OffsetOf(place);
            if (offset >= from) {
                cursor = Cursor{true, place, from, offset};
                return true;
            }
        }
        if (AtEnd(place)) {
            cursor.valid = false;
            return false;
        }
    }
    Place place = Seek(from);
    Settle(place);
    if (AtEnd(place)) {
        cursor.valid = false;
        return false;
    }
    cursor = Cursor{true, place, from, OffsetOf(place)};
    return true;
}

char* MatchIndex::FirstFrom(const char* start) const { return FirstFrom(start, answer_); }

char* MatchIndex::FirstFrom(const char* start, Cursor& cursor) const {
    return Locate(static_cast<size_t>(start - base_), cursor) ? base_ + cursor.offset : nullptr;
}

void MatchIndex::Overwritten(const char* begin, const char* end) {
    if (!ready_ || end <= begin || end <= base_ || begin >= end_) return;
    // The matches that overlap [begin, end) start after begin - length.
    const char* from = begin - base_ >= static_cast<ptrdiff_t>(length_) ? begin - length_ + 1 : base_;
    const size_t stop = static_cast<size_t>((end < end_ ? end : end_) - base_);
    const size_t first = static_cast<size_t>(from - base_);
    if (!Locate(first, blanked_) || blanked_.offset >= stop) return;
    for (Place place = blanked_.place; !AtEnd(place) && OffsetOf(place) < stop; Settle(place)) {
        // A cursor whose own entry goes sees it at its next look-up; an entry
        // dropped after a cursor's is passed over when the look-ups move on.
        parts_[place.part].entries[place.entry] |= REMOVED;
        ++place.entry;
    }
    blanked_.valid = false;
}
