// Which vector forms the source that reads this compiles: QUENDAL_FORMS_SSE2
// and QUENDAL_FORMS_AVX2, on x86 processors (engine/vector_forms.h), unless
// the source is compiled for one position at a time
// (QUENDAL_PORTABLE_SEARCH) or without its AVX2 forms (QUENDAL_NO_AVX2).
// Each form is used where engine/processor.h says the processor has it.
//
// Read by every source with vector forms after engine/vector_forms.h, and
// read anew each time (it has no include guard and holds nothing but these
// macros), so that a source compiled once more with other settings, as the
// fuzz target compiles the search's other forms, chooses again.
#undef QUENDAL_FORMS_SSE2
#undef QUENDAL_FORMS_AVX2
#if QUENDAL_X86_VECTORS && !defined(QUENDAL_PORTABLE_SEARCH)
#define QUENDAL_FORMS_SSE2 1
#if !defined(QUENDAL_NO_AVX2)
#define QUENDAL_FORMS_AVX2 1
#endif
#endif
