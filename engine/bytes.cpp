// FindByte and ReplaceByte, the passes over the whole in-box text, and
// ReplaceByteOnThreads, which runs ReplaceByte over parts of the in-box on a
// few threads.
//
// FindByte is memchr, except in the 32-bit build, whose C library (msvcrt)
// looks at one byte at a time: there a 16-lane SSE2 loop serves where the
// processor has SSE2. ReplaceByte tests 16 bytes at a time with SSE2 and
// writes back only the blocks that hold the byte, so that a long run of it
// (a zero-filled stretch of a damaged store) costs no more than a run
// without it. As FindText's, the SSE2 forms are chosen at run time in the
// 32-bit build (engine/vector_forms.h).
#include <atomic>
#include <cstdint>
#include <cstring>

#include "engine/processor.h"
#include "engine/text.h"
#include "engine/vector_forms.h"
#include "platform/threads.h"

#include "engine/vector_choice.h"

namespace {

#if QUENDAL_FORMS_SSE2
QUENDAL_SSE2_CODE inline uint32_t Mask(__m128i lanes) {
    return static_cast<uint32_t>(_mm_movemask_epi8(lanes));
}
#endif

#if QUENDAL_FORMS_SSE2 && !defined(__SSE2__)
// The lanes of the 16 bytes at at that equal the wanted byte.
QUENDAL_SSE2_CODE inline __m128i Hits(const char* at, __m128i wanted) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted);
}

// It reads only the count bytes: blocks of 64 and of 16 while that many are
// left, then one block that ends with them, whose bytes before p are known
// to differ from value.
QUENDAL_SSE2_FORM const char* FindByteSse2(const char* start, size_t count, char value) {
    const __m128i wanted = _mm_set1_epi8(value);
    const char* p = start;
    const char* const end = start + count;
    for (; end - p >= 64; p += 64) {
        const __m128i a = Hits(p, wanted), b = Hits(p + 16, wanted);
        const __m128i c = Hits(p + 32, wanted), d = Hits(p + 48, wanted);
        if (Mask(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
        const uint32_t low = Mask(a) | Mask(b) << 16;
        if (low != 0) return p + __builtin_ctz(low);
        return p + 32 + __builtin_ctz(Mask(c) | Mask(d) << 16);
    }
    for (; end - p >= 16; p += 16) {
        const uint32_t mask = Mask(Hits(p, wanted));
        if (mask != 0) return p + __builtin_ctz(mask);
    }
    if (p == end) return nullptr;
    if (count >= 16) {
        const uint32_t mask = Mask(Hits(end - 16, wanted));
        return mask != 0 ? end - 16 + __builtin_ctz(mask) : nullptr;
    }
    for (; p < end; ++p) {
        if (*p == value) return p;
    }
    return nullptr;
}
#endif

#if QUENDAL_FORMS_SSE2
// Blocks of 16 while that many are left, the rest one at a time.
QUENDAL_SSE2_FORM void ReplaceByteSse2(char* text, size_t count, char from, char to) {
    const __m128i wanted = _mm_set1_epi8(from);
    const __m128i replacement = _mm_set1_epi8(to);
    char* p = text;
    char* const end = text + count;
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_cmpeq_epi8(bytes, wanted);
        if (Mask(hits) == 0) continue;
        const __m128i kept = _mm_andnot_si128(hits, bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm_or_si128(kept, _mm_and_si128(hits, replacement)));
    }
    for (; p < end; ++p) {
        if (*p == from) *p = to;
    }
}
#endif

}  // namespace

const char* FindByte(const char* start, size_t count, char value) {
#if QUENDAL_FORMS_SSE2 && !defined(__SSE2__)
    if (ProcessorHasSse2()) return FindByteSse2(start, count, value);
#endif
    return static_cast<const char*>(std::memchr(start, value, count));
}

void ReplaceByte(char* text, size_t count, char from, char to) {
#if QUENDAL_FORMS_SSE2
    if (ProcessorHasSse2()) {
        ReplaceByteSse2(text, count, from, to);
        return;
    }
#endif
    char* p = text;
    char* const end = text + count;
    while (p < end) {
        char* hit = static_cast<char*>(std::memchr(p, from, static_cast<size_t>(end - p)));
        if (hit == nullptr) return;
        *hit = to;
        p = hit + 1;
    }
}

namespace {

struct ReplaceWork {
    char* text;
    size_t count;
    char from, to;
    size_t part;
    size_t parts;
    std::atomic<size_t> next{0};

    static void Run(void* context) {
        ReplaceWork& work = *static_cast<ReplaceWork*>(context);
        for (size_t p = work.next++; p < work.parts; p = work.next++) {
            const size_t begin = p * work.part;
            const size_t length = work.count - begin < work.part ? work.count - begin : work.part;
            ReplaceByte(work.text + begin, length, work.from, work.to);
        }
    }
};

}  // namespace

void ReplaceByteOnThreads(char* text, size_t count, char from, char to, unsigned threads, size_t part) {
    if (part == 0) part = REPLACE_PART;
    ReplaceWork work;
    work.text = text;
    work.count = count;
    work.from = from;
    work.to = to;
    work.part = part;
    work.parts = (count + part - 1) / part;
    if (work.parts < 2 || threads < 2) {
        ReplaceByte(text, count, from, to);
        return;
    }
    RunOnThreads(threads < work.parts ? threads : static_cast<unsigned>(work.parts), ReplaceWork::Run, &work);
}
