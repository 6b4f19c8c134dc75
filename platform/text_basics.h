// The small portable text rules that every layer shares: the ASCII fold
// table, comparisons that ignore letter case, bounded copying and
// formatting into fixed buffers, and the decimal readers. Texts are 8-bit
// NUL-terminated byte strings unless a length is given; case folding
// touches only the 26 ASCII letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Maps A-Z to a-z and leaves every other byte value as it is.
extern const unsigned char FOLD_TABLE[256];

inline unsigned char FoldByte(unsigned char c) { return FOLD_TABLE[c]; }

// True when the count bytes at a and at b are equal, letter case ignored.
// The comparison stops at the first difference, so a NUL in one text that
// the other does not hold at the same place ends it there.
inline bool EqualsFolded(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (FoldByte(static_cast<unsigned char>(a[i])) != FoldByte(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The eight bytes at p as one word, whatever p's alignment.
inline uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// 0x80 in each byte of v that is zero, and perhaps in bytes after the first
// of them: only the lowest mark is sure, which is all a search for the
// first byte needs, or one that checks every place it is shown. Nonzero
// exactly when v holds a zero byte.
inline uint64_t FirstZeroBytes(uint64_t v) {
    return (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL;
}

// The byte value in each of eight bytes.
inline uint64_t Every(unsigned char byte) { return 0x0101010101010101ULL * byte; }

// The eight bytes of v with each of A-Z made a-z, as FoldByte makes them,
// and every other byte as it is.
inline uint64_t FoldLetters8(uint64_t v) {
    const uint64_t low7 = v & 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t fromA = low7 + 0x3F3F3F3F3F3F3F3FULL;  // 0x80 where the low seven bits are 'A' or more
    const uint64_t pastZ = low7 + 0x2525252525252525ULL;  // 0x80 where they are past 'Z'
    const uint64_t capitals = fromA & ~pastZ & ~v & 0x8080808080808080ULL;
    return v | (capitals >> 2);  // 0x80 >> 2 is the 0x20 that makes a capital small
}

// A text of at most 16 bytes, folded, held as two words of eight bytes for
// comparing it with the bytes at a place eight bytes at a time, where the
// 16 bytes from there may be read. It is read with Load8 as the text is, so
// byte order does not matter. A longer text keeps its first 16 bytes only.
class FoldedWord16 {
public:
    FoldedWord16() = default;
    FoldedWord16(const char* text, size_t length) {
        char folded[16] = {}, filled[16] = {};
        for (size_t i = 0; i < length && i < 16; ++i) {
            folded[i] = static_cast<char>(FoldByte(static_cast<unsigned char>(text[i])));
            filled[i] = static_cast<char>(0xFF);
        }
        for (size_t w = 0; w < 2; ++w) {
            word_[w] = Load8(folded + 8 * w);
            mask_[w] = Load8(filled + 8 * w);
        }
    }

    // Whether the bytes at p begin with the text, letter case ignored (as
    // EqualsFolded tells); the 16 bytes from p must be readable.
    bool At(const char* p) const {
        if (((FoldLetters8(Load8(p)) ^ word_[0]) & mask_[0]) != 0) return false;
        return mask_[1] == 0 || ((FoldLetters8(Load8(p + 8)) ^ word_[1]) & mask_[1]) == 0;
    }

private:
    uint64_t word_[2] = {};
    uint64_t mask_[2] = {};
};

// 1 when text begins with prefix, letter case ignored; else 0.
int StartsWithNoCase(const char* text, const char* prefix);

// 1 when the two texts are equal, letter case ignored; else 0.
int EqualsNoCase(const char* a, const char* b);

// Bounded formatting and copying into fixed buffers: never past size - 1
// characters, always NUL-terminated. CopyText leaves the bytes after the new
// NUL as they were.
void FormatText(char* buffer, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
void CopyText(char* buffer, size_t size, const char* text);

// The decimal number at p as "%d" reads it: leading white space (blank, tab,
// CR, LF, VT, FF) skipped, an optional sign, then at least one digit. The
// value stops growing once it reaches 10^11, far beyond any 32-bit value, so
// that a long run of digits cannot overflow it. True when a number was read;
// p is then just after its last digit. False when no digit follows the
// blanks and the sign (p is then somewhere before the first non-digit).
bool ReadDecimal(const char*& p, long long& value);

// The digits at p, at most most of them, and never at or past end (null:
// the text ends at its NUL), as an unsigned value. Gives how many digits
// were read; p is just after the last.
size_t ReadDigits(const char*& p, const char* end, size_t most, uint64_t& value);
