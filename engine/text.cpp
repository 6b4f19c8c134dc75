// Text search primitives and small text and path routines.
#include "engine/text.h"

#include <sys/stat.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char Fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

struct FoldTable {
    unsigned char map[256];
    constexpr FoldTable() : map() {
        for (int i = 0; i < 256; ++i) map[i] = Fold(static_cast<unsigned char>(i));
    }
};

constexpr FoldTable FOLD = FoldTable();

// True when pattern (n bytes) matches at p under case folding. A NUL in the
// text ends the comparison: it never equals a pattern byte.
bool MatchesAt(const char* p, const char* pattern, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned char t = static_cast<unsigned char>(p[i]);
        if (t == 0) return false;
        if (FOLD.map[t] != FOLD.map[static_cast<unsigned char>(pattern[i])]) return false;
    }
    return true;
}

}  // namespace

const unsigned char FOLD_TABLE[256] = {
#define ROW(b) Fold(b + 0), Fold(b + 1), Fold(b + 2), Fold(b + 3), Fold(b + 4), Fold(b + 5), \
               Fold(b + 6), Fold(b + 7), Fold(b + 8), Fold(b + 9), Fold(b + 10), Fold(b + 11), \
               Fold(b + 12), Fold(b + 13), Fold(b + 14), Fold(b + 15)
    ROW(0),   ROW(16),  ROW(32),  ROW(48),  ROW(64),  ROW(80),  ROW(96),  ROW(112),
    ROW(128), ROW(144), ROW(160), ROW(176), ROW(192), ROW(208), ROW(224), ROW(240),
#undef ROW
};

const char* FindTextPlain(const char* start, const char* pattern, int32_t direction,
                          const char* bound) {
    if (start == nullptr || pattern == nullptr) return nullptr;
    const size_t n = std::strlen(pattern);
    if (direction == SEARCH_FORWARD) {
        for (const char* p = start; *p != '\0' && (bound == nullptr || p < bound); ++p) {
            if (MatchesAt(p, pattern, n)) return p + n;
        }
        return nullptr;
    }
    if (direction == SEARCH_BACKWARD) {
        if (bound == nullptr) return nullptr;
        for (const char* p = start; p >= bound; --p) {
            if (MatchesAt(p, pattern, n)) return p;
            if (p == bound) break;  // never form a position before the bound
        }
        return nullptr;
    }
    return nullptr;
}

int StartsWithNoCase(const char* text, const char* prefix) {
    if (text == nullptr || prefix == nullptr) return 0;
    return MatchesAt(text, prefix, std::strlen(prefix)) ? 1 : 0;
}

int EqualsNoCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    for (;; ++a, ++b) {
        unsigned char x = FOLD.map[static_cast<unsigned char>(*a)];
        unsigned char y = FOLD.map[static_cast<unsigned char>(*b)];
        if (x != y) return 0;
        if (x == 0) return 1;
    }
}

int CompareUpper(const char* a, const char* b) {
    auto upper = [](char c) -> signed char {
        return static_cast<signed char>((c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c);
    };
    for (;; ++a, ++b) {
        signed char x = upper(*a);
        signed char y = upper(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

const char* TagValue(const char* position) {
    static char value[TAG_VALUE_SIZE];
    value[0] = '\0';
    if (position == nullptr) return value;
    const char* p = position;
    while (*p != '\0' && *p != '"' && *p != ']') ++p;
    if (*p != '"') return value;  // a closing bracket first, or the text's end
    ++p;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != '"' && p[n] != ']' && n < TAG_VALUE_SIZE - 1) {
        value[n] = p[n];
        ++n;
    }
    value[n] = '\0';
    return value;
}

int32_t LeadingNumber(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < (1LL << 40)) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void UpperCaseText(char* text) {
    for (; text != nullptr && *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - ('a' - 'A'));
    }
}

void LowerCaseText(char* text) {
    for (; text != nullptr && *text != '\0'; ++text) {
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text + ('a' - 'A'));
    }
}

void ReplaceExtension(char* path, size_t fieldSize, const char* extension) {
    if (path == nullptr || fieldSize == 0) return;
    path[fieldSize - 1] = '\0';
    size_t length = std::strlen(path);
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') nameStart = i + 1;
    }
    size_t cut = length;
    for (size_t i = length; i > nameStart; --i) {
        if (path[i - 1] == '.') {
            cut = i - 1;
            break;
        }
    }
    path[cut] = '\0';
    size_t room = fieldSize - 1 - cut;
    std::strncat(path, extension, room);
}

namespace {

size_t AfterLastSeparator(const char* path) {
    size_t start = 0;
    for (size_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == '\\' || path[i] == ':') start = i + 1;
    }
    return start;
}

}  // namespace

const char* FileNamePart(const char* path) {
    static char name[256];
    name[0] = '\0';
    if (path == nullptr) return name;
    CopyText(name, sizeof name, path + AfterLastSeparator(path));
    return name;
}

const char* DirectoryPart(const char* path) {
    static char directory[256];
    directory[0] = '\0';
    if (path == nullptr) return directory;
    size_t n = AfterLastSeparator(path);
    if (n > sizeof directory - 1) n = sizeof directory - 1;
    std::memcpy(directory, path, n);
    directory[n] = '\0';
    return directory;
}

int FileExists(const char* path) {
    if (path == nullptr) return 0;
    struct stat status;
    return stat(path, &status) == 0 ? 1 : 0;
}

void FormatText(char* buffer, size_t size, const char* format, ...) {
    if (buffer == nullptr || size == 0) return;
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, size, format, args);
    va_end(args);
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
