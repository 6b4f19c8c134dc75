// Every match of a fixed pattern in the scan's in-box copy from a place on,
// found in one go (on a few threads, each over its own parts of the text) so
// that the loop's forward searches for a landmark found rare are answered by
// a look-up instead of a search.
//
// The text is cut into parts (16 MiB) and the parts into groups (32 KiB).
// A match belongs to the part and the group of its first byte, whatever
// part its last bytes lie in; each group keeps the offsets of its matches'
// first bytes in 15 bits, the 16th marking a match that blanking has since
// overwritten. So an entry costs 2 bytes, and all the entries of one scan
// together are held to a budget: a pattern whose matches would not fit has
// no index, and its searches go to the text as before.
//
// The answers are exactly those of FindText on the text, as long as the
// text holds no NUL before its end (the scan's in-box copy after the NUL
// blanking) and whoever overwrites bytes of it says so (Overwritten) with
// bytes that cannot complete a match (blanks, for patterns without one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/text.h"

// The sizes of parts and groups, as powers of two (a group of at most
// 32 KiB, so that an offset in it fits in 15 bits). The tests take tiny ones
// to put matches on their borders.
struct MatchIndexShape {
    unsigned groupShift = 15;
    unsigned partShift = 24;
};

constexpr size_t MATCH_INDEX_BUDGET = 16u << 20;  // bytes of entries of one scan, all patterns together
constexpr size_t MATCH_INDEX_MOST = 8;             // patterns indexed in one go

class MatchIndex {
public:
    MatchIndex() = default;
    MatchIndex(const MatchIndex&) = delete;
    MatchIndex& operator=(const MatchIndex&) = delete;

    // True when built and every match of the pattern is in it.
    bool Ready() const { return ready_; }

    // True when start lies in the indexed text or at its end: the positions
    // from which a look-up answers as a search.
    bool Covers(const char* start) const { return ready_ && start >= base_ && start <= end_; }

    // Where a look-up ended, kept by whoever looks up: the first real entry
    // at or after from, and its offset. The scan's searches, and the
    // blanking of a game's tags, mostly move forward a little, so the next
    // look-up first tries from the last one: a search from a position up
    // to the last answer has that answer (while its entry holds), and one a
    // little beyond it is found a few entries on, without searching the
    // index again. Each thread that looks up keeps its own.
    struct Place {
        size_t part;
        uint32_t group;
        uint32_t entry;
    };
    struct Cursor {
        bool valid = false;
        Place place{};
        size_t from = 0, offset = 0;
    };

    // The first byte of the first match whose first byte lies at or after
    // start (Covers(start)), or null: FindText(start, pattern, forward, null)
    // less the pattern's length. The first form keeps its cursor in the
    // index; the second, which only reads the index, in cursor.
    char* FirstFrom(const char* start) const;
    char* FirstFrom(const char* start, Cursor& cursor) const;

    // Bytes in [begin, end) were overwritten: the matches that overlap them
    // are dropped; none other can have changed.
    void Overwritten(const char* begin, const char* end);

    // Forgets everything (no index).
    void Clear();

    // The bytes its entries take, as the budget counts them.
    size_t EntryBytes() const;

private:
    struct Part {
        std::vector<uint16_t> entries;  // group-relative offsets, in text order; REMOVED marks a dropped one
        std::vector<uint32_t> firsts;   // per group: its first entry; one more at the end
    };
    static constexpr uint16_t REMOVED = 0x8000;
    static constexpr uint16_t OFFSET = 0x7FFF;

    Place Seek(size_t offset) const;       // the first entry at or after offset, dropped ones too
    void Settle(Place& place) const;       // moved on to a real entry, over emptied groups and parts
    size_t OffsetOf(const Place& place) const;
    bool AtEnd(const Place& place) const { return place.part >= parts_.size(); }

    friend struct MatchIndexBuild;
    bool ready_ = false;
    char* base_ = nullptr;
    char* end_ = nullptr;
    size_t length_ = 0;  // the pattern's
    MatchIndexShape shape_;
    std::vector<Part> parts_;
    std::vector<uint32_t> nextFilled_;  // per part: the first part at or after it with entries

    bool Locate(size_t from, Cursor& cursor) const;  // false: no entry at or after from

    mutable Cursor answer_;  // of the look-ups
    Cursor blanked_;         // of the blanking
};

// Builds an index of each pattern over [text, end), which holds no NUL before
// end (end itself is a NUL), on up to threads threads. The entries of all of
// them together stay within budget bytes: those that would not fit are left
// without an index (Ready false).
void BuildMatchIndexes(MatchIndex* const* indexes, const PreparedPattern* const* patterns, size_t count,
                       char* text, char* end, unsigned threads, size_t budget = MATCH_INDEX_BUDGET,
                       MatchIndexShape shape = MatchIndexShape());
