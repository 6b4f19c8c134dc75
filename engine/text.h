// Text search primitives and small text and path routines. Texts are 8-bit
// NUL-terminated byte strings; case folding touches only the 26 ASCII letters.
// The rules that the lower layers share as well (the fold table, the
// comparisons that ignore case, bounded copying and formatting, the decimal
// readers) live in platform/text_basics.h, which this header brings in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text_basics.h"

constexpr int32_t SEARCH_FORWARD = 1;   // toward the end of the text
constexpr int32_t SEARCH_BACKWARD = 2;  // toward its start

// Case-insensitive search for pattern from start.
// Forward: tries start, start+1, ... while the byte there is not NUL and, when
// bound is not null, the position lies strictly before bound; returns the
// position just after the match. Backward: tries start, start-1, ... down to
// bound (inclusive, required); returns the match's first byte. Only the first
// byte of a match is held to the bound: the comparison reads on past it, and
// a NUL in the text never matches. Any other direction finds nothing.
const char* FindText(const char* start, const char* pattern, int32_t direction,
                     const char* bound);

// The plain byte-by-byte form of FindText, kept as the reference that the
// fast one must agree with in every case.
const char* FindTextPlain(const char* start, const char* pattern, int32_t direction,
                          const char* bound);

// A pattern prepared once for many searches: its bytes folded and the two
// that the fast search filters on chosen. FindText with a pattern text
// prepares it anew at every call; a caller that searches one fixed pattern
// again and again (a landmark, a mail header, the Subject text of the
// preferences) owns one of these and passes it in. It keeps a pointer to the
// pattern's text, which must outlive it and stay as it was.
constexpr size_t PREPARED_FOLD_SIZE = 256;  // pattern bytes folded ahead of the search

struct PreparedPattern {
    const char* text = nullptr;                      // the pattern as given; null: prepared from nothing
    size_t length = 0;                               // its length n
    unsigned char folded[PREPARED_FOLD_SIZE];        // its first bytes, folded
    size_t foldedLength = 0;                         // how many of them are in folded
    size_t offsetA = 0, offsetB = 0;                 // filter byte offsets, offsetA <= offsetB (equal when n is 1)
    unsigned char valueA = 0, valueB = 0;            // the folded filter bytes
    unsigned char orA = 0, orB = 0;                  // 0x20 for a letter (folds both cases onto the lower), else 0
    FoldedWord16 head;                               // its first 16 bytes (all of a shorter one), folded

    PreparedPattern() = default;
    explicit PreparedPattern(const char* pattern);
};

// Prepares pattern (a NUL-terminated text, or null) into prepared.
void PreparePattern(PreparedPattern& prepared, const char* pattern);

inline PreparedPattern::PreparedPattern(const char* pattern) { PreparePattern(*this, pattern); }

// FindText of a prepared pattern: the same answer as FindText(start,
// pattern.text, direction, bound) in every case.
const char* FindText(const char* start, const PreparedPattern& pattern, int32_t direction,
                     const char* bound);

// FindText forward up to bound in a text known to hold no NUL from start up
// to bound (the scan's in-box copy, bound at most its end): the same answer
// as FindText(start, pattern, SEARCH_FORWARD, bound), without looking for
// the NUL first. Only the comparison of a match that begins just before
// bound reads past it, as FindText's does.
const char* FindTextWithin(const char* start, const PreparedPattern& pattern, const char* bound);

inline char* FindTextWithin(char* start, const PreparedPattern& pattern, const char* bound) {
    return const_cast<char*>(FindTextWithin(static_cast<const char*>(start), pattern, bound));
}

// FindText backward from start down to bound in a text whose bytes are
// readable up to readableEnd (the scan's in-box copy up to its end, start
// before it): the same answer as FindText(start, pattern, SEARCH_BACKWARD,
// bound), with the filter run over every start whose filter bytes lie
// before readableEnd, where FindText, which cannot know what lies after
// start, tries the last starts one by one.
const char* FindTextBackwardWithin(const char* start, const PreparedPattern& pattern, const char* bound,
                                   const char* readableEnd);

inline char* FindTextBackwardWithin(char* start, const PreparedPattern& pattern, const char* bound,
                                    const char* readableEnd) {
    return const_cast<char*>(
        FindTextBackwardWithin(static_cast<const char*>(start), pattern, bound, readableEnd));
}

// Every match of a non-empty pattern that begins in [start, bound), in a
// text known to hold no NUL from start up to bound: found(context, match) is
// given each match's first byte in text order, and the walk ends where it
// gives false. These are the matches that FindTextWithin finds from start
// and then from one byte after each match it found, in one pass.
using MatchFound = bool (*)(void* context, const char* match);
void ForEachMatchWithin(const char* start, const PreparedPattern& pattern, const char* bound, MatchFound found,
                        void* context);

// Writable overloads for positions inside the in-box buffer.
inline char* FindText(char* start, const char* pattern, int32_t direction, const char* bound) {
    return const_cast<char*>(FindText(static_cast<const char*>(start), pattern, direction, bound));
}

inline char* FindText(char* start, const PreparedPattern& pattern, int32_t direction, const char* bound) {
    return const_cast<char*>(FindText(static_cast<const char*>(start), pattern, direction, bound));
}

// The first byte equal to value among the count bytes from start, or null:
// memchr, which reads only those bytes, with a vector form of its own where
// the C library looks at one byte at a time (the 32-bit Windows build).
const char* FindByte(const char* start, size_t count, char value);

inline char* FindByte(char* start, size_t count, char value) {
    return const_cast<char*>(FindByte(static_cast<const char*>(start), count, value));
}

// Turns every byte equal to from among the count bytes of text into to.
void ReplaceByte(char* text, size_t count, char from, char to);

// The same on up to threads threads, each taking parts of part bytes in
// turn: the in-box is blanked at the memory's speed, not one thread's.
constexpr size_t REPLACE_PART = 4u << 20;
void ReplaceByteOnThreads(char* text, size_t count, char from, char to, unsigned threads,
                          size_t part = REPLACE_PART);

// Compares two texts after folding lower-case letters to capitals, as signed
// 8-bit character values; negative, 0 or positive like strcmp.
int CompareUpper(const char* a, const char* b);

constexpr size_t TAG_VALUE_SIZE = 100;  // 99 characters and the NUL

// The value of the tag or quoted field at position: the bytes after the first
// '"' up to the next '"' or ']'; empty when a ']' comes first, the position
// is null or the text ends first. At most 99 characters. The result lives in
// a buffer of its own, one per thread, that the thread's next call overwrites.
const char* TagValue(const char* position);

// CopyText(buffer, size, TagValue(position)) without the copy between: the
// same bytes in buffer. Gives their length.
size_t CopyTagValue(char* buffer, size_t size, const char* position);

// The number at the start of a text: leading blanks skipped, an optional sign
// and the decimal digits after it, as a signed 32-bit value (0 when the text
// does not begin that way; saturated at the 32-bit limits).
int32_t LeadingNumber(const char* text);

void UpperCaseText(char* text);
void LowerCaseText(char* text);

// Cuts path at the last '.' of its file-name part (after the last '\', '/'
// or ':') or keeps it whole when that part has no dot, then appends
// extension; the result is cut to fieldSize - 1 characters.
void ReplaceExtension(char* path, size_t fieldSize, const char* extension);

template <size_t N>
void ReplaceExtension(char (&path)[N], const char* extension) {
    ReplaceExtension(path, N, extension);
}

// Everything after the last '\' or ':' (own buffer of 256 bytes).
const char* FileNamePart(const char* path);

// Everything up to and including the last '\' or ':' (own buffer of 256 bytes).
const char* DirectoryPart(const char* path);

