// Header fields of mail messages.
#include "engine/mail_headers.h"

size_t UnfoldedValue(const HeaderField& field, char* out, size_t size, bool& cut) {
    cut = false;
    size_t n = 0;
    for (const char* p = field.colon + 1; p < field.end; ++p) {
        if (*p == '\r' || *p == '\n') continue;
        if (n == 0 && (*p == ' ' || *p == '\t')) continue;
        // Adding to n, not subtracting from size, keeps a size of 0 from wrapping. With size 4, a
        // fourth byte sets cut, even a trailing blank.
        if (n + 1 >= size) {
            cut = true;
            break;
        }
        out[n++] = *p;
    }
    while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t')) --n;
    if (size > 0) out[n] = '\0';
    return n;
}

const char* NextLine(const char* p, const char* end) {
    // p must not lie past end, or the length wraps to a huge count; p equal to end gives end.
    const void* lineFeed = std::memchr(p, '\n', static_cast<size_t>(end - p));
    return lineFeed != nullptr ? static_cast<const char*>(lineFeed) + 1 : end;
}
