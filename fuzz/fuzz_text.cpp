// libFuzzer target: the text primitives and the steps of one message on
// arbitrary texts in exact-size buffers (see text_check.h).
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "fuzz/text_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = hostile::RunTextInput(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_text: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
