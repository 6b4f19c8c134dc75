// One pass over a game text (engine/game_reading.h).
//
// The walk looks for every word the scan asks of a game text at once, with
// the one-pass word search: the tag names, the kind words, the first move
// number "1.", each '[' and the usual result values. Each word is wanted
// until its first match; '[' until the first move number. The result's own
// value is wanted once the Result tag has been read, from 10 bytes after the
// tag on; a value other than the usual four is searched for on its own.
// Once the game's end after its result is known, nothing that begins there or
// later is asked for, and the walk ends.
#include "engine/game_reading.h"

#include <cstring>

#include "engine/text.h"
#include "engine/word_search.h"

const char* const PGN_TAGS[PGN_TAG_COUNT] = {"[White ", "[WhiteElo", "[Black ", "[BlackElo",
                                             "[TimeControl", "[Date", "[Result"};

namespace {

constexpr ptrdiff_t RESULT_SKIP = 10;  // past "[Result" before the result value search

const char FIRST_MOVE[] = "1.";
const char* const RESULT_VALUES[] = {"1-0", "0-1", "1/2-1/2", "*"};
constexpr unsigned RESULT_VALUE_COUNT = 4;

// The walk's words: the kinds, the first move number, the bracket that
// begins every tag (whose name is read at each one while a tag is missing)
// and the result values, in that order.
constexpr unsigned KIND_WORD = 0;
constexpr unsigned FIRST_MOVE_WORD = KIND_WORD + GAME_KIND_COUNT;
constexpr unsigned BRACKET_WORD = FIRST_MOVE_WORD + 1;
constexpr unsigned VALUE_WORD = BRACKET_WORD + 1;
constexpr unsigned WORD_COUNT = VALUE_WORD + RESULT_VALUE_COUNT;

constexpr uint32_t Bit(unsigned word) { return 1u << word; }
constexpr uint32_t VALUE_WORDS = ((1u << RESULT_VALUE_COUNT) - 1u) << VALUE_WORD;
// What a walk looks for from the start: everything but the result values.
constexpr uint32_t FIRST_WANTED = ((1u << WORD_COUNT) - 1u) & ~VALUE_WORDS;
constexpr uint32_t ALL_TAGS = (1u << PGN_TAG_COUNT) - 1u;

struct TagLengths {
    size_t of[PGN_TAG_COUNT];
    TagLengths() {
        for (unsigned t = 0; t < PGN_TAG_COUNT; ++t) of[t] = std::strlen(PGN_TAGS[t]);
    }
};
const TagLengths TAG_LENGTHS;

// For each folded byte, the tags whose second byte (the name's first
// letter) folds to it: a bracket is compared in full only with those.
struct TagsBySecond {
    uint32_t of[256] = {};
    TagsBySecond() {
        for (unsigned t = 0; t < PGN_TAG_COUNT; ++t) {
            of[FoldByte(static_cast<unsigned char>(PGN_TAGS[t][1]))] |= 1u << t;
        }
    }
};
const TagsBySecond TAGS_BY_SECOND;

// The game's end after its result: the first byte after resultEnd that is
// not a space, CR or LF.
const char* AfterBlanks(const char* resultEnd) {
    const char* p = resultEnd;
    while (*p == ' ' || *p == '\r' || *p == '\n') ++p;
    return p;
}

void Clear(GameTextReading& r, const char* bodyStart, const char* messageEnd) {
    r.bodyStart = bodyStart;
    r.messageEnd = messageEnd;
    r.resultTag = r.resultEnd = r.gameEnd = nullptr;
    r.settledEnd = nullptr;
    for (const char*& tag : r.tags) tag = nullptr;
    r.kind = -1;
    r.firstMove = nullptr;
    r.bracketCount = 0;
    r.bracketsWhole = true;
    r.scannedTo = bodyStart;
    r.missing = 0;
    r.tagsMissing = 0;
    r.bracketsWanted = false;
    r.endsAtNul = false;
    for (const char*& after : r.kindAfter) after = nullptr;
}

// The value of the Result tag at afterTag (cut to a value's 99 characters)
// and where its search begins.
struct ResultValue {
    char text[TAG_VALUE_SIZE];  // set with from by ReadResultValue, and read only after it
    const char* from = nullptr;
};

void ReadResultValue(const char* afterTag, const char* textEnd, ResultValue& value) {
    CopyTagValue(value.text, sizeof value.text, afterTag);
    // The 10 bytes lie inside the text (at worst in the NULs and the reserve
    // behind it); the search never starts past the text's end.
    value.from = afterTag + RESULT_SKIP;
    if (value.from > textEnd) value.from = textEnd;
}

#if !defined(QUENDAL_PLAIN_SEARCH)
// Each tag name folded, for a comparison eight bytes at a time.
struct TagWords {
    FoldedWord16 of[PGN_TAG_COUNT];
    TagWords() {
        for (unsigned t = 0; t < PGN_TAG_COUNT; ++t) of[t] = FoldedWord16(PGN_TAGS[t], TAG_LENGTHS.of[t]);
    }
};
const TagWords TAG_WORDS;

// The filter buckets of the walk's words, chosen so that text that is no
// longer wanted seldom passes the filter. The kinds share buckets by the
// two letters they begin with, pairs that differ in one byte only ("wi" and
// "li", "bu", "bl" and "gl", "st"). The first move shares one with the
// draw, so the move numbers pass only while a draw's value is wanted; the
// two wins share one; the bracket, wanted only before the moves, and '*',
// which lets every byte after it pass, have one each.
const unsigned char WORD_BUCKETS[WORD_COUNT] = {
    0, 1, 1, 2, 3, 2, 0,  // Wild, Bughouse, Bullet, Blitz, Standard, Glicko, Lightning
    4,                    // 1.
    6,                    // [
    5, 5, 4, 7,           // 1-0, 0-1, 1/2-1/2, *
};

const WordSearch& Words() {
    static const char* words[WORD_COUNT];
    static const WordSearch search = [] {
        for (unsigned i = 0; i < GAME_KIND_COUNT; ++i) words[KIND_WORD + i] = GAME_KINDS[i];
        words[FIRST_MOVE_WORD] = FIRST_MOVE;
        words[BRACKET_WORD] = "[";
        for (unsigned i = 0; i < RESULT_VALUE_COUNT; ++i) words[VALUE_WORD + i] = RESULT_VALUES[i];
        return WordSearch(words, WORD_COUNT, WORD_BUCKETS);
    }();
    return search;
}

class Walker final : public WordVisitor {
public:
    // stopAtGameEnd: the walk over the message, which ends at the game's end
    // once the result has told where that is.
    Walker(GameTextReading& reading, const char* textEnd, bool stopAtGameEnd)
        : r_(reading), words_(Words()), textEnd_(textEnd), stopAtGameEnd_(stopAtGameEnd) {}

    uint32_t Found(unsigned word, const char* at, uint32_t wanted) override {
        // Nothing that begins at or after the game's end is asked for.
        if (stopAtGameEnd_ && r_.gameEnd != nullptr && at >= r_.gameEnd) {
            stoppedAt_ = r_.gameEnd;
            missingAtStop_ = wanted;
            return 0;
        }
        told_ = true;
        left_ = Told(word, at, wanted);
        return left_;
    }

    uint32_t Told(unsigned word, const char* at, uint32_t wanted) {
        const char* after = at + words_.LengthOf(word);
        if (word < FIRST_MOVE_WORD) {
            // The kind is the first word in table order that lies wholly in
            // the game text, so the words after this one no longer count:
            // where this one does not lie wholly in it, no later match of
            // theirs does either, as no kind word holds another one after
            // its first byte (the game's end, after a line end or a result's
            // blanks, never falls inside a word).
            r_.kindAfter[word - KIND_WORD] = after;
            const uint32_t kinds = ((1u << GAME_KIND_COUNT) - 1u) << KIND_WORD;
            return wanted & ~(kinds & ~(Bit(word) - 1u));
        } else if (word == FIRST_MOVE_WORD) {
            r_.firstMove = after;
            r_.bracketsWanted = false;  // brackets count only before it
            if (r_.tagsMissing == 0) wanted &= ~Bit(BRACKET_WORD);
        } else if (word == BRACKET_WORD) {
            if (r_.tagsMissing != 0) wanted |= ReadTagName(at);
            if (r_.bracketsWanted) {
                if (r_.bracketCount < MOST_BRACKETS) {
                    r_.brackets[r_.bracketCount++] = at;
                } else {
                    r_.bracketsWhole = false;
                    r_.bracketsWanted = false;
                }
            }
            if (r_.tagsMissing == 0 && !r_.bracketsWanted) wanted &= ~Bit(BRACKET_WORD);
            return wanted;  // every bracket, not the first alone
        } else {
            if (at < value_.from) return wanted;  // before the value search begins
            r_.resultEnd = after;
            r_.gameEnd = AfterBlanks(after);
        }
        return wanted & ~Bit(word);
    }

    // The tags still missing whose name follows the bracket at at; gives
    // the result value's word when the Result tag is one of them.
    uint32_t ReadTagName(const char* at) {
        uint32_t more = 0;
        const unsigned char second = FoldByte(static_cast<unsigned char>(at[1]));
        for (uint32_t left = r_.tagsMissing & TAGS_BY_SECOND.of[second]; left != 0; left &= left - 1) {
            const unsigned t = static_cast<unsigned>(__builtin_ctz(left));
            // Eight bytes at a time where 16 bytes lie before the text's end.
            const bool named = textEnd_ - at >= 16 ? TAG_WORDS.of[t].At(at)
                                                   : EqualsFolded(at, PGN_TAGS[t], TAG_LENGTHS.of[t]);
            if (!named) continue;
            r_.tags[t] = at + TAG_LENGTHS.of[t];
            r_.tagsMissing &= ~(1u << t);
            if (t == TAG_RESULT) more |= ReadResult(r_.tags[t]);
        }
        return more;
    }

    // The Result tag just found: its value is wanted from then on, by the
    // walk when it is one of the usual four, else by a search of its own
    // once the walk is over.
    uint32_t ReadResult(const char* afterTag) {
        if (r_.resultTag != nullptr || afterTag - 7 >= r_.messageEnd) return 0;
        r_.resultTag = afterTag;
        ReadResultValue(afterTag, textEnd_, value_);
        searchValue_ = true;
        for (unsigned i = 0; i < RESULT_VALUE_COUNT; ++i) {
            if (std::strcmp(value_.text, RESULT_VALUES[i]) == 0) {
                walkedValue_ = true;
                return Bit(VALUE_WORD + i);
            }
        }
        return 0;
    }

    // After the walk over the message: the value that was not walked for,
    // or that was and may lie past a NUL that ended the walk (the value
    // search starts 10 bytes after the tag, which may be past it).
    void SearchValue(bool walkEndedAtNul) {
        if (!searchValue_ || r_.resultEnd != nullptr || (walkedValue_ && !walkEndedAtNul)) return;
        searchValue_ = false;
        const char* after = FindText(value_.from, value_.text, SEARCH_FORWARD, r_.messageEnd);
        if (after != nullptr) {
            r_.resultEnd = after;
            r_.gameEnd = AfterBlanks(after);
        }
    }

    // What the walk still looked for at its end, given what it began with.
    uint32_t Left(uint32_t began) const { return told_ ? left_ : began; }

    // Where the walk ended before the end of its range, or null, and the
    // words it was still looking for there.
    const char* StoppedAt() const { return stoppedAt_; }
    uint32_t MissingAtStop() const { return missingAtStop_; }

private:
    GameTextReading& r_;
    const WordSearch& words_;
    const char* textEnd_;
    const bool stopAtGameEnd_;
    // Not cleared ahead: a walk is made for every game, and the value is
    // read only once the Result tag has set it.
    ResultValue value_;
    bool searchValue_ = false;  // the Result tag's value is looked for
    bool walkedValue_ = false;  // by the walk
    const char* stoppedAt_ = nullptr;
    uint32_t missingAtStop_ = 0;
    bool told_ = false;  // Found was called
    uint32_t left_ = 0;  // what its last call gave
};

// The walk over [from, to) for the words still missing, keeping what is
// still missing after it.
void WalkOn(GameTextReading& r, const char* from, const char* to, Walker& walker, uint32_t wanted) {
    if (Words().Walk(from, to, wanted, walker)) r.endsAtNul = true;
    const bool stopped = walker.StoppedAt() != nullptr;
    r.missing = (stopped ? walker.MissingAtStop() : walker.Left(wanted)) & ~VALUE_WORDS;
    r.scannedTo = stopped && walker.StoppedAt() < to ? walker.StoppedAt() : to;
}
#endif

}  // namespace

#if defined(QUENDAL_PLAIN_SEARCH)
void ReadGameText(const char* bodyStart, const char* messageEnd, const char* textEnd, GameTextReading& reading) {
    ReadGameTextPlain(bodyStart, messageEnd, textEnd, reading);
}

void SettleGameText(GameTextReading& reading, const char* gameEnd) { SettleGameTextPlain(reading, gameEnd); }
#else
void ReadGameText(const char* bodyStart, const char* messageEnd, const char* textEnd, GameTextReading& reading) {
    Clear(reading, bodyStart, messageEnd);
    reading.tagsMissing = ALL_TAGS;
    reading.bracketsWanted = true;
    Walker walker(reading, textEnd, true);
    WalkOn(reading, bodyStart, messageEnd, walker, FIRST_WANTED);
    walker.SearchValue(reading.endsAtNul);
}

void SettleGameText(GameTextReading& r, const char* gameEnd) {
    r.settledEnd = gameEnd;
    // A game that runs on past what was read: the rest is read for the words
    // still missing (the result is settled by now).
    if (gameEnd > r.scannedTo && r.missing != 0 && !r.endsAtNul) {
        Walker walker(r, gameEnd, false);
        WalkOn(r, r.scannedTo, gameEnd, walker, r.missing);
    }
    const bool any = gameEnd > r.bodyStart;
    for (unsigned t = 0; t < PGN_TAG_COUNT; ++t) {
        const char* after = r.tags[t];
        if (!any || (after != nullptr && after - TAG_LENGTHS.of[t] >= gameEnd)) r.tags[t] = nullptr;
    }
    r.kind = -1;
    for (unsigned k = 0; any && k < GAME_KIND_COUNT && r.kind < 0; ++k) {
        if (r.kindAfter[k] != nullptr && r.kindAfter[k] <= gameEnd) r.kind = static_cast<int>(k);
    }
    if (!any || (r.firstMove != nullptr && r.firstMove - 2 >= gameEnd)) r.firstMove = nullptr;
    const char* bracketsEnd = r.firstMove != nullptr ? r.firstMove - 2 : gameEnd;
    size_t kept = 0;
    while (any && kept < r.bracketCount && r.brackets[kept] < bracketsEnd) ++kept;
    if (kept < r.bracketCount) r.bracketsWhole = true;  // the brackets left out lie past the end
    r.bracketCount = kept;
}
#endif

void ReadWholeGameText(const char* bodyStart, const char* gameEnd, GameTextReading& reading) {
    ReadGameText(bodyStart, gameEnd, gameEnd, reading);
    SettleGameText(reading, gameEnd);
}

void ReadGameTextPlain(const char* bodyStart, const char* messageEnd, const char* textEnd,
                       GameTextReading& reading) {
    Clear(reading, bodyStart, messageEnd);
    reading.resultTag = FindTextPlain(bodyStart, "[Result", SEARCH_FORWARD, messageEnd);
    if (reading.resultTag == nullptr) return;
    ResultValue value;
    ReadResultValue(reading.resultTag, textEnd, value);
    reading.resultEnd = FindTextPlain(value.from, value.text, SEARCH_FORWARD, messageEnd);
    if (reading.resultEnd != nullptr) reading.gameEnd = AfterBlanks(reading.resultEnd);
}

void SettleGameTextPlain(GameTextReading& r, const char* gameEnd) {
    r.settledEnd = gameEnd;
    for (unsigned t = 0; t < PGN_TAG_COUNT; ++t) {
        r.tags[t] = FindTextPlain(r.bodyStart, PGN_TAGS[t], SEARCH_FORWARD, gameEnd);
    }
    r.kind = -1;
    for (unsigned k = 0; k < GAME_KIND_COUNT && r.kind < 0; ++k) {
        const char* after = FindTextPlain(r.bodyStart, GAME_KINDS[k], SEARCH_FORWARD, gameEnd);
        if (after != nullptr && after <= gameEnd) r.kind = static_cast<int>(k);
    }
    r.firstMove = FindTextPlain(r.bodyStart, FIRST_MOVE, SEARCH_FORWARD, gameEnd);
    r.bracketCount = 0;
    r.bracketsWhole = false;
}
