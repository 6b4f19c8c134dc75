// argecho: a stand-in for the program Quendal starts after a scan. It writes
// the command line it was given, byte for byte, to argecho.txt beside its own
// .exe, and to argecho-files.txt one line "word size" for every blank-separated
// word of its arguments that names an existing file (so a test sees what the
// program found when it started). Then it ends.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool WriteBeside(const char* name, const std::string& bytes) {
    char path[MAX_PATH + 32];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    char* slash = strrchr(path, '\\');
    strcpy(slash ? slash + 1 : path, name);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return written == bytes.size();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
    if (!WriteBeside("argecho.txt", GetCommandLineA())) return 1;
    std::string found;
    const char* p = arguments;
    while (*p) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        std::string word(p, end);
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!word.empty() && GetFileAttributesExA(word.c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            char size[32];
            snprintf(size, sizeof size, " %lu\r\n", data.nFileSizeLow);
            found += word + size;
        }
        p = end;
    }
    return WriteBeside("argecho-files.txt", found) ? 0 : 1;
}
