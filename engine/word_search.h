// One pass over a text for a small table of words, in place of one FindText
// per word: the game kinds and the result keywords, each of which would
// otherwise be searched across the whole game text, and the PGN tag names.
// The answers are exactly those of the FindText calls they replace.
#pragma once

#include <cstddef>
#include <cstdint>

// What a walk over a text (WordSearch::Walk) is told of each match it finds.
class WordVisitor {
public:
    virtual ~WordVisitor() = default;
    // Word index matches in full at at. Gives the words still wanted (a bit
    // per word, as Walk takes them): the walk ends when none is.
    virtual uint32_t Found(unsigned index, const char* at, uint32_t wanted) = 0;
};

class WordSearch {
public:
    static constexpr size_t MOST_WORDS = 32;

    // words: count non-empty NUL-terminated texts (count at most
    // MOST_WORDS), which must outlive the object. Letter case is ignored.
    // buckets, when given, puts word i in filter bucket buckets[i] (0 to 7)
    // in place of the grouping made here. Any grouping gives the same
    // answers; it decides only how many positions pass the filter to be
    // compared in full, which is fewest when the words that are wanted at
    // the same time, and no others, share a bucket.
    WordSearch(const char* const* words, size_t count, const unsigned char* buckets = nullptr);

    // The length of word index.
    size_t LengthOf(unsigned index) const { return length_[index]; }

    // Every word's bit (bit i for word i).
    uint32_t AllWords() const { return count_ == 32 ? 0xFFFFFFFFu : (1u << count_) - 1u; }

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

    // Tells visitor of every full match of the words whose bit is set in
    // wanted that begins in [start, end) (it may run on past end), in text
    // order, and of several words at one position in table order; the
    // visitor's answer replaces wanted. Same readability rule as above. The
    // first match of each word that it is told of is the one FindText finds.
    // True when it ended at a NUL before end with words still wanted: no
    // search from start finds anything past that NUL.
    bool Walk(const char* start, const char* end, uint32_t wanted, WordVisitor& visitor) const;

    // The same answers, from one FindText call per word: the plain form,
    // used by the reference build and to check the one-pass form.
    void FirstMatchesPlain(const char* start, const char* end, const char** after) const;
    int FirstWordInsidePlain(const char* start, const char* end) const;

private:
    // Calls visit(index, matchStart) for every full match, in text order
    // (and for several words at one position, in table order), among the
    // words whose bit is set in the mask that visit keeps up to date;
    // stops when visit clears the last bit. True when it stopped at a NUL
    // before end with words still wanted.
    template <class Visit>
    bool Scan(const unsigned char* start, const unsigned char* end, uint32_t& wanted,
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
    uint32_t bucketWords_[8];             // the words whose pairs are in each bucket
    // bucketsOf_[k][v]: the bits of the buckets that hold a word whose bit is
    // set in v << 8k, so that the buckets of the words wanted are four
    // look-ups (a scan makes them anew whenever the words wanted change).
    unsigned char bucketsOf_[4][256];
    // soloWord_[1 << k]: the word of bucket k when that is its only word and
    // it is one byte long (so a start that passes bucket k alone begins
    // with it), else -1; -1 for every other value.
    signed char soloWord_[256];
    void MakeBucketTable();
    // The bits of the buckets that hold a word of wanted.
    unsigned char WantedBuckets(uint32_t wanted) const {
        return static_cast<unsigned char>(bucketsOf_[0][wanted & 0xFFu] | bucketsOf_[1][(wanted >> 8) & 0xFFu] |
                                          bucketsOf_[2][(wanted >> 16) & 0xFFu] | bucketsOf_[3][wanted >> 24]);
    }
    // Lets the byte pair (first, second), or first and any byte after it,
    // through the nibble tables in bucket bit.
    void MarkPair(unsigned char first, bool anySecond, unsigned char second, unsigned char bit);
};
