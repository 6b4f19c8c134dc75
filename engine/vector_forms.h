// The vector forms of the fast searches (FindText, WordSearch, FindByte,
// ReplaceByte): SSE2 and AVX2 on x86 processors, used where
// engine/processor.h says the processor running the program has them.
//
// The x86-64 builds are compiled for SSE2 throughout. The 32-bit Windows
// build must run on any i686 processor, so there every vector form is a
// function of its own compiled for its instruction set alone, and the
// one-position forms serve processors without it. Those functions realign
// the stack on entry: they may keep vectors there, and a caller from the
// system (a window procedure's) may leave it aligned to four bytes only.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <emmintrin.h>
#include <immintrin.h>

#define QUENDAL_X86_VECTORS 1

// QUENDAL_..._CODE marks code that only a form of that set runs (inlined
// into the form); QUENDAL_..._FORM marks a form's own function, into which
// flatten puts everything it calls.
#define QUENDAL_AVX2_CODE __attribute__((target("avx2")))
#if defined(__SSE2__)
#define QUENDAL_SSE2_CODE
#define QUENDAL_SSE2_FORM
#define QUENDAL_AVX2_FORM __attribute__((target("avx2"), flatten))
#else
#define QUENDAL_SSE2_CODE __attribute__((target("sse2")))
#define QUENDAL_SSE2_FORM __attribute__((target("sse2"), flatten, force_align_arg_pointer))
#define QUENDAL_AVX2_FORM __attribute__((target("avx2"), flatten, force_align_arg_pointer))
#endif
#endif
