// The two other forms of the fast FindText, for fuzz_text to hold against the
// plain search beside the one this processor runs: the 16-lane SSE2 form
// (x86-64 processors without AVX2) and the one-position-at-a-time form (the
// 32-bit Windows build). The engine's own source is compiled once more for
// each, inside a namespace of its own; its headers are taken in here first,
// so that only its definitions land in those namespaces.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/text.h"
#include "fuzz/find_text_forms.h"

#define QUENDAL_NO_AVX2 1
namespace sse2_form {
#include "engine/find_text.cpp"
}  // namespace sse2_form
#undef QUENDAL_NO_AVX2
#undef QUENDAL_SEARCH_SSE2
#undef QUENDAL_SEARCH_AVX2
#undef QUENDAL_AVX2_CODE

#define QUENDAL_PORTABLE_SEARCH 1
namespace scalar_form {
#include "engine/find_text.cpp"
}  // namespace scalar_form

const SearchForm SEARCH_FORMS[SEARCH_FORM_COUNT] = {
    {"SSE2", sse2_form::FindText},
    {"one position at a time", scalar_form::FindText},
};
