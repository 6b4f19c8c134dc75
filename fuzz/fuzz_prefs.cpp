// libFuzzer target: a preference file of arbitrary bytes and everything that
// then works from the record (see prefs_check.h).
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "fuzz/prefs_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = hostile::RunPrefsInput(data, size, hostile::WorkDirectory::Path());
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_prefs: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
