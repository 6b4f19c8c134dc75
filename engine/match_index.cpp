// The index of every match of a landmark: built part by part on a few
// threads, looked up by part, group and entry.
#include "engine/match_index.h"

#include <algorithm>
#include <atomic>

#include "platform/threads.h"

namespace {

constexpr size_t FIRST_ROOM = 4096;  // entries a thread's gathering room starts with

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

    // The matches of pattern k whose first byte lies in [from, to), a piece
    // of the part that begins at partStart.
    void Gather(size_t k, char* partStart, char* from, char* to, Gathering& g) {
        MatchIndex::Part& part = indexes[k]->parts_[static_cast<size_t>(partStart - text) >> shape.partShift];
        const PreparedPattern& pattern = *patterns[k];
        while (from < to) {
            char* after = FindTextWithin(from, pattern, to);
            if (after == nullptr) return;
            char* begin = after - pattern.length;
            const size_t offset = static_cast<size_t>(begin - partStart);
            const uint32_t group = static_cast<uint32_t>(offset >> shape.groupShift);
            while (g.filled <= group) part.firsts[g.filled++] = static_cast<uint32_t>(g.room.size());
            if (g.room.size() == g.room.capacity()) {
                const size_t more = g.room.capacity() < FIRST_ROOM ? FIRST_ROOM : g.room.capacity();
                if (!Take(more)) {
                    g.failed = true;
                    return;
                }
                g.room.reserve(g.room.capacity() + more);
            }
            g.room.push_back(static_cast<uint16_t>(offset & ((size_t{1} << shape.groupShift) - 1)));
            from = begin + 1;  // matches may overlap
        }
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
            for (size_t k = 0; k < count; ++k) {
                if (!gatherings[k].failed) Gather(k, partStart, from, to, gatherings[k]);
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
