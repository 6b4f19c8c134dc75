// libFuzzer target: the in-box copy's normalisation on arbitrary in-box
// texts, and encoded mails that must decode back to their plain text (see
// mime_check.h).
#include <cstdio>
#include <cstdlib>

#include "fuzz/mime_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = hostile::RunMimeInput(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_mime: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
