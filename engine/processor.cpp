// The processor's instruction sets, from CPUID (the compiler's probe, which
// also checks that the system saves the AVX registers), asked once.
#include "engine/processor.h"

bool ProcessorHasSse2() {
#if defined(__x86_64__) || defined(__SSE2__)
    return true;
#elif defined(__i386__) && defined(__GNUC__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

bool ProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}
