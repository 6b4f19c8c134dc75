// bench-warm: touches MIB mebibytes of fresh memory (default 2560) and gives
// them back. A virtual machine that reports free memory to its host lets the
// host take back memory that has stayed free for a moment; the first touch of
// each of its pages then waits for the host, and a scan that meets such
// memory takes up to twice as long. Memory given back just now is still the
// host's to keep, so a run timed right after this one meets memory as a
// program on an ordinary computer does.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::atol(argv[1]) : 2560;
    if (argc > 2 || mib <= 0) {
        std::fprintf(stderr, "usage: bench-warm [MIB]\n");
        return 64;
    }
    const size_t size = static_cast<size_t>(mib) << 20;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        std::perror("bench-warm");
        return 1;
    }
    // In huge pages where the system gives them, as the scan's in-box copy is.
    ::madvise(memory, size, MADV_HUGEPAGE);
    std::memset(memory, 1, size);
    ::munmap(memory, size);
    return 0;
}
