// The runner of the 32-bit test program: the engine's differential tests and
// the Windows buffer tests, compiled by the compiler of Quendal.exe and run
// under Wine, once for each set of vector forms the engine chooses among.
//
//   quendal-tests32.exe --forms=avx2|sse2|none [GoogleTest flags]
//
// This file takes the place of engine/processor.cpp in the program: the
// engine asks it what the processor has, and it answers what --forms names,
// never more than the processor really has. So one program tests the AVX2,
// the SSE2 and the one-position forms on one machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/processor.h"

namespace {

enum class Forms { NONE, SSE2, AVX2 };

Forms chosen = Forms::NONE;

}  // namespace

bool ProcessorHasSse2() { return chosen != Forms::NONE && ProbeSse2(); }

bool ProcessorHasAvx2() { return chosen == Forms::AVX2 && ProbeAvx2(); }

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* forms = argc == 2 && std::strncmp(argv[1], "--forms=", 8) == 0 ? argv[1] + 8 : "";
    if (std::strcmp(forms, "avx2") == 0) {
        chosen = Forms::AVX2;
    } else if (std::strcmp(forms, "sse2") == 0) {
        chosen = Forms::SSE2;
    } else if (std::strcmp(forms, "none") == 0) {
        chosen = Forms::NONE;
    } else {
        std::fprintf(stderr, "usage: quendal-tests32 --forms=avx2|sse2|none [GoogleTest flags]\n");
        return 64;
    }
    const char* running = ProcessorHasAvx2() ? "AVX2" : ProcessorHasSse2() ? "SSE2" : "one-position";
    std::printf("32-bit engine tests (--forms=%s): the %s forms run\n", forms, running);
    return RUN_ALL_TESTS();
}
