// One pass over a text for a small table of words, in place of one FindText
// per word: the game kinds and the result keywords, each of which would
// otherwise be searched across the whole game text, and the PGN tag names.
// The answers are exactly those of the FindText calls they replace.
#pragma once

#include <cstddef>
#include <cstdint>

class WordSearch {
public:
    static constexpr size_t MOST_WORDS = 16;

    // words: count non-empty NUL-terminated texts (count at most
    // MOST_WORDS), which must outlive the object. Letter case is ignored.
    WordSearch(const char* const* words, size_t count);

    // For every word i: after[i] = FindText(start, words[i], SEARCH_FORWARD,
    // end), the position just after the first match that begins before end
    // (it may run on past end), or null. end must not be null, and every
    // byte of [start, end) must be readable; a NUL among them ends the
    // search there, as it ends FindText.
    void FirstMatches(const char* start, const char* end, const char** after) const;

    // The first word in table order that occurs with the whole match inside
    // [start, end): that is, whose first match found by FindText(start,
    // word, SEARCH_FORWARD, end) ends at or before end. -1 when none does.
    // Same readability rule as above.
    int FirstWordInside(const char* start, const char* end) const;

    // The same answers, from one FindText call per word: the plain form,
    // used by the reference build and to check the one-pass form.
    void FirstMatchesPlain(const char* start, const char* end, const char** after) const;
    int FirstWordInsidePlain(const char* start, const char* end) const;

private:
    // Calls visit(index, matchStart) for every full match, in text order
    // (and for several words at one position, in table order), among the
    // words whose bit is set in the mask that visit keeps up to date;
    // stops when visit clears the last bit.
    template <class Visit>
    void Scan(const unsigned char* start, const unsigned char* end, uint32_t& wanted,
              Visit visit) const;
    template <class TryAt>
    const unsigned char* ScanSse2(const unsigned char* start, const unsigned char* end,
                                  const uint32_t& wanted, TryAt& tryAt) const;
    template <class TryAt>
    const unsigned char* ScanAvx2(const unsigned char* start, const unsigned char* end,
                                  const uint32_t& wanted, TryAt& tryAt) const;
    bool MatchesAt(const unsigned char* at, size_t index) const;

    const char* const* words_;
    size_t count_;
    size_t length_[MOST_WORDS];           // each word's length
    unsigned char first_[MOST_WORDS];     // each word's first byte, folded
    unsigned char second_[MOST_WORDS];    // its second byte, folded (0 for a one-byte word)
    uint32_t wordsByFirst_[256];          // bit i: word i begins with this folded byte
    uint32_t wordsBySecond_[256];         // bit i: word i has this folded second byte, or has one byte
    // The distinct (first, second) pairs that the filter tests, and which
    // words each stands for.
    size_t pairCount_;
    unsigned char pairFirst_[MOST_WORDS], pairSecond_[MOST_WORDS];
    bool pairAnySecond_[MOST_WORDS];      // a one-byte word: any second byte passes
    uint32_t pairWords_[MOST_WORDS];
    // The same pairs as nibble tables for a byte-shuffle filter: bit k of
    // low0[c & 15] & high0[c >> 4] is set when byte c can begin a word of
    // bucket k, and low1/high1 tell the same of the byte after it.
    unsigned char low0_[16], high0_[16], low1_[16], high1_[16];
};
