// bench-normalise: loads an in-box as the scan does (the whole file, LFs
// widened when it has no CR, NUL bytes blanked) and times the normalisation
// of the copy on its own: "SECONDS BYTES-BEFORE BYTES-AFTER" on standard
// output. bench/run.sh sets the figure against the time of the whole scan.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/lf_store.h"
#include "engine/mail_normalise.h"
#include "engine/scan.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-normalise IN-BOX\n");
        return 64;
    }
    LoadedFile file;
    LoadStatus status = LoadWholeFile(argv[1], MAILBOX_RESERVE, file);
    if (status == LoadStatus::OK) status = ExpandBareLineEnds(file, MAILBOX_RESERVE);
    if (status != LoadStatus::OK) {
        std::fprintf(stderr, "bench-normalise: cannot load %s\n", argv[1]);
        return 1;
    }
    for (char* p = file.data; p < file.data + file.size;) {
        char* nul = static_cast<char*>(std::memchr(p, '\0', static_cast<size_t>(file.data + file.size - p)));
        if (nul == nullptr) break;
        *nul = ' ';
        p = nul + 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const uint32_t size = NormaliseMailCopy(file.data, file.size);
    const auto end = std::chrono::steady_clock::now();
    std::printf("%.4f %u %u\n", std::chrono::duration<double>(end - start).count(), file.size, size);
    ReleaseLoadedFile(file);
    return 0;
}
