// Remembered answers of the unbounded forward searches for fixed landmarks
// ("Return-path:", "Received:", "subject:", the empty line), so that a scan
// stays linear in the in-box size when a landmark is rare: without them every
// message would search the rest of the file again.
//
// For each landmark it keeps the start of the last real search and where the
// first match at or after that start begins (or that there was none). A later
// search from a start between the two has the same answer; a landmark found
// nowhere after a position is found nowhere after any later one. The answers
// are exactly those of FindText.
#pragma once

#include <cstring>

#include "engine/text.h"

class LandmarkMemo {
public:
    explicit LandmarkMemo(const char* pattern) : pattern_(pattern), length_(std::strlen(pattern)) {}

    // FindText(start, pattern, SEARCH_FORWARD, null), answered from memory
    // when it can be.
    char* Find(char* start) {
#if defined(QUENDAL_PLAIN_SEARCH)
        return FindText(start, pattern_, SEARCH_FORWARD, nullptr);
#endif
        if (valid_ && start >= searchedFrom_) {
            if (matchBegin_ == nullptr) return nullptr;
            if (start <= matchBegin_) return matchBegin_ + length_;
        }
        char* after = FindText(start, pattern_, SEARCH_FORWARD, nullptr);
        valid_ = true;
        searchedFrom_ = start;
        matchBegin_ = after != nullptr ? after - length_ : nullptr;
        return after;
    }

    // Bytes in [begin, end) were overwritten with blanks. A blank never
    // completes one of these landmarks (none holds a blank), so only a
    // remembered match that overlaps the range can have gone.
    void Overwritten(const char* begin, const char* end) {
        if (!valid_ || matchBegin_ == nullptr) return;
        if (begin < matchBegin_ + length_ && end > matchBegin_) valid_ = false;
    }

private:
    const char* pattern_;
    size_t length_;
    bool valid_ = false;
    char* searchedFrom_ = nullptr;
    char* matchBegin_ = nullptr;
};

// The landmarks of one scan.
struct ScanLandmarks {
    LandmarkMemo returnPath{"Return-path:"};
    LandmarkMemo received{"Received:"};
    LandmarkMemo subject{"subject:"};
    LandmarkMemo headerEnd{"\r\n\r\n"};

    void Overwritten(const char* begin, const char* end) {
        returnPath.Overwritten(begin, end);
        received.Overwritten(begin, end);
        subject.Overwritten(begin, end);
        headerEnd.Overwritten(begin, end);
    }
};
