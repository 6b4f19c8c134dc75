// Transfer encodings, Content-Type values and encoded words.
#include "engine/mime_decode.h"

#include <cstring>

#include "engine/text.h"

namespace {

// The value of a base64 character, -1 for any other byte.
struct Base64Table {
    signed char value[256];
    constexpr Base64Table() : value() {
        for (int i = 0; i < 256; ++i) value[i] = -1;
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<signed char>(i);
            value['a' + i] = static_cast<signed char>(26 + i);
        }
        for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<signed char>(52 + i);
        value['+'] = 62;
        value['/'] = 63;
    }
};
constexpr Base64Table BASE64;

inline int Base64Value(char c) { return BASE64.value[static_cast<unsigned char>(c)]; }

inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A decoded byte as the scan keeps it: NUL becomes a blank.
inline char Kept(int byte) { return byte == 0 ? ' ' : static_cast<char>(byte); }

// Base64 quartets gathered one character at a time; padding counts as -2.
struct QuartetDecoder {
    int quad[4];
    int count = 0;

    // Takes one value; writes the bytes of a completed quartet at to.
    char* Take(int value, char* to) {
        quad[count++] = value;
        if (count < 4) return to;
        count = 0;
        *to++ = Kept((quad[0] << 2 | quad[1] >> 4) & 0xFF);
        if (quad[2] >= 0) *to++ = Kept(((quad[1] & 15) << 4 | quad[2] >> 2) & 0xFF);
        if (quad[2] >= 0 && quad[3] >= 0) *to++ = Kept(((quad[2] & 3) << 6 | quad[3]) & 0xFF);
        return to;
    }
};

// The padding rules of base64 data of chars characters, padding of them '='
// at its end (dataAfterPadding: a character came after a '=').
bool CleanBase64(size_t chars, size_t padding, bool dataAfterPadding) {
    return chars > 0 && chars % 4 == 0 && padding <= 2 && !dataAfterPadding;
}

// ---- Content-Type values ----

bool IsTokenByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
}

// Skips blanks and (unnested) comments.
void SkipBlanks(const char*& p) {
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (*p != '(') return;
        while (*p != '\0' && *p != ')') ++p;
        if (*p == ')') ++p;
    }
}

// A token into out (letters folded to lower case when fold is set); false
// when there is none or it does not fit.
bool ReadToken(const char*& p, char* out, size_t size, bool fold) {
    size_t n = 0;
    while (IsTokenByte(*p)) {
        if (n + 1 >= size) return false;
        out[n++] = fold ? static_cast<char>(FoldByte(static_cast<unsigned char>(*p))) : *p;
        ++p;
    }
    out[n] = '\0';
    return n > 0;
}

// A parameter value: a token or a quoted string (backslash escapes the next
// byte); false when it is missing, unterminated or longer than size - 1.
bool ReadParameterValue(const char*& p, char* out, size_t size) {
    if (*p != '"') return ReadToken(p, out, size, false);
    ++p;
    size_t n = 0;
    while (*p != '"') {
        if (*p == '\\' && p[1] != '\0') ++p;
        if (*p == '\0' || n + 1 >= size) return false;
        out[n++] = *p++;
    }
    ++p;
    out[n] = '\0';
    return true;
}

}  // namespace

TransferEncoding TransferEncodingOf(const char* value) {
    const char* p = value;
    SkipBlanks(p);
    char word[24];
    if (*p == '\0') return TransferEncoding::IDENTITY;
    if (!ReadToken(p, word, sizeof word, true)) return TransferEncoding::UNKNOWN;
    SkipBlanks(p);
    if (*p != '\0') return TransferEncoding::UNKNOWN;
    if (std::strcmp(word, "7bit") == 0 || std::strcmp(word, "8bit") == 0 ||
        std::strcmp(word, "binary") == 0) {
        return TransferEncoding::IDENTITY;
    }
    if (std::strcmp(word, "quoted-printable") == 0) return TransferEncoding::QUOTED_PRINTABLE;
    if (std::strcmp(word, "base64") == 0) return TransferEncoding::BASE64;
    return TransferEncoding::UNKNOWN;
}

MediaType ParseContentType(const char* value) {
    MediaType media{};
    const char* p = value;
    char type[64], subtype[64];
    SkipBlanks(p);
    // "type/subtype" as one word, with nothing between the two and the '/'.
    if (!ReadToken(p, type, sizeof type, true) || *p != '/') return media;
    ++p;
    if (!ReadToken(p, subtype, sizeof subtype, true)) return media;
    media.known = true;
    media.textPlain = std::strcmp(type, "text") == 0 && std::strcmp(subtype, "plain") == 0;
    media.multipart = std::strcmp(type, "multipart") == 0;
    media.digest = media.multipart && std::strcmp(subtype, "digest") == 0;

    bool boundarySeen = false;
    for (;;) {
        SkipBlanks(p);
        if (*p != ';') break;
        ++p;
        SkipBlanks(p);
        char name[64];
        if (!ReadToken(p, name, sizeof name, true)) break;
        SkipBlanks(p);
        if (*p != '=') break;
        ++p;
        SkipBlanks(p);
        char parameter[BOUNDARY_SIZE];
        const bool read = ReadParameterValue(p, parameter, sizeof parameter);
        if (std::strcmp(name, "boundary") == 0 && !boundarySeen) {
            boundarySeen = true;
            // A boundary longer than 70 characters, or one that cannot be
            // read, is no boundary: the message then stays as it is.
            if (read) CopyText(media.boundary, sizeof media.boundary, parameter);
        }
        if (!read) break;
    }
    return media;
}

char* DecodeQuotedPrintable(const char* from, const char* end, char* to) {
    const char* p = from;
    while (p < end) {
        const char c = *p;
        if (c == '=') {
            const char* q = p + 1;
            while (q < end && IsBlank(*q)) ++q;
            if (q == end) break;  // a soft line break whose line end lies beyond the range
            if (*q == '\n') {
                p = q + 1;
                continue;
            }
            if (*q == '\r' && q + 1 < end && q[1] == '\n') {
                p = q + 2;
                continue;
            }
            if (end - p >= 3) {
                const int high = HexValue(p[1]);
                const int low = HexValue(p[2]);
                if (high >= 0 && low >= 0) {
                    *to++ = Kept(high * 16 + low);
                    p += 3;
                    continue;
                }
            }
            *to++ = '=';
            ++p;
            continue;
        }
        if (IsBlank(c)) {
            const char* q = p;
            while (q < end && IsBlank(*q)) ++q;
            const bool atLineEnd =
                q == end || *q == '\n' || (*q == '\r' && q + 1 < end && q[1] == '\n');
            if (atLineEnd) {
                p = q;  // blanks added on the way: not part of the text
            } else {
                while (p < q) *to++ = *p++;
            }
            continue;
        }
        *to++ = c;
        ++p;
    }
    return to;
}

Base64Run FindBase64Run(const char* from, const char* end) {
    Base64Run run{false, from, from};
    size_t chars = 0, padding = 0;
    bool dataAfterPadding = false;
    const char* p = from;
    while (p < end) {
        const char* lineFeed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* next = lineFeed != nullptr ? lineFeed + 1 : end;
        const char* lineBreak = end;
        if (lineFeed != nullptr) lineBreak = lineFeed > p && lineFeed[-1] == '\r' ? lineFeed - 1 : lineFeed;
        const char* contentEnd = lineBreak;
        while (contentEnd > p && IsBlank(contentEnd[-1])) --contentEnd;
        if (contentEnd == p) {
            if (chars > 0) break;  // an empty line after the data ends it
            p = next;              // empty lines before the data are skipped
            continue;
        }
        size_t lineChars = 0, linePadding = 0;
        bool lineDataAfterPadding = false, data = true;
        for (const char* q = p; q < contentEnd; ++q) {
            if (Base64Value(*q) >= 0) {
                if (padding + linePadding > 0) lineDataAfterPadding = true;
                ++lineChars;
            } else if (*q == '=') {
                ++linePadding;
                ++lineChars;
            } else {
                data = false;
                break;
            }
        }
        // Data must end at an empty line or at the range's end: a line of
        // other bytes right after it is a fault in the data, not a footer.
        if (!data) {
            if (chars > 0) return run;
            break;
        }
        chars += lineChars;
        padding += linePadding;
        dataAfterPadding = dataAfterPadding || lineDataAfterPadding;
        run.end = next;
        run.lastBreak = lineBreak;
        p = next;
    }
    run.ok = CleanBase64(chars, padding, dataAfterPadding);
    return run;
}

char* DecodeBase64Run(const char* from, const Base64Run& run, char* to) {
    char* const start = to;
    QuartetDecoder quartets;
    for (const char* p = from; p < run.lastBreak; ++p) {
        const int value = Base64Value(*p);
        if (value >= 0) {
            to = quartets.Take(value, to);
        } else if (*p == '=') {
            to = quartets.Take(-2, to);
        }
    }
    if (to == start || to[-1] != '\n') {
        for (const char* p = run.lastBreak; p < run.end; ++p) *to++ = *p;
    }
    return to;
}

const char* EncodedWordEnd(const char* p, const char* end) {
    if (end - p < 8 || p[0] != '=' || p[1] != '?') return nullptr;
    const char* q = p + 2;
    while (q < end && *q != '?') {
        if (static_cast<unsigned char>(*q) <= ' ' || static_cast<unsigned char>(*q) >= 127) return nullptr;
        ++q;
    }
    if (q == p + 2 || end - q < 5) return nullptr;  // no charset, or no room for "?X??="
    const unsigned char encoding = FoldByte(static_cast<unsigned char>(q[1]));
    if ((encoding != 'q' && encoding != 'b') || q[2] != '?') return nullptr;
    const char* text = q + 3;
    const char* textEnd = text;
    while (textEnd < end && *textEnd != '?') {
        const unsigned char c = static_cast<unsigned char>(*textEnd);
        if (c <= ' ' || c >= 127) return nullptr;
        ++textEnd;
    }
    if (end - textEnd < 2 || textEnd[1] != '=') return nullptr;

    if (encoding == 'q') {
        for (const char* r = text; r < textEnd; ++r) {
            if (*r != '=') continue;
            if (textEnd - r < 3) return nullptr;
            const int high = HexValue(r[1]);
            const int low = HexValue(r[2]);
            if (high < 0 || low < 0) return nullptr;
            const int byte = high * 16 + low;
            if (byte == '\r' || byte == '\n') return nullptr;
            r += 2;
        }
    } else {
        size_t chars = 0, padding = 0;
        bool dataAfterPadding = false;
        QuartetDecoder quartets;
        char bytes[3];
        for (const char* r = text; r < textEnd; ++r) {
            const int value = Base64Value(*r);
            if (value >= 0) {
                dataAfterPadding = dataAfterPadding || padding > 0;
            } else if (*r == '=') {
                ++padding;
            } else {
                return nullptr;
            }
            ++chars;
            if (dataAfterPadding || padding > 2) return nullptr;
            const char* written = quartets.Take(value >= 0 ? value : -2, bytes);
            for (const char* b = bytes; b < written; ++b) {
                if (*b == '\r' || *b == '\n') return nullptr;
            }
        }
        if (text != textEnd && !CleanBase64(chars, padding, dataAfterPadding)) return nullptr;
    }
    return textEnd + 2;
}

char* DecodeEncodedWord(const char* p, const char* wordEnd, char* to) {
    const char* charsetEnd = static_cast<const char*>(std::memchr(p + 2, '?', static_cast<size_t>(wordEnd - p - 2)));
    const bool q = FoldByte(static_cast<unsigned char>(charsetEnd[1])) == 'q';
    const char* text = charsetEnd + 3;
    const char* textEnd = wordEnd - 2;
    if (q) {
        for (const char* r = text; r < textEnd; ++r) {
            if (*r == '_') {
                *to++ = ' ';
            } else if (*r == '=') {
                *to++ = Kept(HexValue(r[1]) * 16 + HexValue(r[2]));
                r += 2;
            } else {
                *to++ = *r;
            }
        }
        return to;
    }
    QuartetDecoder quartets;
    for (const char* r = text; r < textEnd; ++r) {
        to = quartets.Take(*r == '=' ? -2 : Base64Value(*r), to);
    }
    return to;
}
