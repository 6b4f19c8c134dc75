// What the processor running the program offers. The fast searches choose
// their vector forms by ProcessorHasSse2 and ProcessorHasAvx2 (asked once
// per process): the 32-bit Windows build must still run on a processor
// without SSE2, so its SSE2 forms are compiled for that instruction set
// alone and used only where these say so. engine/vector_forms.h sets up
// the forms themselves.
#pragma once

// The processor's own answers, from CPUID (the compiler's probe, which also
// checks that the system saves the AVX registers), asked at every call.
inline bool ProbeSse2() {
#if defined(__x86_64__) || defined(__SSE2__)
    return true;
#elif defined(__i386__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
#else
    return false;
#endif
}

inline bool ProbeAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// True when the processor has SSE2 (always so on x86-64).
bool ProcessorHasSse2();

// True when the processor has AVX2 and the system saves its registers.
bool ProcessorHasAvx2();
