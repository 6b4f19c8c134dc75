// The processor's instruction sets, probed once per process. The 32-bit
// test program puts forms of its own choosing in place of this file
// (tests/win32/forms_main.cpp).
#include "engine/processor.h"

bool ProcessorHasSse2() {
    static const bool has = ProbeSse2();
    return has;
}

bool ProcessorHasAvx2() {
    static const bool has = ProbeAvx2();
    return has;
}
