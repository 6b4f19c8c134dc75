// The header block of a mail message: header fields from the message's first
// line (or the line after its envelope line) down to the empty line "\r\n"
// that ends them. Used by the in-box copy's normalisation and by the reading
// of message files; both walk a block once, line by line, and never read
// past the end position they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/text.h"

// One header field: its first line "Name: value" and the continuation lines
// (beginning with a blank or a tab) that follow it.
struct HeaderField {
    const char* start;  // the first byte of the name
    const char* colon;  // the ':' just after the name
    const char* end;    // just after the LF of its last line
};

// A byte that may stand in a field name: printable ASCII but the colon.
inline bool IsFieldNameByte(unsigned char c) { return c > 32 && c < 127 && c != ':'; }

// The LF bytes of a text, found 16 bytes at a time where the processor has
// vectors, for a walk from line to line: most header lines are shorter than
// the call of memchr that would find the end of each.
class LineFeeds {
public:
    explicit LineFeeds(const char* end) : end_(end) {}

    // The first LF at or after p (p before end), or null.
    const char* From(const char* p) {
#if defined(__SSE2__)
        if (block_ != nullptr && p >= block_ && p - block_ < 16) {
            const uint32_t left = mask_ & (~0u << static_cast<unsigned>(p - block_));
            if (left != 0) return block_ + __builtin_ctz(left);
            p = block_ + 16;
        }
        const __m128i lineFeed = _mm_set1_epi8('\n');
        while (end_ - p >= 16) {
            block_ = p;
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            mask_ = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
            if (mask_ != 0) return p + __builtin_ctz(mask_);
            p += 16;
        }
        block_ = nullptr;  // the tail: no block in hand
#endif
        if (p >= end_) return nullptr;
        return static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end_ - p)));
    }

private:
    const char* end_;
    const char* block_ = nullptr;  // the 16 bytes whose LFs mask_ marks, or none
    uint32_t mask_ = 0;
};

// Walks the header block whose first line begins at line, within [line,
// end). Every line must be a field line (a name of field-name bytes, then
// ':'), a continuation line after one, or the empty line "\r\n" that ends
// the block; lines end with LF. visit(field) is called for each field in
// order, once it is complete. Gives the position just after the empty line
// (the body's first byte), or null when the block holds no field, a line is
// none of the three, or end comes first. stop, when not null, receives the
// start of the line the walk ended on (the empty line or the faulty one).
template <class Visit>
const char* WalkHeaderBlock(const char* line, const char* end, Visit&& visit,
                            const char** stop = nullptr) {
    HeaderField field{nullptr, nullptr, nullptr};
    LineFeeds lineFeeds(end);
    const char* p = line;
    while (p < end) {
        if (stop != nullptr) *stop = p;
        const char* lineFeed = lineFeeds.From(p);
        if (lineFeed == nullptr) return nullptr;
        const char* next = lineFeed + 1;
        if (p[0] == '\r' && p + 1 == lineFeed) {
            if (field.start == nullptr) return nullptr;
            visit(field);
            return next;
        }
        if (p[0] == ' ' || p[0] == '\t') {
            if (field.start == nullptr) return nullptr;
            field.end = next;
        } else {
            const char* q = p;
            while (q < lineFeed && IsFieldNameByte(static_cast<unsigned char>(*q))) ++q;
            if (q == p || *q != ':') return nullptr;
            if (field.start != nullptr) visit(field);
            field = HeaderField{p, q, next};
        }
        p = next;
    }
    if (stop != nullptr) *stop = p;
    return nullptr;
}

// True when the field's name is name, letter case ignored.
inline bool FieldNameIs(const HeaderField& field, const char* name) {
    const size_t length = static_cast<size_t>(field.colon - field.start);
    return std::strlen(name) == length && EqualsFolded(field.start, name, length);
}

// The field's value without its line ends (a continuation line keeps its
// leading blank) and without the blanks around it, copied into out (at most
// size - 1 bytes, NUL-terminated). Gives the value's length; cut is set when
// it did not fit.
size_t UnfoldedValue(const HeaderField& field, char* out, size_t size, bool& cut);

// The position just after the first LF at or after p, or end when there is none.
const char* NextLine(const char* p, const char* end);
