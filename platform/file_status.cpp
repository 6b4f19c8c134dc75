// The status queries and the removal of a file, through the C runtime's own
// calls, which every system has and which answer alike on all of them.
#include <sys/stat.h>

#include <cstdio>

#include "platform/files.h"

int FileExists(const char* path) {
    if (path == nullptr) return 0;
    struct stat status;
    return stat(path, &status) == 0 ? 1 : 0;
}

bool IsDirectory(const char* path) {
    struct stat status;
    return path != nullptr && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool RemoveFile(const char* path) { return path != nullptr && std::remove(path) == 0; }
