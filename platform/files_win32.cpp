// File services on Windows, for Quendal.exe.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/heap_buffer.h"

const char PATH_SEPARATOR = '\\';

bool AllocateLoadedFile(LoadedFile& file, size_t bytes) { return AllocateHeapBuffer(file, bytes); }

bool GrowLoadedFile(LoadedFile& file, size_t bytes) { return GrowHeapBuffer(file, bytes); }

void ReleaseLoadedFile(LoadedFile& file) { ReleaseHeapBuffer(file); }

LoadStatus LoadWholeFile(const char* path, uint32_t reserve, LoadedFile& out) {
    out = LoadedFile{};
    // No sharing: nobody writes the in-box while it is read. A directory
    // cannot be opened this way, so it is a file that cannot be opened.
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LoadStatus::CANT_OPEN;

    DWORD sizeHigh = 0;
    SetLastError(NO_ERROR);
    const DWORD sizeLow = GetFileSize(file, &sizeHigh);
    const bool sizeFailed = sizeLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR;
    const unsigned long long size = (static_cast<unsigned long long>(sizeHigh) << 32) | sizeLow;
    // The size and the reserve must fit in 32 bits (and so in a 32-bit size_t).
    if (sizeFailed || size + reserve > 0xFFFFFFFFull || size + reserve > SIZE_MAX) {
        CloseHandle(file);
        return LoadStatus::NO_MEMORY;
    }

    LoadedFile loaded;
    if (!AllocateLoadedFile(loaded, static_cast<size_t>(size + reserve))) {
        CloseHandle(file);
        return LoadStatus::NO_MEMORY;
    }
    DWORD got = 0;
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(file, loaded.data + got, static_cast<DWORD>(size) - got, &n, nullptr) || n == 0) {
            break;  // a short read keeps the bytes actually read
        }
        got += n;
    }
    CloseHandle(file);
    loaded.size = got;
    out = loaded;
    return LoadStatus::OK;
}

namespace {

constexpr size_t OUTPUT_BUFFER = 1024 * 1024;  // PGN writes gathered before WriteFile

// Writes all count bytes, in pieces WriteFile accepts; stops at a failing
// write (which is not reported).
void WriteAll(HANDLE file, const char* bytes, size_t count) {
    while (count > 0) {
        const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return;
        bytes += written;
        count -= written;
    }
}

}  // namespace

bool OutputFile::Open(const char* path, bool create, bool toEnd) {
    Close();
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, create ? CREATE_ALWAYS : OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (toEnd) SetFilePointer(file, 0, nullptr, FILE_END);
    handle_ = reinterpret_cast<intptr_t>(file);
    buffer_ = static_cast<char*>(std::malloc(OUTPUT_BUFFER));  // none: unbuffered writes
    buffered_ = 0;
    return true;
}

// The writes are gathered in a buffer of 1 MiB (two small writes per game
// would otherwise cost two WriteFile calls each); a write too large for the
// buffer, or every write when no buffer could be had, goes straight to the
// file after what waits.
void OutputFile::Write(const char* bytes, size_t count) {
    if (!IsOpen()) return;
    if (buffer_ != nullptr && count < OUTPUT_BUFFER) {
        if (count > OUTPUT_BUFFER - buffered_) Flush();
        std::memcpy(buffer_ + buffered_, bytes, count);
        buffered_ += count;
        return;
    }
    Flush();
    WriteAll(reinterpret_cast<HANDLE>(handle_), bytes, count);
}

void OutputFile::Flush() {
    if (IsOpen() && buffered_ > 0) WriteAll(reinterpret_cast<HANDLE>(handle_), buffer_, buffered_);
    buffered_ = 0;
}

void OutputFile::Close() {
    Flush();
    if (IsOpen()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    std::free(buffer_);
    buffer_ = nullptr;
}

bool OutputFile::IsOpen() const { return handle_ != -1; }

namespace {

// The identity of an existing file or directory. Opened with no access and
// full sharing, so it works while another handle holds the file exclusively.
bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return known != 0;
}

}  // namespace

int SameFile(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    BY_HANDLE_FILE_INFORMATION infoA, infoB;
    if (!FileIdentity(a, infoA) || !FileIdentity(b, infoB)) return 0;
    return (infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
            infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow)
               ? 1
               : 0;
}

// GetCurrentDirectoryA fills nothing when the buffer is too small, so the
// directory is fetched whole and then cut to the caller's size.
void CurrentDirectory(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return;
    buffer[0] = '\0';
    char whole[MAX_PATH + 1];
    char* text = whole;
    DWORD length = GetCurrentDirectoryA(sizeof whole, whole);
    char* large = nullptr;
    if (length >= sizeof whole) {
        large = static_cast<char*>(std::malloc(length + 1));
        if (large == nullptr) return;
        const DWORD again = GetCurrentDirectoryA(length + 1, large);
        if (again == 0 || again > length) {
            std::free(large);
            return;
        }
        text = large;
        length = again;
    }
    if (length > 0) {
        const size_t keep = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, text, keep);
        buffer[keep] = '\0';
    }
    std::free(large);
}
