// The in-memory copy of an in-box, brought to the plain form that the scan
// reads, for mail as today's systems deliver it. The in-box file itself is
// never written.
//
// Messages are told apart by their envelope lines, "From ..." or " From ..."
// at a line start (the separators of every in-box kind, whatever kind was
// chosen), taken only where a header block follows the envelope line, and by
// the start of the text. In a message whose header block is whole (every line
// a header field, ended by an empty line):
// - X-Mozilla-Status with the expunged flag (0x0008): the message is left out
//   of the copy, separator line included;
// - a text/plain body (or one without Content-Type) in quoted-printable or
//   base64 is decoded;
// - a multipart body becomes its first text/plain part, decoded, and that
//   part's Content-Type header takes the place of the message's own, at the
//   end of the header block; whatever follows the closing delimiter stays;
// - RFC 2047 encoded words in the Subject are decoded, and the Subject is
//   written on one line.
// Decoded bytes are kept as they are (no charset conversion), except that a
// NUL becomes a blank and a bare LF of a decoded text becomes CR LF where the
// text still fits. Whatever does not decode cleanly (bad base64, a part
// without an end boundary, an unknown encoding) stays exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>

// text holds size bytes, with room for one more (the scan's reserve); its
// own NUL bytes are blanks by now. The pass puts a NUL at text[size] for its
// searches. Decoding never makes text longer, so the copy is rewritten in
// place in one pass, the write position behind the read position, and
// nothing at or after text[size] is written but that NUL. Gives the new size,
// at most size; the bytes from there to the old size are no longer part of
// the text. A text without any of these forms keeps every byte.
//
// A quick first look finds where the forms may lie (see MayHoldMailForms);
// the messages before each are kept without being read, so an in-box without
// any costs that one look, and one with a few costs little more.
uint32_t NormaliseMailCopy(char* text, uint32_t size);

// The first look of NormaliseMailCopy over the whole text: false only when
// the text holds none of the forms the pass changes (no encoded word, no
// transfer encoding but 7bit, 8bit or binary, no "multipart/", no
// X-Mozilla-Status with the expunged flag). It may say true for a text the
// pass then leaves as it is.
bool MayHoldMailForms(const char* text, uint32_t size);

// The first look itself, from from on in the text [text, end): the first
// pair of bytes where one of those forms may begin or end, or null. A long
// text is looked at on up to threads threads in parts of part bytes, with
// the same answer as one thread's.
constexpr size_t LOOK_PART = 4u << 20;
const char* FirstMailForm(const char* text, const char* from, const char* end, unsigned threads,
                          size_t part = LOOK_PART);

// The pass without the first look, reading every message: the reference
// that NormaliseMailCopy must agree with, for the tests and the fuzzing.
// Same contract as NormaliseMailCopy.
uint32_t NormaliseEveryMessage(char* text, uint32_t size);
