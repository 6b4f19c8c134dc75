// The in-box buffer as plain heap memory: what the native build uses under
// the address sanitizer (an exact-size block, so that a read one byte past it
// is reported).
#pragma once

#include <cstdlib>

#include "platform/files.h"

inline bool AllocateHeapBuffer(LoadedFile& file, size_t bytes) {
    file = LoadedFile{};
    char* data = static_cast<char*>(std::malloc(bytes > 0 ? bytes : 1));
    if (data == nullptr) return false;
    file.data = data;
    file.capacity = bytes;
    return true;
}

inline bool GrowHeapBuffer(LoadedFile& file, size_t bytes) {
    if (file.data == nullptr) return false;
    if (bytes <= file.capacity) return true;
    char* data = static_cast<char*>(std::realloc(file.data, bytes));
    if (data == nullptr) return false;  // realloc leaves the old block in place
    file.data = data;
    file.capacity = bytes;
    return true;
}

inline void ReleaseHeapBuffer(LoadedFile& file) {
    std::free(file.data);
    file = LoadedFile{};
}
