// Turns a chess server's plain-text game (its move table) into a PGN game,
// allocating nothing of its own: the moves are views of the text, kept in a
// fixed array (only a game of more than MOVES_HELD moves spills into a
// vector), every other word is read where it stands, and the game is built
// in a buffer on the stack that is appended to the caller's string in a few
// pieces. Every answer is that of the plain form
// (engine/text_game_plain.cpp), which the tests hold it to.
//
// The text is read once, line by line: the lines before the table (where
// the players' line and the match line are found, and the names that every
// other " vs. " line there gives are gathered), the rows of the table,
// whose words are read as the line is walked, and the lines after them.
// The look for another mail (an envelope line, a mail header, a Subject, a
// players' line that names other players) skips the rows: a row is
// numbers, moves and clock times only, so it can hold none of them. On
// every other line " vs. " and "subject:" are found through their rarest
// letters, v and j. Lines, words and rows are looked at eight bytes at a
// time (sixteen where SSE2 is compiled in), and a line's words are taken
// from a map of them, a bit for each byte, so that no byte-by-byte walk
// stands between one word and the next.
#include "engine/text_game_pgn.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/calendar.h"
#include "engine/text.h"
#include "engine/text_game_lines.h"
#include "engine/vector_forms.h"
// After vector_forms.h.
#include "engine/vector_choice.h"

#if defined(QUENDAL_PLAIN_SEARCH)
// The reference build converts with the plain form itself.
bool ConvertTextGame(const char* begin, const char* end, bool stripRecentTags, std::string& out) {
    return ConvertTextGamePlain(begin, end, stripRecentTags, out);
}
#else
namespace {

using namespace text_game;

constexpr size_t MOVES_HELD = 1024;  // moves kept without an allocation
constexpr size_t DATE_SIZE = 11;     // "YYYY.MM.DD" and the NUL
constexpr size_t PGN_BUFFER = 4096;  // bytes of the game built before they go to the caller's string
// The most that one tag pair takes: its name, a value of at most
// MAX_TAG_VALUE bytes before escaping (twice that after), the brackets,
// quotes, blank and line end.
constexpr size_t TAG_ROOM = 2 * MAX_TAG_VALUE + 32;

inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// ---- bytes and words ----

// What a byte is to the word readers: part of a word, a blank, or the LF
// that ends a line (a blank too, for a reader that does not stop at it).
enum : unsigned char { WORD_BYTE = 0, BLANK_BYTE = 1, LINE_FEED = 2 };

struct ByteKinds {
    unsigned char kind[256];
    constexpr ByteKinds() : kind() {
        for (int b = 0; b < 256; ++b) {
            kind[b] = b == '\n' ? LINE_FEED : (b <= 0x20 || b == 0x7F) ? BLANK_BYTE : WORD_BYTE;
        }
    }
};
constexpr ByteKinds BYTE_KINDS;

inline bool IsWordByte(char c) { return BYTE_KINDS.kind[Byte(c)] == WORD_BYTE; }

// A byte of 0x80 in each byte of v that is zero, and nothing else (no
// borrow runs from one byte into the next).
inline uint64_t ZeroBytes(uint64_t v) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((v & low7) + low7) | v | low7);
}

// 0x80 in each of the eight bytes of v that is part of a word: above 0x20
// (bytes of 0x80 and more all are) and not 0x7F.
inline uint64_t WordBytes(uint64_t v) {
    // Below 0x80, adding 0x5F carries into the top bit from 0x21 on, adding
    // 1 only at 0x7F; neither carries on into the next byte.
    const uint64_t low7 = v & Every(0x7F);
    return (v | ((low7 + Every(0x7F - 0x20)) & ~(low7 + Every(0x01)))) & Every(0x80);
}

#if QUENDAL_FORMS_SSE2 && defined(__SSE2__)
// Where SSE2 is compiled in (every x86-64 build), the scanners take sixteen
// bytes at once before they go on eight at a time: a bit for each of the
// sixteen bytes at p.
#define QUENDAL_TEXT_GAME_SSE2 1

// The bytes that are part of a word: not 0x00-0x20 (signed, the bytes of
// 0x80 and more are below zero) and not 0x7F.
inline uint32_t WordMask16(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-1)),
                                                     _mm_cmplt_epi8(v, _mm_set1_epi8(0x21))),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    return static_cast<uint32_t>(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
}

// The bytes equal to c.
inline uint32_t ByteMask16(const char* p, char c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}

// The bytes whose fold is v or j.
inline uint32_t SignMask16(const char* p) {
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(0x20));
    return static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('v')), _mm_cmpeq_epi8(v, _mm_set1_epi8('j')))));
}
#endif

// The place of the first byte marked 0x80 in marks (not zero).
inline unsigned FirstMarked(uint64_t marks) { return static_cast<unsigned>(__builtin_ctzll(marks)) >> 3; }

// The marks (0x80 in a byte) of eight bytes as eight bits, the first byte's
// the lowest: the multiplication moves the mark of byte i to bit 56 + i, and
// no two of its terms meet or carry there.
inline uint64_t MarkBits(uint64_t marks) { return ((marks >> 7) * 0x0102040810204080ULL) >> 56; }

// The words of a text (its runs of non-blank bytes, as NextWord gives
// them), one after another, taken from a map of WORD_WINDOW of its bytes at
// a time: a bit for each byte that is part of a word. Taking a word is a few
// bit operations on the map, none of which waits for a walk over the bytes
// of the word before it. A window is mapped only when a word is looked for
// in it, so a reader that stops after the first words of a long line maps
// little of it.
constexpr size_t WORD_WINDOW = 32;  // bytes mapped at once, one bit each

class Words {
public:
    explicit Words(Text text) : window_(text.data()), end_(text.data() + text.size()) { Map(); }

    // The next word; empty when only blanks are left.
    Text Next() {
        while (bits_ == 0) {
            if (!MapNext()) return Text();
        }
        const char* const start = window_ + __builtin_ctz(bits_);
        // Adding the lowest bit of the run clears the run and sets the bit
        // after it, unless the run reaches the window's last byte.
        uint32_t after = bits_ + (bits_ & (0 - bits_));
        while (after == 0) {
            if (!MapNext()) return Text(start, static_cast<size_t>(end_ - start));
            if ((bits_ & 1) == 0) return Text(start, static_cast<size_t>(window_ - start));
            after = bits_ + 1;
        }
        bits_ &= after;
        return Text(start, static_cast<size_t>(window_ + __builtin_ctz(after) - start));
    }

private:
    // The bits of the (at most WORD_WINDOW) bytes from window_ on.
    void Map() {
        const size_t n = static_cast<size_t>(end_ - window_) < WORD_WINDOW ? static_cast<size_t>(end_ - window_)
                                                                          : WORD_WINDOW;
        bits_ = 0;
        size_t k = 0;
#if QUENDAL_TEXT_GAME_SSE2
        for (; k + 16 <= n; k += 16) bits_ |= WordMask16(window_ + k) << k;
#endif
        for (; k + 8 <= n; k += 8) bits_ |= static_cast<uint32_t>(MarkBits(WordBytes(Load8(window_ + k)))) << k;
        if (k < n && n >= 8) {
            // The last few bytes from the eight that end the window, whose
            // first bits (of bytes mapped already) are shifted out.
            bits_ |= static_cast<uint32_t>(MarkBits(WordBytes(Load8(window_ + n - 8))) >> (8 - (n - k))) << k;
            k = n;
        }
        for (; k < n; ++k) bits_ |= static_cast<uint32_t>(IsWordByte(window_[k]) ? 1 : 0) << k;
    }

    // The next window, when the text goes on after this one (else bits_ is
    // left empty).
    bool MapNext() {
        bits_ = 0;
        if (static_cast<size_t>(end_ - window_) <= WORD_WINDOW) return false;
        window_ += WORD_WINDOW;
        Map();
        return true;
    }

    const char* window_;
    const char* end_;
    uint32_t bits_ = 0;
};

// The words of a row line of fewer than 64 bytes, from a map of them: a bit
// for each byte of the line that is part of a word. Each word is taken from
// the map with a few bit operations, none of which waits for the word
// before it, as a byte-by-byte walk along the line would.
class MappedWords {
public:
    // Maps the line that begins at p, before end; false when it holds 64
    // bytes or more before its LF (or the text's end). length is then the
    // line's length without its LF.
    bool Map(const char* p, const char* end, size_t& length) {
        line_ = p;
        bits_ = 0;
        size_t k = 0;
#if QUENDAL_TEXT_GAME_SSE2
        for (; k < 64 && end - (p + k) >= 16; k += 16) {
            bits_ |= static_cast<uint64_t>(WordMask16(p + k)) << k;
            const uint32_t lf = ByteMask16(p + k, '\n');
            if (lf != 0) return Ends(k + static_cast<size_t>(__builtin_ctz(lf)), length);
        }
#endif
        for (; k < 64; k += 8) {
            const char* const block = p + k;
            if (end - block < 8) {
                // The text's last bytes, one by one: at most 63 in all.
                const size_t left = static_cast<size_t>(end - block);
                for (size_t i = 0; i < left; ++i) {
                    if (block[i] == '\n') return Ends(k + i, length);
                    bits_ |= static_cast<uint64_t>(IsWordByte(block[i]) ? 1 : 0) << (k + i);
                }
                return Ends(k + left, length);
            }
            const uint64_t v = Load8(block);
            bits_ |= MarkBits(WordBytes(v)) << k;
            const uint64_t lf = FirstZeroBytes(v ^ Every('\n'));
            if (lf != 0) return Ends(k + FirstMarked(lf), length);
        }
        return false;
    }

    // The next word: the lowest run of bits. Adding the run's lowest bit
    // clears it and sets the bit after it (there is one: the line is
    // shorter than 64 bytes).
    Text Next() {
        if (bits_ == 0) return Text();
        const unsigned start = static_cast<unsigned>(__builtin_ctzll(bits_));
        const uint64_t after = bits_ + (bits_ & (0 - bits_));
        const unsigned stop = static_cast<unsigned>(__builtin_ctzll(after));
        bits_ &= after;
        return Text(line_ + start, stop - start);
    }

private:
    // The bits of the bytes after the line's end are dropped.
    bool Ends(size_t n, size_t& length) {
        length = n;
        bits_ &= (static_cast<uint64_t>(1) << n) - 1;
        return true;
    }

    const char* line_ = nullptr;
    uint64_t bits_ = 0;
};

// The weekday and month names (three letters each) as numbers of their
// three folded bytes, so that a word is told by one comparison with each.
constexpr uint32_t NameKey(unsigned char a, unsigned char b, unsigned char c) {
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16;
}

constexpr unsigned char AsciiLower(char c) {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

struct DateNames {
    uint32_t weekdays[7] = {};
    uint32_t months[12] = {};
    bool threeLetters = true;  // every name has three letters
    constexpr DateNames() {
        for (int d = 0; d < 7; ++d) Put(weekdays[d], WEEKDAY_ABBREVS[d]);
        for (int m = 0; m < 12; ++m) Put(months[m], MONTH_ABBREVS[m]);
    }
    constexpr void Put(uint32_t& key, const char* name) {
        threeLetters = threeLetters && name[0] != '\0' && name[1] != '\0' && name[2] != '\0' && name[3] == '\0';
        if (threeLetters) key = NameKey(AsciiLower(name[0]), AsciiLower(name[1]), AsciiLower(name[2]));
    }
};
constexpr DateNames DATE_NAMES;
static_assert(DATE_NAMES.threeLetters, "the weekday and month names are compared as three letters");

// The key of a word of three bytes, folded; 0 (no name's key) for any other.
inline uint32_t WordKey(Text word) {
    if (word.size() != 3) return 0;
    return NameKey(FoldByte(Byte(word[0])), FoldByte(Byte(word[1])), FoldByte(Byte(word[2])));
}

// EqualsFold and StartsWithFold against a NUL-terminated name, which is
// read up to its NUL only, without measuring it first.
inline bool StartsWithName(Text text, const char* name) {
    for (size_t i = 0; name[i] != '\0'; ++i) {
        if (i >= text.size() || FoldByte(Byte(text[i])) != FoldByte(Byte(name[i]))) return false;
    }
    return true;
}

inline bool EqualsName(Text text, const char* name) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (name[i] == '\0' || FoldByte(Byte(text[i])) != FoldByte(Byte(name[i]))) return false;
    }
    return name[text.size()] == '\0';
}

// What a byte can be in a move or a clock time.
enum : unsigned char {
    FILE_LETTER = 1,   // a-h
    RANK_DIGIT = 2,    // 1-8
    PIECE_LETTER = 4,  // K Q R B N
    DIGIT = 8,         // 0-9
    CLOCK_BYTE = 16,   // a digit, ':' or '.'
};

struct MoveBytes {
    unsigned char kind[256];
    constexpr MoveBytes() : kind() {
        for (int b = 'a'; b <= 'h'; ++b) kind[b] |= FILE_LETTER;
        for (int b = '1'; b <= '8'; ++b) kind[b] |= RANK_DIGIT;
        for (int b : {'K', 'Q', 'R', 'B', 'N'}) kind[b] |= PIECE_LETTER;
        for (int b = '0'; b <= '9'; ++b) kind[b] |= DIGIT | CLOCK_BYTE;
        kind[':'] |= CLOCK_BYTE;
        kind['.'] |= CLOCK_BYTE;
    }
};
constexpr MoveBytes MOVE_BYTES;

inline bool Is(char c, unsigned char kind) { return (MOVE_BYTES.kind[Byte(c)] & kind) != 0; }

// IsClockToken by the byte table, without a branch on each byte.
inline bool IsClockWord(Text t) {
    if (t.size() < 3 || t.front() != '(' || t.back() != ')') return false;
    unsigned char all = CLOCK_BYTE, any = 0;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        const unsigned char kind = MOVE_BYTES.kind[Byte(t[i])];
        all &= kind;
        any |= kind;
    }
    return all != 0 && (any & DIGIT) != 0;
}

// IsMoveToken by the byte table, its forms told apart by the first byte.
inline bool IsMoveWord(Text t) {
    size_t n = t.size();
    if (n != 0 && (t[n - 1] == '+' || t[n - 1] == '#')) --n;
    if (n < 2) return false;
    const char* const c = t.data();
    if (Is(c[0], PIECE_LETTER)) {
        // A drop of a piece other than the king, or the piece, an optional
        // file, rank and capture, and the square.
        if (n == 4 && c[1] == '@') return c[0] != 'K' && Is(c[2], FILE_LETTER) && Is(c[3], RANK_DIGIT);
        if (n < 3 || !Is(c[n - 2], FILE_LETTER) || !Is(c[n - 1], RANK_DIGIT)) return false;
        size_t from = 1, stop = n - 2;
        if (stop > from && c[stop - 1] == 'x') --stop;
        if (from < stop && Is(c[from], FILE_LETTER)) ++from;
        if (from < stop && Is(c[from], RANK_DIGIT)) ++from;
        return from == stop;
    }
    if (c[0] == 'O') return (n == 3 && std::memcmp(c, "O-O", 3) == 0) || (n == 5 && std::memcmp(c, "O-O-O", 5) == 0);
    if (n == 4 && c[1] == '@') return c[0] == 'P' && Is(c[2], FILE_LETTER) && Is(c[3], RANK_DIGIT);
    // A pawn's move or capture, and its promotion exactly when it reaches
    // the last rank.
    bool promotes = false;
    if (c[n - 2] == '=') {
        if (!Is(c[n - 1], PIECE_LETTER)) return false;
        promotes = true;
        n -= 2;
    }
    char target = 0;
    if (n == 2 && Is(c[0], FILE_LETTER) && Is(c[1], RANK_DIGIT)) {
        target = c[1];
    } else if (n == 4 && Is(c[0], FILE_LETTER) && c[1] == 'x' && Is(c[2], FILE_LETTER) && Is(c[3], RANK_DIGIT) &&
               (c[0] - c[2] == 1 || c[2] - c[0] == 1)) {
        target = c[3];
    } else {
        return false;
    }
    return promotes == (target == '1' || target == '8');
}

// The next word of a row from p, which moves past it: blanks other than the
// LF are skipped first. Empty when the line (or the text) ends first; p is
// then at the LF or at the text's end.
inline Text NextRowWord(const char*& p, const char* end) {
    while (p < end && BYTE_KINDS.kind[Byte(*p)] == BLANK_BYTE) ++p;
    const char* start = p;
    while (p < end && IsWordByte(*p)) ++p;
    return Text(start, static_cast<size_t>(p - start));
}

// ---- lines ----

// A line of the text, as LineCursor gives it: [begin, end) without its LF
// and without a CR before that LF; next is where the line after it begins
// (the text's end after the last line).
struct Line {
    const char* begin;
    const char* end;
    const char* next;
    Text View() const { return Text(begin, static_cast<size_t>(end - begin)); }
};

// The line that begins at p, before textEnd: its LF is looked for eight
// bytes at a time.
Line LineAt(const char* p, const char* textEnd) {
    const char* q = p;
    const char* lf = nullptr;
    for (; textEnd - q >= 8 && lf == nullptr; q += 8) {
        const uint64_t lfs = FirstZeroBytes(Load8(q) ^ Every('\n'));
        if (lfs != 0) lf = q + FirstMarked(lfs);
    }
    for (; lf == nullptr && q < textEnd; ++q) {
        if (*q == '\n') lf = q;
    }
    Line line{p, lf != nullptr ? lf : textEnd, lf != nullptr ? lf + 1 : textEnd};
    if (line.end > line.begin && line.end[-1] == '\r') --line.end;
    return line;
}

// Where a line's first " vs. " begins (null when it holds none), and
// whether it holds "subject:", letter case ignored either way.
struct LineSigns {
    const char* vs = nullptr;
    bool subject = false;
};

// Compares the patterns around at, a byte of the line that begins at
// lineBegin. Neither pattern holds a CR or an LF, so one that is found after
// lineBegin lies inside the line: only the text's end bounds it.
inline void SignAt(const char* at, const char* lineBegin, const char* textEnd, LineSigns& signs) {
    const unsigned char folded = Byte(*at) | 0x20;
    if (folded == 'v') {
        if (signs.vs == nullptr && at > lineBegin && textEnd - at >= 4 && at[-1] == ' ' &&
            (Byte(at[1]) | 0x20) == 's' && at[2] == '.' && at[3] == ' ')
            signs.vs = at - 1;
    } else if (folded == 'j' && at - lineBegin >= 3 && textEnd - at >= 5 && EqualsFolded(at - 3, "subject:", 8)) {
        signs.subject = true;
    }
}

// The line that begins at p, before textEnd, and its signs, in one pass
// over its bytes, eight at a time: its LF is found, and the bytes whose fold
// is v or j (byte | 0x20 is 'v' or 'j' for exactly those), around which the
// patterns are compared (and around the few others that FirstZeroBytes may
// show).
Line ScanLine(const char* p, const char* textEnd, LineSigns& signs) {
    signs = LineSigns();
    const char* q = p;
    const char* lf = nullptr;
#if QUENDAL_TEXT_GAME_SSE2
    for (; textEnd - q >= 16 && lf == nullptr; q += 16) {
        uint32_t hits = SignMask16(q);
        const uint32_t lfs = ByteMask16(q, '\n');
        if (lfs != 0) {
            lf = q + __builtin_ctz(lfs);
            hits &= (lfs & (0 - lfs)) - 1;  // the bytes before the LF only
        }
        for (; hits != 0; hits &= hits - 1) SignAt(q + __builtin_ctz(hits), p, textEnd, signs);
    }
#endif
    for (; textEnd - q >= 8 && lf == nullptr; q += 8) {
        const uint64_t v = Load8(q);
        const uint64_t folded = v | Every(0x20);
        uint64_t hits = FirstZeroBytes(folded ^ Every('v')) | FirstZeroBytes(folded ^ Every('j'));
        const uint64_t lfs = FirstZeroBytes(v ^ Every('\n'));
        if (lfs != 0) {
            lf = q + FirstMarked(lfs);
            hits &= (lfs & (0 - lfs)) - 1;  // the bytes before the LF only
        }
        for (; hits != 0; hits &= hits - 1) SignAt(q + FirstMarked(hits), p, textEnd, signs);
    }
    for (; lf == nullptr && q < textEnd; ++q) {
        if (*q == '\n') {
            lf = q;
        } else {
            const unsigned char folded = Byte(*q) | 0x20;
            if (folded == 'v' || folded == 'j') SignAt(q, p, textEnd, signs);
        }
    }
    Line line{p, lf != nullptr ? lf : textEnd, lf != nullptr ? lf + 1 : textEnd};
    if (line.end > line.begin && line.end[-1] == '\r') --line.end;
    return line;
}

// For each byte, the mail headers (bit i for MAIL_HEADERS[i]) that begin
// with it, letter case ignored. MAIL_HEADERS is no constant expression, so
// the table is made when the program starts.
struct HeaderStarts {
    unsigned char headers[256];
    HeaderStarts() : headers() {
        for (size_t i = 0; i < sizeof MAIL_HEADERS / sizeof MAIL_HEADERS[0]; ++i) {
            const unsigned char first = AsciiLower(MAIL_HEADERS[i][0]);
            headers[first] |= static_cast<unsigned char>(1u << i);
            if (first >= 'a' && first <= 'z') headers[first - 'a' + 'A'] |= static_cast<unsigned char>(1u << i);
        }
    }
};
const HeaderStarts HEADER_STARTS;
static_assert(sizeof MAIL_HEADERS / sizeof MAIL_HEADERS[0] <= 8, "a byte holds a bit for each mail header");

// The envelope line or a header of a mail at the line's start: only the
// headers that begin with the line's first byte are compared.
inline bool BeginsMailHeader(const Line& line) {
    if (line.begin == line.end) return false;
    for (unsigned headers = HEADER_STARTS.headers[Byte(*line.begin)]; headers != 0; headers &= headers - 1) {
        if (StartsWithName(line.View(), MAIL_HEADERS[__builtin_ctz(headers)])) return true;
    }
    return false;
}

// IsRuleLine of the line that begins at p, read in one pass with the look
// for its LF, eight bytes at a time: two dashes first, then dashes and
// blanks only. Where the line after the rule begins (the text's end after
// the last line), or null when the line is no rule.
const char* RuleEnd(const char* p, const char* textEnd) {
    while (p < textEnd && BYTE_KINDS.kind[Byte(*p)] == BLANK_BYTE) ++p;
    if (textEnd - p < 2 || p[0] != '-' || p[1] != '-') return nullptr;
    p += 2;
#if QUENDAL_TEXT_GAME_SSE2
    for (; textEnd - p >= 16; p += 16) {
        uint32_t others = WordMask16(p) & ~ByteMask16(p, '-');
        const uint32_t lfs = ByteMask16(p, '\n');
        if (lfs != 0) {
            others &= (lfs & (0 - lfs)) - 1;  // the bytes before the LF only
            return others == 0 ? p + __builtin_ctz(lfs) + 1 : nullptr;
        }
        if (others != 0) return nullptr;
    }
#endif
    for (; textEnd - p >= 8; p += 8) {
        const uint64_t v = Load8(p);
        uint64_t others = WordBytes(v) & ~ZeroBytes(v ^ Every('-'));
        const uint64_t lfs = FirstZeroBytes(v ^ Every('\n'));
        if (lfs != 0) {
            others &= (lfs & (0 - lfs)) - 1;  // the bytes before the LF only
            return others == 0 ? p + FirstMarked(lfs) + 1 : nullptr;
        }
        if (others != 0) return nullptr;
    }
    for (; p < textEnd; ++p) {
        if (*p == '\n') return p + 1;
        if (*p != '-' && IsWordByte(*p)) return nullptr;
    }
    return textEnd;
}

// ReadMoveHeader: "Move", White's name and Black's name, nothing else.
template <class Words>
bool MoveHeaderWords(Words& words, Text& white, Text& black) {
    if (!EqualsName(words.Next(), "Move")) return false;
    white = words.Next();
    black = words.Next();
    return !white.empty() && !black.empty() && words.Next().empty();
}

// The header's words are taken from one map of the line when it is shorter
// than 64 bytes, as a row's are.
bool IsMoveHeader(const Line& line, const char* textEnd, Text& white, Text& black) {
    MappedWords mapped;
    size_t length = 0;
    if (mapped.Map(line.begin, textEnd, length)) return MoveHeaderWords(mapped, white, black);
    Words words(line.View());
    return MoveHeaderWords(words, white, black);
}

// The header and the rule of TableStartsAt, for a line whose first word
// begins with m.
bool HeaderAndRuleAt(const Line& line, const char* textEnd, Text& white, Text& black, const char*& ruleEnd) {
    if (!IsMoveHeader(line, textEnd, white, black) || line.next >= textEnd) return false;
    const char* const end = RuleEnd(line.next, textEnd);
    if (end == nullptr) return false;
    ruleEnd = end;
    return true;
}

// A "Move" header with its rule of dashes on the next line; ruleEnd is where
// the line after the rule begins. Only a line whose first word begins with
// m can be a header, which is looked at (where the line is read) before the
// header is.
inline bool TableStartsAt(const Line& line, const char* textEnd, Text& white, Text& black, const char*& ruleEnd) {
    const char* p = line.begin;
    while (p < line.end && !IsWordByte(*p)) ++p;
    return p != line.end && (Byte(*p) | 0x20) == 'm' && HeaderAndRuleAt(line, textEnd, white, black, ruleEnd);
}

// A " vs. " line read once, where it is found: the words that must begin
// with the table's players' names, as NamesThePlayers reads them (the word
// just before " vs. " without White's rating in parentheses and without an
// opening parenthesis, and the word after it up to a blank or a
// parenthesis), and the players' line's pieces, as ReadPlayersLine reads
// them, for the one that turns out to be the players' line. Both readings
// take the same words from the line; they differ only in the parentheses.
struct VsLine {
    Text before, after;     // the words that must begin with the names
    PlayersLine players;    // the pieces of a players' line
    bool readable = false;  // ReadPlayersLine's answer
};

inline Text Between(const char* from, const char* to) { return Text(from, static_cast<size_t>(to - from)); }

// The line is read with pointers into it, each byte walked once or twice at
// most, and without a call to search it.
void ReadVsLine(Text line, size_t vs, VsLine& read) {
    PlayersLine& players = read.players;
    players = PlayersLine();
    read.readable = true;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* left = begin + vs;  // the end of what is left of " vs. ", blanks dropped
    while (left > begin && IsBlank(left[-1])) --left;
    if (left > begin && left[-1] == ')') {
        const char* open = left - 1;
        while (open > begin && open[-1] != '(') --open;
        if (open == begin) {
            read.readable = false;
        } else {
            players.whiteRating = Between(open, left - 1);
            left = open - 1;
            while (left > begin && IsBlank(left[-1])) --left;
        }
    }
    const char* start = left;
    while (start > begin && !IsBlank(start[-1])) --start;
    players.white = Between(start, left);
    while (start < left && *start == '(') ++start;
    read.before = Between(start, left);

    const char* right = begin + vs + 5;
    while (right < end && IsBlank(*right)) ++right;
    const char* word = right;
    const char* close = nullptr;  // the first ')' in the word after " vs. "
    while (right < end && !IsBlank(*right) && *right != '(') {
        if (*right == ')' && close == nullptr) close = right;
        ++right;
    }
    players.black = Between(word, right);
    read.after = Between(word, close != nullptr ? close : right);
    while (right < end && IsBlank(*right)) ++right;
    if (right < end && *right == '(') {
        const char* const open = right;
        while (right < end && *right != ')') ++right;
        if (right == end) {
            read.readable = false;
            return;
        }
        players.blackRating = Between(open + 1, right);
        ++right;
        while (right < end && IsBlank(*right)) ++right;
    }
    if (end - right >= 3 && right[0] == '-' && right[1] == '-' && right[2] == '-') {
        right += 3;
        while (right < end && IsBlank(*right)) ++right;
        const char* last = end;
        while (last > right && IsBlank(last[-1])) --last;
        players.dateText = Between(right, last);
    }
    read.readable = read.readable && !players.white.empty() && !players.black.empty();
}

// The longest start of a that b begins with as well, letter case ignored.
Text CommonStart(Text a, Text b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && FoldByte(Byte(a[n])) == FoldByte(Byte(b[n]))) ++n;
    return a.substr(0, n);
}

// The names that the " vs. " lines before the rows give, kept as the
// longest start that all their words before " vs. " share and the one that
// all their words after it share: a name begins every one of those words
// exactly when it begins the shared start, so the lines need not be kept
// until the table's header tells the names.
struct NamesGiven {
    bool any = false;
    Text before, after;

    void Add(const VsLine& read) {
        before = any ? CommonStart(before, read.before) : read.before;
        after = any ? CommonStart(after, read.after) : read.after;
        any = true;
    }
    bool Name(Text white, Text black) const {
        return !any || (StartsWithFold(before, white) && StartsWithFold(after, black));
    }
};

// What the lines before the rows say of the table.
struct BeforeRows {
    TableSetting setting;
    VsLine players;                   // the players' line, read
    const char* rowsStart = nullptr;  // where the line after the rule begins
};

// Finds the header and its rule; the nearest " vs. " line before them is
// the players' line, and the line after it names the match; names gathers
// what every " vs. " line up to the header gives. False when the text holds
// no table, or when a line before it shows another mail.
bool ReadBeforeRows(const char* textBegin, const char* textEnd, BeforeRows& before, NamesGiven& names) {
    TableSetting& setting = before.setting;
    bool afterPlayers = false;
    VsLine read;
    for (const char* p = textBegin; p < textEnd;) {
        LineSigns signs;
        const Line line = ScanLine(p, textEnd, signs);
        if (signs.subject || BeginsMailHeader(line)) return false;
        if (signs.vs != nullptr) {
            ReadVsLine(line.View(), static_cast<size_t>(signs.vs - line.begin), read);
            names.Add(read);
        }
        if (TableStartsAt(line, textEnd, setting.headerWhite, setting.headerBlack, before.rowsStart)) return true;
        if (afterPlayers) {
            setting.matchText = line.View();
            setting.haveMatch = true;
        }
        afterPlayers = false;
        if (signs.vs != nullptr) {
            setting.playersText = line.View();
            setting.havePlayers = true;
            setting.haveMatch = false;
            before.players = read;
            afterPlayers = true;
        }
        p = line.next;
    }
    return false;
}

// ---- the rows and the end line ----

// The moves of the table, in order. The held moves are plain pairs of
// pointer and length, left unset until added: an array of views would be
// cleared whole (16 KiB) for every game converted.
class MoveList {
public:
    void Add(Text move) {
        if (count_ < MOVES_HELD) {
            held_[count_] = HeldMove{move.data(), move.size()};
        } else {
            more_.push_back(move);
        }
        ++count_;
    }
    size_t Count() const { return count_; }
    Text operator[](size_t i) const {
        return i < MOVES_HELD ? Text(held_[i].data, held_[i].size) : more_[i - MOVES_HELD];
    }

private:
    struct HeldMove {
        const char* data;
        size_t size;
    };
    HeldMove held_[MOVES_HELD];
    std::vector<Text> more_;
    size_t count_ = 0;
};

// The words of a longer row line, read byte by byte from p, which ends at
// the line's LF (or the text's end) once they are all read.
class WalkedWords {
public:
    WalkedWords(const char* p, const char* end) : p_(p), end_(end) {}
    Text Next() { return NextRowWord(p_, end_); }

private:
    const char* p_;
    const char* end_;
};

// A row as ReadRow reads it, its words taken from words in turn.
template <class Words>
RowKind ReadRowWords(Words& words, long expected, Text& white, Text& black) {
    const Text number = words.Next();
    // Each result that begins with a digit has '-' or '/' after it.
    if (number.empty() || !IsDigit(number[0]) ||
        (number.size() >= 3 && (number[1] == '-' || number[1] == '/') && IsResultToken(number)))
        return RowKind::NotRow;
    const size_t digits = number.size() - 1;
    if (number[digits] != '.' || digits > MAX_NUMBER_DIGITS) return RowKind::Broken;
    long value = 0;
    for (size_t i = 0; i < digits; ++i) {
        if (!IsDigit(number[i])) return RowKind::Broken;
        value = value * 10 + (number[i] - '0');
    }
    if (value != expected) return RowKind::Broken;
    white = words.Next();
    if (!IsMoveWord(white)) return RowKind::Broken;
    Text word = words.Next();
    if (IsClockWord(word)) word = words.Next();
    if (word.empty()) return RowKind::WhiteOnly;
    if (!IsMoveWord(word)) return RowKind::Broken;
    black = word;
    word = words.Next();
    if (IsClockWord(word)) word = words.Next();
    return word.empty() ? RowKind::Full : RowKind::Broken;
}

// The row that begins at p; next is where the line after it begins.
RowKind ReadRowAt(const char* p, const char* end, long expected, Text& white, Text& black, const char*& next) {
    MappedWords mapped;
    size_t length = 0;
    if (mapped.Map(p, end, length)) {
        next = p + length < end ? p + length + 1 : end;
        return ReadRowWords(mapped, expected, white, black);
    }
    next = LineAt(p, end).next;
    WalkedWords walked(p, end);
    return ReadRowWords(walked, expected, white, black);
}

// "{end text} result", or the result alone; the end text's words are read
// from comment when the game is written.
struct EndLine {
    Text comment;
    bool hasComment = false;
    Text result;
};

// The end line without the blanks before it: rest begins with a word's
// byte. The result and what follows it are a few bytes, walked one by one.
bool ReadEndLine(Text rest, EndLine& endLine) {
    if (rest.front() == '{') {
        size_t close = rest.find('}');
        if (close == Text::npos) return false;
        endLine.comment = rest.substr(1, close - 1);
        endLine.hasComment = true;
        rest.remove_prefix(close + 1);
    }
    const char* p = rest.data();
    const char* const end = p + rest.size();
    while (p < end && !IsWordByte(*p)) ++p;
    const char* const result = p;
    while (p < end && IsWordByte(*p)) ++p;
    endLine.result = Text(result, static_cast<size_t>(p - result));
    while (p < end && !IsWordByte(*p)) ++p;
    return p == end && IsResultToken(endLine.result);
}

// The rows from p, numbered from 1 without a gap (only the last may hold
// White's move alone), then the end line with the result, after blank lines
// if any. rowsEnd is where the line after the last row begins. False when a
// row is broken or the end line is missing.
bool ReadRows(const char* p, const char* textEnd, MoveList& moves, EndLine& endLine, const char*& rowsEnd) {
    long expected = 1;
    bool whiteAlone = false;
    rowsEnd = p;
    for (;;) {
        if (p >= textEnd) return false;
        Text white, black;
        const char* next = nullptr;
        const RowKind kind = ReadRowAt(p, textEnd, expected, white, black, next);
        if (kind == RowKind::NotRow) break;
        if (kind == RowKind::Broken || whiteAlone) return false;
        moves.Add(white);
        if (kind == RowKind::Full) {
            moves.Add(black);
        } else {
            whiteAlone = true;
        }
        ++expected;
        p = next;
        rowsEnd = p;
    }
    Line line = LineAt(p, textEnd);
    const char* first = line.begin;
    for (;;) {
        while (first < line.end && !IsWordByte(*first)) ++first;
        if (first < line.end) break;
        // A blank line.
        if (line.next >= textEnd) return false;
        line = LineAt(line.next, textEnd);
        first = line.begin;
    }
    return ReadEndLine(Text(first, static_cast<size_t>(line.end - first)), endLine);
}

// Whether the lines from p on (those after the rows) show more than the
// game: another mail, a players' line that names other players, or a
// second table, which converting the first one only would lose.
bool HoldsMoreAfterRows(const char* p, const char* textEnd, Text white, Text black) {
    while (p < textEnd) {
        LineSigns signs;
        const Line line = ScanLine(p, textEnd, signs);
        if (signs.subject || BeginsMailHeader(line)) return true;
        if (signs.vs != nullptr) {
            VsLine read;
            ReadVsLine(line.View(), static_cast<size_t>(signs.vs - line.begin), read);
            if (!StartsWithFold(read.before, white) || !StartsWithFold(read.after, black)) return true;
        }
        Text otherWhite, otherBlack;
        const char* ruleEnd = nullptr;
        if (TableStartsAt(line, textEnd, otherWhite, otherBlack, ruleEnd)) return true;
        p = line.next;
    }
    return false;
}

// ---- the players' line, the date and the match ----

void PutTwoDigits(char* at, long value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
}

// "YYYY.MM.DD" from a four-digit year and a valid month and day.
void PutDate(char (&date)[DATE_SIZE], Text year, long month, long day) {
    std::memcpy(date, year.data(), 4);
    date[4] = '.';
    PutTwoDigits(date + 5, month);
    date[7] = '.';
    PutTwoDigits(date + 8, day);
    date[10] = '\0';
}

// 1999.09.28 (or with - or / between the numbers).
bool ReadNumericDate(Text word, char (&date)[DATE_SIZE]) {
    if (word.size() != 10 || !IsDigits(word.substr(0, 4)) || !IsDigits(word.substr(5, 2)) ||
        !IsDigits(word.substr(8, 2)))
        return false;
    char sep = word[4];
    if ((sep != '.' && sep != '-' && sep != '/') || word[7] != sep) return false;
    long month = (word[5] - '0') * 10 + (word[6] - '0');
    long day = (word[8] - '0') * 10 + (word[9] - '0');
    if (!ValidDate(month, day)) return false;
    PutDate(date, word.substr(0, 4), month, day);
    return true;
}

// ReadSmallNumber, read here: a number of at most six digits, and nothing
// else.
bool ReadNumber(Text t, long& value) {
    if (t.empty() || t.size() > MAX_NUMBER_DIGITS) return false;
    long read = 0;
    for (char c : t) {
        if (!IsDigit(c)) return false;
        read = read * 10 + (c - '0');
    }
    value = read;
    return true;
}

// The words of a date, one after another, without the commas after them;
// a word of commas alone is no word. A date is a few short words, which are
// walked byte by byte.
class DateWords {
public:
    explicit DateWords(Text text) : p_(text.data()), end_(text.data() + text.size()) {}

    // The next word as NextWord gives it, commas and all.
    Text NextRaw() {
        while (p_ < end_ && !IsWordByte(*p_)) ++p_;
        const char* const start = p_;
        while (p_ < end_ && IsWordByte(*p_)) ++p_;
        return Text(start, static_cast<size_t>(p_ - start));
    }
    Text Next() {
        for (Text w = NextRaw(); !w.empty(); w = NextRaw()) {
            w = WithoutCommas(w);
            if (!w.empty()) return w;
        }
        return Text();
    }
    static Text WithoutCommas(Text w) {
        while (!w.empty() && w.back() == ',') w.remove_suffix(1);
        return w;
    }

private:
    const char* p_;
    const char* const end_;
};

// Sun Mar 23, 3:28 CST 1997: an optional weekday, the month, the day, and the
// first four-digit word after them as the year; firstWord is the text's
// first word, rest its words after it.
bool ReadWordDate(Text firstWord, DateWords& rest, char (&date)[DATE_SIZE]) {
    Text first = DateWords::WithoutCommas(firstWord);
    if (first.empty()) first = rest.Next();
    bool weekday = false;
    const uint32_t firstKey = WordKey(first);
    for (uint32_t key : DATE_NAMES.weekdays) weekday = weekday || key == firstKey;
    const Text monthWord = weekday ? rest.Next() : first;
    const Text dayWord = rest.Next();
    if (monthWord.empty() || dayWord.empty()) return false;
    long month = 0;
    const uint32_t monthKey = WordKey(monthWord);
    for (long m = 0; m < 12; ++m) {
        if (DATE_NAMES.months[m] == monthKey) month = m + 1;
    }
    long day = 0;
    if (month == 0 || dayWord.size() > 2 || !ReadNumber(dayWord, day) || !ValidDate(month, day)) return false;
    for (Text y = rest.Next(); !y.empty(); y = rest.Next()) {
        if (y.size() == 4 && IsDigits(y)) {
            PutDate(date, y, month, day);
            return true;
        }
    }
    return false;
}

void GameDate(Text dateText, char (&date)[DATE_SIZE]) {
    DateWords words(dateText);
    const Text first = words.NextRaw();
    if (ReadNumericDate(first, date) || ReadWordDate(first, words, date)) return;
    std::memcpy(date, "????.??.??", DATE_SIZE);
}

// What the line after the players' line says of the match.
struct MatchLine {
    bool named = false;   // it names the match: Event is eventWords, in lower case, and "match"
    Text eventWords;      // the words before the word "match"
    bool spaced = false;  // eventWords is its words with one ' ' after each, as Event takes them
    Text variant;         // their last word when it names a variant, else empty
    bool clock = false;   // the clock was read
    long minutes = 0, seconds = 0;
};

bool IsVariantWord(Text word) {
    const unsigned char first = FoldByte(Byte(word[0]));
    for (const char* variant : VARIANT_KINDS) {
        if (first == Byte(variant[0]) && StartsWithName(word, variant)) return true;
    }
    return false;
}

// Whether the label (in lower case, at least eight bytes, its last byte a
// colon) ends at the colon at colon, letter case ignored: its first and its
// last eight bytes are compared, only the line's side folded. start is the
// line's start, before which nothing is read.
template <size_t N>
inline bool LabelEndsAt(const char* colon, const char* start, const char (&label)[N]) {
    constexpr size_t n = N - 1;
    static_assert(n >= 8, "a label is compared eight bytes at a time");
    if (static_cast<size_t>(colon + 1 - start) < n) return false;
    const char* const at = colon + 1 - n;
    return FoldLetters8(Load8(at)) == Load8(label) && FoldLetters8(Load8(at + n - 8)) == Load8(label + n - 8);
}

// Where the clock's labels "initial time:" and "increment:" first end in
// line (npos for one that it lacks). A label ends in its only colon, so
// both are looked for at the line's colons, found eight bytes at a time
// (sixteen where SSE2 is compiled in), in one walk along them.
void FindClockLabels(Text line, size_t& initialEnd, size_t& incrementEnd) {
    initialEnd = incrementEnd = Text::npos;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    auto atColon = [&](const char* colon) {
        if (initialEnd == Text::npos && LabelEndsAt(colon, begin, "initial time:"))
            initialEnd = static_cast<size_t>(colon + 1 - begin);
        if (incrementEnd == Text::npos && LabelEndsAt(colon, begin, "increment:"))
            incrementEnd = static_cast<size_t>(colon + 1 - begin);
        return initialEnd != Text::npos && incrementEnd != Text::npos;
    };
    const char* p = begin;
#if QUENDAL_TEXT_GAME_SSE2
    for (; end - p >= 16; p += 16) {
        for (uint32_t colons = ByteMask16(p, ':'); colons != 0; colons &= colons - 1) {
            if (atColon(p + __builtin_ctz(colons))) return;
        }
    }
#endif
    for (; end - p >= 8; p += 8) {
        // ZeroBytes marks the colons and nothing else.
        for (uint64_t colons = ZeroBytes(Load8(p) ^ Every(':')); colons != 0; colons &= colons - 1) {
            if (atColon(p + FirstMarked(colons))) return;
        }
    }
    for (; p < end; ++p) {
        if (*p == ':' && atColon(p)) return;
    }
}

// The number at after (where a label ends) and the unit word after it, as
// ReadClockPart reads them: a word of one to six digits, then a word that
// begins with unit (three letters, in lower case). A unit holds no blank,
// so the word begins with it exactly when the text after the blanks does:
// the word's end is not looked for.
bool ReadClockNumber(Text line, size_t after, const char (&unit)[4], long& value) {
    if (after == Text::npos) return false;
    const char* p = line.data() + after;
    const char* const end = line.data() + line.size();
    while (p < end && !IsWordByte(*p)) ++p;
    const char* const digits = p;
    long read = 0;
    // One digit more than a number may hold is enough to turn it down.
    while (p < end && IsDigit(*p) && p - digits <= static_cast<ptrdiff_t>(MAX_NUMBER_DIGITS)) {
        read = read * 10 + (*p - '0');
        ++p;
    }
    const size_t n = static_cast<size_t>(p - digits);
    if (n == 0 || n > MAX_NUMBER_DIGITS || (p < end && IsWordByte(*p))) return false;
    while (p < end && !IsWordByte(*p)) ++p;
    if (end - p < 3 || FoldByte(Byte(p[0])) != Byte(unit[0]) || FoldByte(Byte(p[1])) != Byte(unit[1]) ||
        FoldByte(Byte(p[2])) != Byte(unit[2]))
        return false;
    value = read;
    return true;
}

// "Rated Blitz match, initial time: 3 minutes, increment: 0 seconds."
void ReadMatchLine(Text line, MatchLine& match) {
    Words words(line);
    Text last;
    // Where the next word begins when the words so far begin the line and
    // stand one ' ' apart.
    const char* spacedNext = line.data();
    bool spaced = true;
    for (Text w = words.Next(); !w.empty(); w = words.Next()) {
        spaced = spaced && w.data() == spacedNext && (w.data() == line.data() || w.data()[-1] == ' ');
        Text bare = w;
        while (!bare.empty() && (bare.back() == ',' || bare.back() == '.' || bare.back() == ':'))
            bare.remove_suffix(1);
        if (EqualsFold(bare, "match")) {
            match.named = true;
            match.eventWords = line.substr(0, static_cast<size_t>(w.data() - line.data()));
            match.spaced = spaced;
            if (!last.empty() && IsVariantWord(last)) match.variant = last;
            break;
        }
        last = w;
        spacedNext = w.data() + w.size() + 1;
    }
    size_t initialEnd = 0, incrementEnd = 0;
    FindClockLabels(line, initialEnd, incrementEnd);
    match.clock = ReadClockNumber(line, initialEnd, "min", match.minutes) &&
                  ReadClockNumber(line, incrementEnd, "sec", match.seconds);
}

// ---- writing the game ----

// The game as it is written: bytes are put through a plain pointer into a
// buffer on the stack, which goes to the caller's string whenever the next
// piece might not fit and at the end. A writer asks for room for the most
// its piece can take, writes it, and says where it stopped.
class PgnBuffer {
public:
    explicit PgnBuffer(std::string& pgn) : pgn_(pgn) {}

    char* Room(size_t most) {
        if (PGN_BUFFER - used_ < most) Flush();
        return bytes_ + used_;
    }
    void Wrote(char* end) { used_ = static_cast<size_t>(end - bytes_); }
    void Flush() {
        pgn_.append(bytes_, used_);
        used_ = 0;
    }

private:
    std::string& pgn_;
    size_t used_ = 0;
    char bytes_[PGN_BUFFER];
};

// The marks (0x80) of the first n bytes of eight (n at most 8).
inline uint64_t FirstBytes(size_t n) { return n >= 8 ? ~static_cast<uint64_t>(0) : (static_cast<uint64_t>(1) << (8 * n)) - 1; }

// Copies the n bytes at from to to, with a backslash before each " and \,
// in lower case when lower is set; gives the end of what it wrote. Eight
// bytes are taken at once while eight can be read before bound: a block
// without a quote or a backslash among its bytes of the value is written
// whole, the room of a tag holding the few bytes that may follow the
// value's end.
inline char* PutEscaped(char* to, const char* from, size_t n, bool lower, const char* bound) {
    const char* const end = from + n;
    while (from < end && bound - from >= 8) {
        const size_t take = end - from < 8 ? static_cast<size_t>(end - from) : 8;
        uint64_t v = Load8(from);
        // FirstZeroBytes marks a byte only at or after a quote or backslash,
        // so a mark among the value's bytes shows one of them there.
        if (((FirstZeroBytes(v ^ Every('"')) | FirstZeroBytes(v ^ Every('\\'))) & FirstBytes(take)) != 0) break;
        if (lower) v = FoldLetters8(v);
        std::memcpy(to, &v, sizeof v);
        to += take;
        from += take;
    }
    for (; from < end; ++from) {
        const char c = *from;
        *to = '\\';
        to += (c == '"' || c == '\\') ? 1 : 0;
        *to++ = lower ? static_cast<char>(FoldByte(Byte(c))) : c;
    }
    return to;
}

// Put of a string literal, whose length the compiler knows: a few moves
// instead of a call.
template <size_t N>
inline char* Put(char* to, const char (&literal)[N]) {
    std::memcpy(to, literal, N - 1);
    return to + N - 1;
}

// The decimal digits of value (not negative).
char* PutNumber(char* to, long value) {
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *to++ = digits[--n];
    return to;
}

// The tag pairs are written one after another; a value too long for a PGN
// string ends the writing.
class TagWriter {
public:
    // textEnd: the end of the text, which the values read from it may be
    // read up to.
    TagWriter(PgnBuffer& pgn, const char* textEnd) : pgn_(pgn), textEnd_(textEnd) {}

    // [name "value"] with " and \ escaped (and the value in lower case when
    // lower is set). A value of more than MAX_TAG_VALUE bytes cannot fit
    // once escaped, so at most twice that is ever written. Only the value's
    // own bytes are read.
    template <size_t N>
    void Tag(const char (&name)[N], Text value, bool lower = false) {
        Value(name, value, lower, value.data() + value.size());
    }

    // Tag of a value that is a piece of the text.
    template <size_t N>
    void TextTag(const char (&name)[N], Text value, bool lower = false) {
        Value(name, value, lower, textEnd_);
    }

    // The Event of a named match: its words in lower case, one blank
    // after each, then "match". Words that stand one ' ' apart already
    // (spaced) are written whole. A word that would take the value past
    // MAX_TAG_VALUE bytes even unescaped is not written, so the value
    // stays within the room of a tag.
    void EventTag(Text words, bool spaced) {
        if (!fits_) return;
        char* const valueStart = Open("Event");
        char* to = valueStart;
        if (spaced) {
            // The words with one ' ' after each already: they go whole.
            if (words.size() + 5 > MAX_TAG_VALUE) {
                fits_ = false;
                return;
            }
            Close(valueStart, Put(PutEscaped(to, words.data(), words.size(), true, textEnd_), "match"));
            return;
        }
        Words rest(words);
        for (Text w = rest.Next(); !w.empty(); w = rest.Next()) {
            if (static_cast<size_t>(to - valueStart) + w.size() + 1 > MAX_TAG_VALUE) {
                fits_ = false;
                return;
            }
            to = PutEscaped(to, w.data(), w.size(), true, textEnd_);
            *to++ = ' ';
        }
        Close(valueStart, Put(to, "match"));
    }

    // TimeControl: "-" without any time, else seconds "+" increment.
    void TimeControlTag(long minutes, long seconds) {
        if (!fits_) return;
        char* const valueStart = Open("TimeControl");
        char* to = valueStart;
        if (minutes == 0 && seconds == 0) {
            *to++ = '-';
        } else {
            to = PutNumber(to, minutes * 60);
            *to++ = '+';
            to = PutNumber(to, seconds);
        }
        Close(valueStart, to);
    }

    // Tag of a value of the text that is eight bytes long at most and needs
    // no escaping (a result, or a rating that is a number): its eight bytes
    // are copied at once when they can be read.
    template <size_t N>
    void ShortTextTag(const char (&name)[N], Text value) {
        if (!fits_) return;
        char* const to = Open(name);
        if (textEnd_ - value.data() >= 8) {
            std::memcpy(to, value.data(), 8);
        } else {
            for (size_t i = 0; i < value.size(); ++i) to[i] = value[i];
        }
        pgn_.Wrote(Put(to + value.size(), "\"]\r\n"));
    }

    // Tag pairs that are always the same, written as they stand.
    template <size_t N>
    void Pairs(const char (&pairs)[N]) {
        static_assert(N <= TAG_ROOM, "the pairs fit in the room of a tag");
        if (fits_) pgn_.Wrote(Put(pgn_.Room(TAG_ROOM), pairs));
    }

    // Site, Date and Round, in one piece: the date is digits, full stops
    // and question marks, which need no escaping.
    void DateTags(const char (&date)[DATE_SIZE]) {
        if (!fits_) return;
        char* to = Put(pgn_.Room(TAG_ROOM), "[Site \"?\"]\r\n[Date \"");
        std::memcpy(to, date, DATE_SIZE - 1);
        pgn_.Wrote(Put(to + DATE_SIZE - 1, "\"]\r\n[Round \"-\"]\r\n"));
    }

    bool Fits() const { return fits_; }

private:
    template <size_t N>
    void Value(const char (&name)[N], Text value, bool lower, const char* bound) {
        if (!fits_) return;
        if (value.size() > MAX_TAG_VALUE) {
            fits_ = false;
            return;
        }
        char* valueStart = Open(name);
        Close(valueStart, PutEscaped(valueStart, value.data(), value.size(), lower, bound));
    }

    // [name " in room for a whole tag pair; gives where the value begins.
    template <size_t N>
    char* Open(const char (&name)[N]) {
        char* to = pgn_.Room(TAG_ROOM);
        *to++ = '[';
        to = Put(to, name);
        *to++ = ' ';
        *to++ = '"';
        return to;
    }
    void Close(char* valueStart, char* valueEnd) {
        if (static_cast<size_t>(valueEnd - valueStart) > MAX_TAG_VALUE) {
            fits_ = false;
            return;
        }
        pgn_.Wrote(Put(valueEnd, "\"]\r\n"));
    }

    PgnBuffer& pgn_;
    const char* textEnd_;
    bool fits_ = true;
};

// The seven standard tags, the ratings that are numbers, then Variant and
// TimeControl unless stripRecentTags; the empty line after them. False when
// the players' line does not agree with the table or a value is too long.
bool WriteTags(const BeforeRows& before, const EndLine& endLine, bool stripRecentTags, const char* textEnd,
               PgnBuffer& pgn) {
    const TableSetting& setting = before.setting;
    Text white = setting.headerWhite, black = setting.headerBlack, whiteRating, blackRating;
    char date[DATE_SIZE] = "????.??.??";
    if (setting.havePlayers) {
        const PlayersLine& players = before.players.players;
        if (!before.players.readable || !StartsWithFold(players.white, setting.headerWhite) ||
            !StartsWithFold(players.black, setting.headerBlack))
            return false;
        white = players.white;
        black = players.black;
        whiteRating = players.whiteRating;
        blackRating = players.blackRating;
        GameDate(players.dateText, date);
    }
    MatchLine match;
    if (setting.haveMatch) ReadMatchLine(setting.matchText, match);

    TagWriter tags(pgn, textEnd);
    if (match.named) {
        tags.EventTag(match.eventWords, match.spaced);
    } else {
        tags.Pairs("[Event \"?\"]\r\n");
    }
    tags.DateTags(date);
    tags.TextTag("White", white);
    tags.TextTag("Black", black);
    // A result is one of four tokens, a rating a number of at most five
    // digits.
    tags.ShortTextTag("Result", endLine.result);
    if (IsRatingNumber(whiteRating)) tags.ShortTextTag("WhiteElo", whiteRating);
    if (IsRatingNumber(blackRating)) tags.ShortTextTag("BlackElo", blackRating);
    if (!stripRecentTags && !match.variant.empty()) tags.TextTag("Variant", match.variant, true);
    if (!stripRecentTags && match.clock) tags.TimeControlTag(match.minutes, match.seconds);
    if (!tags.Fits()) return false;
    pgn.Wrote(Put(pgn.Room(2), "\r\n"));
    return true;
}

// Copies a token of the movetext, eight bytes at a time while eight can be
// read before bound, then byte by byte; gives the end of the token. Up to
// seven bytes after that end may be written too, which the room of a token
// holds.
inline char* PutToken(char* to, Text token, const char* bound) {
    const char* from = token.data();
    const char* const end = from + token.size();
    char* const stop = to + token.size();
    for (; from < end && bound - from >= 8; from += 8, to += 8) {
        const uint64_t bytes = Load8(from);
        std::memcpy(to, &bytes, sizeof bytes);
    }
    while (from < end) *to++ = *from++;
    return stop;
}

// MovetextWriter's layout, written into the buffer: a token goes on the
// line after a blank, or on a new line when it would take the line past
// MAX_MOVETEXT_LINE characters.
class MovetextLines {
public:
    explicit MovetextLines(PgnBuffer& pgn) : pgn_(pgn) {}

    // Where a token of n bytes (at most MAX_MOVETEXT_LINE) is to be written,
    // in room for the line end before it and the bytes that PutToken may
    // write after it; End takes the place after the token.
    char* Start(size_t n) { return Place(pgn_.Room(TOKEN_ROOM), n); }
    void End(char* to) { pgn_.Wrote(to); }

    // A token that may be read up to bound.
    bool Add(Text token, const char* bound) {
        if (token.size() > MAX_MOVETEXT_LINE) return false;
        End(PutToken(Start(token.size()), token, bound));
        return true;
    }

    // A row of the movetext: its number (whose eight bytes from its start
    // may be read), White's move and Black's (empty when White's stands
    // alone), which may be read up to bound. The room for all three is
    // asked for at once.
    bool AddRow(Text number, Text white, Text black, const char* bound) {
        if (white.size() > MAX_MOVETEXT_LINE || black.size() > MAX_MOVETEXT_LINE) return false;
        char* to = Place(pgn_.Room(3 * TOKEN_ROOM), number.size());
        std::memcpy(to, number.data(), 8);
        to = PutMove(Place(to + number.size(), white.size()), white, bound);
        if (!black.empty()) to = PutMove(Place(to, black.size()), black, bound);
        pgn_.Wrote(to);
        return true;
    }

private:
    // A token, the line end before it and the seven bytes that may be
    // written after it.
    static constexpr size_t TOKEN_ROOM = MAX_MOVETEXT_LINE + 2 + 7;

    // The blank or line end before a token of n bytes, at to.
    char* Place(char* to, size_t n) {
        if (column_ > 0) {
            if (column_ + 1 + n > MAX_MOVETEXT_LINE) {
                *to++ = '\r';
                *to++ = '\n';
                column_ = 0;
            } else {
                *to++ = ' ';
                ++column_;
            }
        }
        column_ += n;
        return to;
    }

    // PutToken of a move, which is eight bytes long at most: one copy of
    // eight bytes when they can be read before bound.
    static char* PutMove(char* to, Text move, const char* bound) {
        if (move.size() <= 8 && bound - move.data() >= 8) {
            std::memcpy(to, move.data(), 8);
            return to + move.size();
        }
        return PutToken(to, move, bound);
    }

    PgnBuffer& pgn_;
    size_t column_ = 0;  // characters on the line being written
};

// The row numbers of the movetext as text ("1.", "2.", ...), counted up in
// place: the digits end just before the full stop at DOT and grow to the
// left. Eight bytes can be read from the first digit on.
class RowNumber {
public:
    Text View() const { return Text(text_ + start_, DOT + 1 - start_); }
    void Next() {
        size_t i = DOT;
        while (i > start_ && text_[i - 1] == '9') text_[--i] = '0';
        if (i > start_) {
            ++text_[i - 1];
        } else if (start_ > 0) {
            // All nines: one digit more. The rows end before 1000000, so
            // there is always room for it.
            text_[--start_] = '1';
        }
    }

private:
    static constexpr size_t DOT = MAX_NUMBER_DIGITS + 1;
    char text_[DOT + 1 + 8] = {0, 0, 0, 0, 0, 0, '1', '.'};
    size_t start_ = DOT - 1;  // where the first digit is
    static_assert(DOT - 1 == 6, "text_ begins with the first row's number");
};

// The moves with their numbers, the end text as a comment (whole on one
// line when it fits in one, else broken between its words) and the result.
// False when a token is longer than a movetext line.
bool WriteMoves(const MoveList& moves, const EndLine& endLine, const char* textEnd, PgnBuffer& pgn) {
    MovetextLines movetext(pgn);
    RowNumber number;
    const size_t count = moves.Count();
    for (size_t i = 0; i < count; i += 2, number.Next()) {
        if (!movetext.AddRow(number.View(), moves[i], i + 1 < count ? moves[i + 1] : Text(), textEnd)) return false;
    }
    if (endLine.hasComment) {
        const Text comment = endLine.comment;
        size_t words = 0, length = 2;  // the braces
        // Whether the words begin the end text and stand one ' ' apart,
        // as the comment writes them: they are then copied whole.
        bool spaced = true;
        const char* spacedNext = comment.data();
        Words counted(comment);
        for (Text w = counted.Next(); !w.empty(); w = counted.Next()) {
            spaced = spaced && w.data() == spacedNext && (words == 0 || w.data()[-1] == ' ');
            spacedNext = w.data() + w.size() + 1;
            length += w.size() + (words++ == 0 ? 0 : 1);
        }
        Words rest(comment);
        if (length <= MAX_MOVETEXT_LINE || words < 2) {
            if (length > MAX_MOVETEXT_LINE) return false;
            char* to = movetext.Start(length);
            *to++ = '{';
            if (spaced) {
                to = PutToken(to, Text(comment.data(), length - 2), textEnd);
            } else {
                size_t i = 0;
                for (Text w = rest.Next(); !w.empty(); w = rest.Next()) {
                    if (i++ > 0) *to++ = ' ';
                    to = PutToken(to, w, textEnd);
                }
            }
            *to++ = '}';
            movetext.End(to);
        } else {
            size_t i = 0;
            for (Text w = rest.Next(); !w.empty(); w = rest.Next(), ++i) {
                const bool first = i == 0, last = i + 1 == words;
                const size_t n = w.size() + (first ? 1 : 0) + (last ? 1 : 0);
                if (n > MAX_MOVETEXT_LINE) return false;
                char* to = movetext.Start(n);
                if (first) *to++ = '{';
                to = PutToken(to, w, textEnd);
                if (last) *to++ = '}';
                movetext.End(to);
            }
        }
    }
    if (!movetext.Add(endLine.result, textEnd)) return false;
    pgn.Flush();
    return true;
}

bool Convert(const char* begin, const char* end, bool stripRecentTags, std::string& out) {
    // The move table's rule line begins with "--": a text without two dashes
    // in a row holds no table, and is turned down before it is read line by
    // line.
    const Text text(begin, static_cast<size_t>(end - begin));
    if (text.find("--") == Text::npos) return false;

    BeforeRows before;
    NamesGiven names;
    if (!ReadBeforeRows(begin, end, before, names)) return false;
    MoveList moves;
    EndLine endLine;
    const char* rowsEnd = nullptr;
    if (!ReadRows(before.rowsStart, end, moves, endLine, rowsEnd)) return false;
    // Converting must never drop text that a reader would miss.
    const Text white = before.setting.headerWhite, black = before.setting.headerBlack;
    if (!names.Name(white, black) || HoldsMoreAfterRows(rowsEnd, end, white, black)) return false;
    PgnBuffer pgn(out);
    return WriteTags(before, endLine, stripRecentTags, end, pgn) && WriteMoves(moves, endLine, end, pgn);
}

}  // namespace

bool ConvertTextGame(const char* begin, const char* end, bool stripRecentTags, std::string& out) {
    if (begin == nullptr || end == nullptr || end < begin) return false;
    // The game is written after what out holds, which it then replaces; a
    // text that cannot be converted leaves out as it was.
    const size_t kept = out.size();
    if (!Convert(begin, end, stripRecentTags, out)) {
        out.resize(kept);
        return false;
    }
    out.erase(0, kept);
    return true;
}
#endif
