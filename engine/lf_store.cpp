// In-boxes with bare LF line ends, read as CR LF text.
#include "engine/lf_store.h"

#include "engine/text.h"

uint32_t CountLineFeeds(const char* text, uint32_t size) {
    uint32_t count = 0;
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* hit = FindByte(p, static_cast<size_t>(end - p), '\n');
        if (hit == nullptr) break;
        ++count;
        p = hit + 1;
    }
    return count;
}

bool ExpandedSizeFits(uint32_t size, uint32_t lineFeeds, uint32_t reserve) {
    return static_cast<uint64_t>(size) + lineFeeds + reserve <= 0xFFFFFFFFull;
}

LoadStatus ExpandBareLineEnds(LoadedFile& file, uint32_t reserve) {
    if (file.data == nullptr || file.size == 0) return LoadStatus::OK;
    // One CR anywhere: the file is read byte for byte as it stands.
    if (FindByte(file.data, file.size, '\r') != nullptr) return LoadStatus::OK;
    const uint32_t lineFeeds = CountLineFeeds(file.data, file.size);
    if (lineFeeds == 0) return LoadStatus::OK;

    // Positions and sizes of the in-box text are 32-bit wide throughout.
    if (!ExpandedSizeFits(file.size, lineFeeds, reserve)) {
        ReleaseLoadedFile(file);
        return LoadStatus::NO_MEMORY;
    }
    const uint32_t converted = file.size + lineFeeds;
    if (!GrowLoadedFile(file, static_cast<size_t>(converted) + reserve)) {
        ReleaseLoadedFile(file);  // a failed grow leaves the old buffer in place
        return LoadStatus::NO_MEMORY;
    }
    char* const grown = file.data;

    // From the end toward the start: every byte moves up by the number of
    // LFs before it. Once the write position meets the read position no LF
    // is left below, and the bytes there are already in place.
    const char* from = grown + file.size;
    char* to = grown + converted;
    while (to != from) {
        const char c = *--from;
        *--to = c;
        if (c == '\n') *--to = '\r';
    }
    file.data = grown;
    file.size = converted;
    return LoadStatus::OK;
}
