// The MIME forms of mail text (RFC 2045, 2046, 2047): the transfer encodings
// of a body, the Content-Type header, and the encoded words of a header.
// Every decoder writes at most as many bytes as it reads, so it can decode in
// place, with the write position at or before the read position; none reads
// outside the range it is given. A decoded NUL byte is written as a blank,
// as the scan turns the file's own NUL bytes into blanks.
#pragma once

#include <cstddef>

// The Content-Transfer-Encoding of a body.
enum class TransferEncoding {
    IDENTITY,          // 7bit, 8bit, binary, or no header: the bytes as they stand
    QUOTED_PRINTABLE,  // quoted-printable
    BASE64,            // base64
    UNKNOWN,           // any other value: the body cannot be read as text
};

// The encoding a header value names (the value unfolded; letter case ignored).
TransferEncoding TransferEncodingOf(const char* value);

constexpr size_t BOUNDARY_SIZE = 71;  // a multipart boundary: 1 to 70 characters

// What a Content-Type header value says.
struct MediaType {
    bool known;                    // a type/subtype could be read
    bool textPlain;                // text/plain
    bool multipart;                // multipart/anything
    bool digest;                   // multipart/digest: its parts default to message/rfc822
    char boundary[BOUNDARY_SIZE];  // the boundary parameter; empty when none or unusable
};

// Reads a Content-Type value (unfolded, NUL-terminated): "type/subtype",
// written as one word, and the parameters after it.
MediaType ParseContentType(const char* value);

// Decodes the quoted-printable text [from, end) into to (to <= from): "=XY"
// (two hex digits, either case) is the byte XY; "=" followed by blanks and
// then a line end or the range's end is a soft line break and vanishes with
// that line end; blanks just before a line end or the range's end are
// dropped; any other "=" is kept as it stands. Gives the end of the output.
char* DecodeQuotedPrintable(const char* from, const char* end, char* to);

// The base64 data at the start of a body: its lines, each of nothing but
// base64 characters (and trailing blanks), after any empty lines. The data
// ends at an empty line (what follows it, a footer, say, stays as it is) or
// at the range's end; a line of other bytes right after it makes the data
// unclean.
struct Base64Run {
    bool ok;                // the data decodes cleanly: 4n characters, padding only at the end
    const char* end;        // just after the line end of its last line (or the range's end)
    const char* lastBreak;  // that line end's first byte (== end when the last line has none)
};

Base64Run FindBase64Run(const char* from, const char* end);

// Decodes a run that FindBase64Run found clean, from from, into to (to <=
// from). The line breaks inside the data are dropped; the last line's break
// is kept only when the decoded text does not already end with a line feed.
// Gives the end of the output.
char* DecodeBase64Run(const char* from, const Base64Run& run, char* to);

// The RFC 2047 encoded word "=?charset?Q?text?=" or "=?charset?B?text?=" that
// begins at p, within [p, end): the position just after its "?=", or null
// when there is none there or it does not decode cleanly (bad characters, bad
// padding, or a decoded CR or LF, which would break the header line).
const char* EncodedWordEnd(const char* p, const char* end);

// Decodes the encoded word [p, wordEnd) that EncodedWordEnd accepted into to
// (to <= p). Gives the end of the output.
char* DecodeEncodedWord(const char* p, const char* wordEnd, char* to);
