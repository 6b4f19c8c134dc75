// The portable text rules shared by every layer.
#include "platform/text_basics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char Fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The limit is tested before a digit is added, so a value can reach at most 999,999,999,999, well
// inside a long long.
constexpr long long DECIMAL_GROWTH_LIMIT = 100000000000LL;  // 10^11

}  // namespace

// Fold is constexpr and its arguments are constants, so the table is filled before any code runs,
// other files' static initialisers included.
const unsigned char FOLD_TABLE[256] = {
#define ROW(b) Fold(b + 0), Fold(b + 1), Fold(b + 2), Fold(b + 3), Fold(b + 4), Fold(b + 5), \
               Fold(b + 6), Fold(b + 7), Fold(b + 8), Fold(b + 9), Fold(b + 10), Fold(b + 11), \
               Fold(b + 12), Fold(b + 13), Fold(b + 14), Fold(b + 15)
    ROW(0),   ROW(16),  ROW(32),  ROW(48),  ROW(64),  ROW(80),  ROW(96),  ROW(112),
    ROW(128), ROW(144), ROW(160), ROW(176), ROW(192), ROW(208), ROW(224), ROW(240),
#undef ROW
};

int StartsWithNoCase(const char* text, const char* prefix) {
    if (text == nullptr || prefix == nullptr) return 0;
    // A text shorter than the prefix differs at its NUL, so the comparison never reads past it. An
    // empty prefix matches every text.
    return EqualsFolded(text, prefix, std::strlen(prefix)) ? 1 : 0;
}

int EqualsNoCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    for (;; ++a, ++b) {
        const unsigned char x = FoldByte(static_cast<unsigned char>(*a));
        const unsigned char y = FoldByte(static_cast<unsigned char>(*b));
        if (x != y) return 0;
        // Both bytes are equal here, so a zero means the two texts ended together.
        if (x == 0) return 1;
    }
}

void FormatText(char* buffer, size_t size, const char* format, ...) {
    if (buffer == nullptr || size == 0) return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    // Only an encoding error gives a negative result; text cut to fit is kept.
    if (written < 0) buffer[0] = '\0';
}

void CopyText(char* buffer, size_t size, const char* text) {
    if (buffer == nullptr || size == 0) return;
    size_t n = 0;
    if (text != nullptr) {
        while (n < size - 1 && text[n] != '\0') {
            buffer[n] = text[n];
            ++n;
        }
    }
    buffer[n] = '\0';
}

bool ReadDecimal(const char*& p, long long& value) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Here value is untouched, though p may have moved.
    if (!IsDigit(*p)) return false;
    long long v = 0;
    for (; IsDigit(*p); ++p) {
        // Further digits are dropped but still passed over: 1234567890123 gives 123456789012, with
        // p after the 3.
        if (v < DECIMAL_GROWTH_LIMIT) v = v * 10 + (*p - '0');
    }
    value = negative ? -v : v;
    return true;
}

size_t ReadDigits(const char*& p, const char* end, size_t most, uint64_t& value) {
    size_t n = 0;
    value = 0;
    // The bounds come before the read of *p. With most 2, "2024" gives 20 and leaves p at the
    // second 2.
    while (n < most && (end == nullptr || p < end) && IsDigit(*p)) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
        ++n;
    }
    return n;
}
