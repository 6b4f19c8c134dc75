// The header block of a mail message: header fields from the message's first
// line (or the line after its envelope line) down to the empty line "\r\n"
// that ends them. Used by the in-box copy's normalisation and by the reading
// of message files; both walk a block once, line by line, and never read
// past the end position they are given.
#pragma once

#include <cstddef>
#include <cstring>

// One header field: its first line "Name: value" and the continuation lines
// (beginning with a blank or a tab) that follow it.
struct HeaderField {
    const char* start;  // the first byte of the name
    const char* colon;  // the ':' just after the name
    const char* end;    // just after the LF of its last line
};

// A byte that may stand in a field name: printable ASCII but the colon.
inline bool IsFieldNameByte(unsigned char c) { return c > 32 && c < 127 && c != ':'; }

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
    const char* p = line;
    while (p < end) {
        if (stop != nullptr) *stop = p;
        const char* lineFeed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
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
bool FieldNameIs(const HeaderField& field, const char* name);

// The field's value without its line ends (a continuation line keeps its
// leading blank) and without the blanks around it, copied into out (at most
// size - 1 bytes, NUL-terminated). Gives the value's length; cut is set when
// it did not fit.
size_t UnfoldedValue(const HeaderField& field, char* out, size_t size, bool& cut);

// The position just after the first LF at or after p, or end when there is none.
const char* NextLine(const char* p, const char* end);
