// Remembered answers of the unbounded forward searches for fixed landmarks
// ("Return-path:", "Received:", "subject:", the empty line), so that a scan
// stays linear in the in-box size when a landmark is rare: without them every
// message would search the rest of the file again.
//
// For each landmark it keeps the start of the last real search and where the
// first match at or after that start begins (or that there was none). A later
// search from a start between the two has the same answer; a landmark found
// nowhere after a position is found nowhere after any later one. The answers
// are exactly those of FindText on the scan's in-box copy, which holds no NUL
// before its end (a blank written over a NUL could make a landmark
// reachable that was not).
//
// The message loop split into parts read ahead on several threads indexes
// every match of the landmarks that its parts found rare, on its way
// (IndexSome, engine/match_index.h and engine/message_loop.h): a landmark
// with an index answers every search from where the index begins. The
// parts look for the others only a little past their own end (Limit), and
// the remembered answer serves the rest: an index of all four, built
// before the loop, would cost more than it saves, since most searches move
// on a few hundred bytes through text the scan reads anyway.
//
// The landmarks belong to one scan (ScanMailbox keeps them on its stack) and
// are passed by reference to the steps that search with them or that change
// the text they search: whoever blanks bytes of the in-box tells them at once
// (Overwritten), so that no remembered match outlives its bytes.
#pragma once

#include <cstddef>

#include "engine/match_index.h"
#include "engine/text.h"

class LandmarkMemo {
public:
    explicit LandmarkMemo(const char* pattern) : pattern_(pattern) {}
    LandmarkMemo(const LandmarkMemo&) = delete;
    LandmarkMemo& operator=(const LandmarkMemo&) = delete;

    // FindText(start, pattern, SEARCH_FORWARD, null), answered from memory
    // when it can be: the position just after the match, or null.
    char* Find(char* start) {
#if defined(QUENDAL_PLAIN_SEARCH)
        return FindText(start, pattern_, SEARCH_FORWARD, nullptr);
#endif
        if (indexed_->Covers(start)) {
            char* begin = indexed_->FirstFrom(start, cursor_);
            return begin != nullptr ? begin + pattern_.length : nullptr;
        }
        if (valid_ && start >= searchedFrom_) {
            if (matchBegin_ == nullptr) return nullptr;
            if (start <= matchBegin_) return matchBegin_ + pattern_.length;
        }
        const bool inText = start >= text_ && start < textEnd_;
        char* after = inText ? FindTextWithin(start, pattern_, limit_ != nullptr ? limit_ : textEnd_)
                             : FindText(start, pattern_, SEARCH_FORWARD, nullptr);
        if (after == nullptr && inText && limit_ != nullptr) {
            // No match begins before the limit: the answer is unknown, and
            // nothing is remembered.
            cutShort_ = true;
            return nullptr;
        }
        valid_ = true;
        searchedFrom_ = start;
        matchBegin_ = after != nullptr ? after - pattern_.length : nullptr;
        return after;
    }

    // The same search, giving the match's first byte, or null.
    char* FindBegin(char* start) {
        char* after = Find(start);
        return after != nullptr ? after - pattern_.length : nullptr;
    }

    // Bytes in [begin, end) were overwritten with blanks. A blank never
    // completes one of these landmarks (none holds a blank), so only a
    // remembered match that overlaps the range can have gone.
    void Overwritten(const char* begin, const char* end) {
        index_.Overwritten(begin, end);
        if (!valid_ || matchBegin_ == nullptr) return;
        if (begin < matchBegin_ + pattern_.length && end > matchBegin_) valid_ = false;
    }

    // The text searched is [text, end), without NUL before end: the
    // searches need not look for one.
    void HoldText(char* text, char* end) {
        text_ = text;
        textEnd_ = end;
    }

    // Searches that the index does not answer look only for matches that
    // begin before limit (in the text, or its end: no limit). One that
    // finds none there answers null and marks the memo cut short: whoever
    // set the limit must not take that null for an answer.
    void Limit(char* limit) { limit_ = limit != nullptr && limit < textEnd_ ? limit : nullptr; }
    bool CutShort() const { return cutShort_; }

    // Answers from the index of another memo of the same landmark, which
    // this one only reads (with a look-up cursor of its own), so that
    // several threads can search with one index while nobody blanks.
    void ShareIndex(const LandmarkMemo& other) { indexed_ = other.indexed_; }

    const PreparedPattern& Pattern() const { return pattern_; }
    MatchIndex& Index() { return index_; }
    // Its index is built anew: where the last look-up ended is forgotten.
    void ForgetIndexPlace() { cursor_ = MatchIndex::Cursor(); }

private:
    const PreparedPattern pattern_;
    MatchIndex index_;
    const MatchIndex* indexed_ = &index_;  // the index answering: its own, or a shared one
    MatchIndex::Cursor cursor_;
    bool valid_ = false;
    char* searchedFrom_ = nullptr;
    char* matchBegin_ = nullptr;
    char* text_ = nullptr;
    char* textEnd_ = nullptr;
    char* limit_ = nullptr;
    bool cutShort_ = false;
};

// The landmarks of one scan.
struct ScanLandmarks {
    LandmarkMemo returnPath{"Return-path:"};
    LandmarkMemo received{"Received:"};
    LandmarkMemo subject{"subject:"};
    LandmarkMemo headerEnd{"\r\n\r\n"};

    // The scan's text, [text, end), which holds no NUL before end: the four
    // search it without looking for one.
    void HoldText(char* text, char* end) {
        for (LandmarkMemo* memo : Each()) memo->HoldText(text, end);
    }

    // Indexes every match of the four in [text, end), which holds no NUL
    // before end, on up to threads threads.
    void IndexText(char* text, char* end, unsigned threads, MatchIndexShape shape = MatchIndexShape()) {
        IndexSome(ALL_LANDMARKS, text, end, threads, shape);
    }

    // The same for the landmarks of the mask which only (bit k: the k-th of
    // Each), over [from, end): their searches from from on are answered by
    // the index. The entries of all four together stay within budget bytes:
    // the new ones get what the others' indexes leave of it.
    void IndexSome(unsigned which, char* from, char* end, unsigned threads,
                   MatchIndexShape shape = MatchIndexShape(), size_t budget = MATCH_INDEX_BUDGET) {
#if !defined(QUENDAL_PLAIN_SEARCH)
        MatchIndex* indexes[LANDMARK_COUNT];
        const PreparedPattern* patterns[LANDMARK_COUNT];
        size_t count = 0, held = 0;
        for (size_t k = 0; k < LANDMARK_COUNT; ++k) {
            if ((which >> k & 1u) == 0) {
                held += Each()[k]->Index().EntryBytes();
                continue;
            }
            Each()[k]->ForgetIndexPlace();
            indexes[count] = &Each()[k]->Index();
            patterns[count] = &Each()[k]->Pattern();
            ++count;
        }
        const size_t left = held < budget ? budget - held : 0;
        if (count > 0) BuildMatchIndexes(indexes, patterns, count, from, end, threads, left, shape);
#else
        (void)which, (void)from, (void)end, (void)threads, (void)shape, (void)budget;
#endif
    }

    static constexpr size_t LANDMARK_COUNT = 4;
    static constexpr unsigned ALL_LANDMARKS = (1u << LANDMARK_COUNT) - 1;
    using Memos = LandmarkMemo* const[LANDMARK_COUNT];
    // The four in the order of the masks.
    const Memos& Each() const { return memos_; }

    // Limits the searches that no index answers (LandmarkMemo::Limit).
    void Limit(char* limit) {
        for (LandmarkMemo* memo : Each()) memo->Limit(limit);
    }
    // The landmarks whose search a limit cut short, as a mask.
    unsigned CutShort() const {
        unsigned mask = 0;
        for (size_t k = 0; k < LANDMARK_COUNT; ++k) mask |= Each()[k]->CutShort() ? 1u << k : 0u;
        return mask;
    }

    // Answers from the indexes of other (ShareIndex), read
    // only: blanking told to these landmarks does not reach them.
    void ShareIndexes(const ScanLandmarks& other) {
        for (size_t k = 0; k < LANDMARK_COUNT; ++k) Each()[k]->ShareIndex(*other.Each()[k]);
    }

    void Overwritten(const char* begin, const char* end) {
        for (LandmarkMemo* memo : Each()) memo->Overwritten(begin, end);
    }

private:
    Memos memos_ = {&returnPath, &received, &subject, &headerEnd};
};
