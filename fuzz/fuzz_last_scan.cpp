// libFuzzer target: LoadLastScan and SaveLastScan on an arbitrary
// LastScan.dat (see last_scan_check.h).
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "fuzz/last_scan_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Set before the first input, so that the C library's local times don't depend on the
    // machine's zone.
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The run empties this shared directory first, so no input meets an earlier one's files.
    const std::string failure = hostile::RunLastScanInput(data, size, hostile::WorkDirectory::Path());
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_last_scan: %s\n", failure.c_str());
        // Aborting makes libFuzzer report and save the input.
        std::abort();
    }
    return 0;
}
