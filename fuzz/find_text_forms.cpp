// The two other forms of the fast FindText, for fuzz_text to hold against the
// plain search beside the one this processor runs: the 16-lane SSE2 form
// (processors without AVX2) and the one-position-at-a-time form (32-bit
// processors without SSE2). The engine's own source is compiled once more for
// each, inside a namespace of its own; its headers are taken in here first,
// so that only its definitions land in those namespaces.
#include <cstdint>
#include <cstring>

#include "engine/processor.h"
#include "engine/text.h"
#include "engine/vector_forms.h"
#include "fuzz/find_text_forms.h"

#define QUENDAL_NO_AVX2 1
namespace sse2_form {
#include "engine/find_text.cpp"
}  // namespace sse2_form
#undef QUENDAL_NO_AVX2

#define QUENDAL_PORTABLE_SEARCH 1
namespace scalar_form {
#include "engine/find_text.cpp"
}  // namespace scalar_form

const SearchForm SEARCH_FORMS[SEARCH_FORM_COUNT] = {
    {"SSE2", sse2_form::FindText, sse2_form::FindText},
    {"one position at a time", scalar_form::FindText, scalar_form::FindText},
};
