// libFuzzer target: a whole scan of an arbitrary in-box (see scan_check.h).
//
// Besides the checks of the run, the in-box buffer is watched: the scan
// keeps 200 bytes behind the text and its two NULs, which AddressSanitizer
// would take for readable. When the buffer is allocated those bytes are
// poisoned, so that a read past the two NULs is reported like one past the
// end of the buffer.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "fuzz/scan_check.h"

namespace {

size_t watchedSize = 0;  // the size of the in-box buffer to come; 0 = none

void OnMalloc(const volatile void* pointer, size_t size) {
    if (watchedSize == 0 || size != watchedSize) return;
    watchedSize = 0;
    const size_t kept = size - MAILBOX_RESERVE + 2;  // the text and its two NULs
    char* bytes = const_cast<char*>(static_cast<const volatile char*>(pointer));
    __asan_poison_memory_region(bytes + kept, size - kept);
}

void OnFree(const volatile void*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    tzset();
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hostile::ScanWatch watch;
    watch.before = [](size_t bufferSize) { watchedSize = bufferSize; };
    watch.after = [] { watchedSize = 0; };
    const std::string failure = hostile::RunScanInput(data, size, hostile::WorkDirectory::Path(), watch);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_scan: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
