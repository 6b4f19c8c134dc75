// Text search primitives and small text and path routines.
#include "engine/text.h"

#include <climits>
#include <cstring>

// Searches text, extracts tag values and numbers, and changes letter case and paths in
// NUL-terminated strings. TagValue wraps CopyTagValue, while FileNamePart and DirectoryPart split
// a path at the same point, found by AfterLastSeparator. These three wrappers return a buffer of
// their own that their next call overwrites; TagValue has one per thread, the two path functions
// one for the whole program.
const char* FindTextPlain(const char* start, const char* pattern, int32_t direction,
                          const char* bound) {
    if (start == nullptr || pattern == nullptr) return nullptr;
    const size_t n = std::strlen(pattern);
    if (direction == SEARCH_FORWARD) {
        for (const char* p = start; *p != '\0' && (bound == nullptr || p < bound); ++p) {
            // A forward match gives the position after it: finding "bc" in "abcd" returns the "d".
            // The bound limits where a match may begin, not where it ends.
            if (EqualsFolded(p, pattern, n)) return p + n;
        }
        return nullptr;
    }
    if (direction == SEARCH_BACKWARD) {
        if (bound == nullptr) return nullptr;
        for (const char* p = start; p >= bound; --p) {
            // A backward match gives its first byte instead, and it may begin at start itself and
            // so reach beyond it.
            if (EqualsFolded(p, pattern, n)) return p;
            if (p == bound) break;  // never form a position before the bound
        }
        return nullptr;
    }
    return nullptr;
}

int CompareUpper(const char* a, const char* b) {
    auto upper = [](char c) -> signed char {
        // Bytes from 0x80 up become negative and sort before ASCII, even before the text's end.
        // Folding to upper case also puts "a" (65) before "_" (95).
        return static_cast<signed char>((c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c);
    };
    for (;; ++a, ++b) {
        // Equal bytes fold alike: only where they differ are they folded.
        if (*a == *b) {
            if (*a == '\0') return 0;
            continue;
        }
        signed char x = upper(*a);
        signed char y = upper(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

namespace {

// The bytes that end the look for a tag's value and the value itself: the
// text's end, the quote and the closing bracket.
struct TagValueStops {
    bool at[256] = {};
    TagValueStops() { at[0] = at[static_cast<unsigned char>('"')] = at[static_cast<unsigned char>(']')] = true; }
    // The cast keeps bytes above 127 from becoming a negative index.
    bool operator()(char c) const { return at[static_cast<unsigned char>(c)]; }
};
const TagValueStops TAG_VALUE_STOP;

}  // namespace

size_t CopyTagValue(char* buffer, size_t size, const char* position) {
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    if (position == nullptr) return 0;
    const char* p = position;
    while (!TAG_VALUE_STOP(*p)) ++p;
    if (*p != '"') return 0;  // a closing bracket first, or the text's end
    ++p;
    // A larger buffer doesn't give a longer value: the smaller limit wins, and the rest is cut
    // without notice.
    const size_t most = size - 1 < TAG_VALUE_SIZE - 1 ? size - 1 : TAG_VALUE_SIZE - 1;
    size_t n = 0;
    // A closing bracket ends the value even inside the quotes, so "A]B" gives A.
    while (n < most && !TAG_VALUE_STOP(p[n])) {
        buffer[n] = p[n];
        ++n;
    }
    buffer[n] = '\0';
    return n;
}

const char* TagValue(const char* position) {
    thread_local char value[TAG_VALUE_SIZE];
    CopyTagValue(value, sizeof value, position);
    return value;
}

int32_t LeadingNumber(const char* text) {
    if (text == nullptr) return 0;
    long long value = 0;
    if (!ReadDecimal(text, value)) return 0;
    // Held at the limits rather than wrapped: "3000000000" gives 2147483647.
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
    // Ends the field first, so that strlen can't run past it.
    path[fieldSize - 1] = '\0';
    size_t length = std::strlen(path);
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') nameStart = i + 1;
    }
    size_t cut = length;
    // Only a dot within the file name counts: "C:\my.dir\games" gets the extension appended, and
    // its folder stays whole.
    for (size_t i = length; i > nameStart; --i) {
        if (path[i - 1] == '.') {
            cut = i - 1;
            break;
        }
    }
    path[cut] = '\0';
    // strncat writes a NUL beyond this count, hence the 1 less: with a field of 10 and a cut at 5,
    // ".pgn" just fits.
    size_t room = fieldSize - 1 - cut;
    std::strncat(path, extension, room);
}

namespace {

size_t AfterLastSeparator(const char* path) {
    size_t start = 0;
    for (size_t i = 0; path[i] != '\0'; ++i) {
        // For "C:\mail\in.mbx" this ends at 8, so the directory part keeps its last backslash;
        // without a separator it stays 0 and the whole path is the name.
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
