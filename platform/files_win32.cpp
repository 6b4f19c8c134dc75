// File services on Windows, for Quendal.exe.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/fault_seam.h"
#include "platform/files.h"
#include "platform/text_basics.h"
#include "platform/threads.h"

const char PATH_SEPARATOR = '\\';

// The in-box buffer is memory of its own, reserved and committed in one
// piece with VirtualAlloc: one block as large as the largest free stretch of
// the address space (in a large-address-aware process, far more than the
// C heap hands out in one block). A little more address space than asked
// for is reserved behind it when that can be had, so that the LF widening
// grows the buffer in place instead of needing a second copy of the in-box.
namespace {

constexpr size_t GROWTH_SHARE = 16;        // room reserved behind the buffer: a 16th of its size
constexpr size_t READ_SLICE = 16u << 20;  // bytes of a large in-box read by one thread at a time
constexpr unsigned MOST_READ_THREADS = 4;

size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

// bytes rounded up to whole pages; 0 when that overflows.
size_t WholePages(size_t bytes) {
    const size_t page = PageSize();
    return bytes > SIZE_MAX - page ? 0 : (bytes + page - 1) / page * page;
}

// A committed block of bytes bytes, with the room to grow behind it
// reserved when the address space has it; null when there is no block of
// bytes bytes at all.
char* Commit(size_t bytes) {
    const size_t room = bytes / GROWTH_SHARE;
    if (room > 0 && bytes <= SIZE_MAX - room) {
        void* reserved = VirtualAlloc(nullptr, bytes + room, MEM_RESERVE, PAGE_NOACCESS);
        if (reserved != nullptr) {
            if (VirtualAlloc(reserved, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr) {
                return static_cast<char*>(reserved);
            }
            VirtualFree(reserved, 0, MEM_RELEASE);
        }
    }
    return static_cast<char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

// Commits the reserved pages behind the buffer up to bytes, when the
// buffer's own reservation reaches that far.
bool GrowInPlace(const LoadedFile& file, size_t bytes) {
    const size_t committed = WholePages(file.capacity);
    if (committed == 0) return false;
    if (bytes <= committed) return true;
    char* const next = file.data + committed;
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(next, &info, sizeof info) != sizeof info) return false;
    if (info.AllocationBase != file.data || info.State != MEM_RESERVE) return false;
    if (info.RegionSize < bytes - committed) return false;
    return VirtualAlloc(next, bytes - committed, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

// True when one of the count bytes at data is a NUL, eight bytes at a time:
// the C runtime's memchr may go byte by byte (Wine's does), and the loader
// looks at every byte of the in-box with it.
bool HoldsNul(const char* data, DWORD count) {
    const char* p = data;
    const char* const end = data + count;
    for (; end - p >= 8; p += 8) {
        if (FirstZeroBytes(Load8(p)) != 0) return true;
    }
    for (; p < end; ++p) {
        if (*p == '\0') return true;
    }
    return false;
}

// Reads count bytes of file from offset on into data: fewer only when the
// file ends sooner or a read fails. Gives the bytes read; *sawNul, when
// asked for, is set when one of them is a NUL. The file is then read in
// pieces small enough to be still in the processor's cache when they are
// looked at.
DWORD ReadAt(HANDLE file, char* data, DWORD count, unsigned long long offset, bool* sawNul = nullptr) {
    constexpr DWORD PIECE = 256u << 10;
    DWORD got = 0;
    while (got < count) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset + got);
        at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
        const DWORD ask = sawNul != nullptr && count - got > PIECE ? PIECE : count - got;
        DWORD n = 0;
        if (!ReadFile(file, data + got, ask, &n, &at) || n == 0) break;
        if (sawNul != nullptr && !*sawNul && HoldsNul(data + got, n)) *sawNul = true;
        got += n;
    }
    return got;
}

// What the threads that read the slices of a large file share.
struct SliceWork {
    HANDLE file;
    char* data;
    DWORD size;
    DWORD slices;
    volatile LONG next;                   // the next slice to take
    DWORD got[(0xFFFFFFFFull + READ_SLICE - 1) / READ_SLICE];  // bytes read of each slice
    bool nul[(0xFFFFFFFFull + READ_SLICE - 1) / READ_SLICE];   // each slice holds a NUL
};

void ReadSlices(void* argument) {
    SliceWork& work = *static_cast<SliceWork*>(argument);
    const size_t page = PageSize();
    for (;;) {
        const DWORD slice = static_cast<DWORD>(InterlockedIncrement(&work.next) - 1);
        if (slice >= work.slices) return;
        const DWORD from = slice * static_cast<DWORD>(READ_SLICE);
        const DWORD length = work.size - from < READ_SLICE ? work.size - from : static_cast<DWORD>(READ_SLICE);
        // The slice's pages first: a page first touched inside the read
        // costs about twice as much.
        volatile char* bytes = work.data + from;
        for (size_t i = 0; i < length; i += page) bytes[i] = 0;
        bool nul = false;
        work.got[slice] = ReadAt(work.file, work.data + from, length, from, &nul);
        work.nul[slice] = nul;
    }
}

// Reads the first size bytes of file into data; gives how many of them were
// read without a gap from the start. A large file is read in slices on a few
// threads at once: one thread clears the new pages of the buffer and copies
// the file's bytes at a fraction of the memory's speed. A slice that comes
// up short (the file was shortened meanwhile, or a read failed) ends the
// text there, as a short read of the whole file would. When no helper
// thread can be started, this thread reads every slice. sawNul is set when
// a byte read is a NUL.
DWORD ReadWhole(HANDLE file, char* data, DWORD size, bool& sawNul) {
    if (size < 2 * READ_SLICE) return ReadAt(file, data, size, 0, &sawNul);
    SliceWork work;
    work.file = file;
    work.data = data;
    work.size = size;
    work.slices = static_cast<DWORD>((size + READ_SLICE - 1) / READ_SLICE);
    work.next = 0;
    const unsigned threads = ProcessorThreads();
    RunOnThreads(threads < MOST_READ_THREADS ? threads : MOST_READ_THREADS, ReadSlices, &work);

    DWORD got = 0;
    for (DWORD slice = 0; slice < work.slices; ++slice) {
        got += work.got[slice];
        if (work.nul[slice]) sawNul = true;
        if (got < size && work.got[slice] < READ_SLICE) break;
    }
    return got;
}

}  // namespace

bool AllocateLoadedFile(LoadedFile& file, size_t bytes) {
    file = LoadedFile{};
    char* data = Commit(bytes > 0 ? bytes : 1);
    if (data == nullptr) return false;
    file.data = data;
    file.capacity = bytes;
    return true;
}

bool GrowLoadedFile(LoadedFile& file, size_t bytes) {
    if (file.data == nullptr) return false;
    if (bytes <= file.capacity) return true;
    if (GrowInPlace(file, bytes)) {
        file.capacity = bytes;
        return true;
    }
    LoadedFile grown;
    if (!AllocateLoadedFile(grown, bytes)) return false;  // the old buffer stays as it was
    std::memcpy(grown.data, file.data, file.capacity);
    grown.size = file.size;
    grown.noNul = file.noNul;
    ReleaseLoadedFile(file);
    file = grown;
    return true;
}

void ReleaseLoadedFile(LoadedFile& file) {
    if (file.data != nullptr) VirtualFree(file.data, 0, MEM_RELEASE);
    file = LoadedFile{};
}

LoadStatus LoadWholeFile(const char* path, uint32_t reserve, LoadedFile& out) {
    out = LoadedFile{};
    if (InjectedFault(FileService::OPEN, path, 0).fail) return LoadStatus::CANT_OPEN;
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
    // A short read keeps the bytes actually read.
    bool sawNul = false;
    loaded.size = ReadWhole(file, loaded.data, static_cast<DWORD>(size), sawNul);
    loaded.noNul = !sawNul;
    CloseHandle(file);
    out = loaded;
    return LoadStatus::OK;
}

namespace {

// The lock of a file written in place is one byte far beyond any end the
// file will reach, so that it keeps out other Quendals that ask for it but
// not the readers of the file's bytes.
constexpr DWORD LOCK_BYTE_HIGH = 0x100;  // offset 2^40

// The one choke point of every write: all count bytes at offset or, when
// offset is negative, at the file's position, in pieces WriteFile accepts.
// False when they did not all reach the file; the bytes that did are left.
bool WriteAll(HANDLE file, const char* path, const char* bytes, size_t count, int64_t offset = -1) {
    const FileFault fault = InjectedFault(FileService::WRITE, path, count);
    const size_t allowed = fault.Allowed(count);
    size_t done = 0;
    while (done < allowed) {
        const size_t left = allowed - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        BOOL ok;
        if (offset < 0) {
            ok = WriteFile(file, bytes + done, chunk, &written, nullptr);
        } else {
            OVERLAPPED at = {};
            const uint64_t position = static_cast<uint64_t>(offset) + done;
            at.Offset = static_cast<DWORD>(position);
            at.OffsetHigh = static_cast<DWORD>(position >> 32);
            ok = WriteFile(file, bytes + done, chunk, &written, &at);
        }
        if (!ok || written == 0) return false;
        done += written;
    }
    return !fault.fail;
}

// WriteFile reports a failed write itself; only the seam is asked here.
bool CheckAtClose(const char* path) { return !InjectedFault(FileService::CLOSE, path, 0).fail; }

bool SetLengthOf(HANDLE file, uint64_t length) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

int64_t LengthOf(HANDLE file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) ? static_cast<int64_t>(size.QuadPart) : -1;
}

// Reads count bytes of file from offset on: fewer at its end or when a read
// fails. Gives the bytes read.
size_t ReadInPlace(HANDLE file, uint64_t offset, void* bytes, size_t count) {
    size_t got = 0;
    while (got < count) {
        const size_t left = count - got;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        OVERLAPPED at = {};
        const uint64_t position = offset + got;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD n = 0;
        if (!ReadFile(file, static_cast<char*>(bytes) + got, chunk, &n, &at) || n == 0) break;
        got += n;
    }
    return got;
}

// Opens a file that is read, or read and written, in place, shared for
// reading and writing so that readers and other Quendals can open it (Lock
// keeps the other writers out). Only a file on a disk: never a pipe or a
// device.
HANDLE OpenInPlace(const char* path, DWORD access, DWORD disposition) {
    if (InjectedFault(FileService::OPEN, path, 0).fail) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

}  // namespace

// No sharing is the PGN file's lock: a second scan cannot open it at all,
// and CREATE_ALWAYS empties nothing when the open is refused.
bool OutputFile::Open(const char* path, bool create) {
    if (!BeginOpen(path)) return false;
    if (InjectedFault(FileService::LOCK, path_, 0).fail) return false;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, create ? CREATE_ALWAYS : OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    start_ = -1;
    if (GetFileType(file) == FILE_TYPE_DISK) start_ = LengthOf(file);
    if (!create) SetFilePointer(file, 0, nullptr, FILE_END);
    handle_ = reinterpret_cast<intptr_t>(file);
    StartWriting();
    return true;
}

// A file of the temporary folder that the system deletes when its handle
// closes, shared with nobody.
bool OutputFile::OpenScratch() {
    if (!BeginOpen(SCRATCH_FILE)) return false;
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, "qnd", 0, name) == 0) return false;
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return false;
    }
    start_ = 0;
    handle_ = reinterpret_cast<intptr_t>(file);
    StartWriting();
    return true;
}

size_t OutputFile::ReadBack(uint64_t offset, void* bytes, size_t count) {
    if (!IsOpen() || !finished_ || InjectedFault(FileService::READ, path_, count).fail) return 0;
    return ReadInPlace(reinterpret_cast<HANDLE>(handle_), offset, bytes, count);
}

void OutputFile::StartWriting() { StartBuffer(); }

// WriteFile returns once the bytes are with the system, so the buffer is
// written on the caller's thread.
bool OutputFile::WriteThrough(const char* bytes, size_t count) {
    return WriteAll(reinterpret_cast<HANDLE>(handle_), path_, bytes, count);
}

bool OutputFile::HandOver(size_t count) { return WriteThrough(buffer_, count); }

void OutputFile::EndWrites() {
    std::free(buffer_);
    buffer_ = nullptr;
    if (!failed_ && !CheckAtClose(path_)) failed_ = true;
}

bool OutputFile::TakeBack() {
    return IsOpen() && start_ >= 0 && SetLengthOf(reinterpret_cast<HANDLE>(handle_), static_cast<uint64_t>(start_));
}

void OutputFile::Close() {
    if (IsOpen()) Finish();
    if (IsOpen()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

bool DataFile::Open(const char* path, bool create) {
    Close();
    CopyText(path_, sizeof path_, path);
    HANDLE file = OpenInPlace(path, GENERIC_READ | GENERIC_WRITE, create ? OPEN_ALWAYS : OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

bool DataFile::OpenForReading(const char* path) {
    Close();
    CopyText(path_, sizeof path_, path);
    HANDLE file = OpenInPlace(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

// A file system that keeps no locks is written without one.
bool DataFile::Lock() {
    if (!IsOpen() || InjectedFault(FileService::LOCK, path_, 0).fail) return false;
    const DWORD started = GetTickCount();
    for (;;) {
        OVERLAPPED at = {};
        at.OffsetHigh = LOCK_BYTE_HIGH;
        if (LockFileEx(reinterpret_cast<HANDLE>(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                       1, 0, &at)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return true;
        if (GetTickCount() - started >= static_cast<DWORD>(LOCK_WAIT_MS)) return false;
        Sleep(10);
    }
}

size_t DataFile::Read(uint64_t offset, void* bytes, size_t count) {
    if (!IsOpen() || InjectedFault(FileService::READ, path_, count).fail) return 0;
    return ReadInPlace(reinterpret_cast<HANDLE>(handle_), offset, bytes, count);
}

bool DataFile::Write(uint64_t offset, const void* bytes, size_t count) {
    return IsOpen() && WriteAll(reinterpret_cast<HANDLE>(handle_), path_, static_cast<const char*>(bytes), count,
                                static_cast<int64_t>(offset));
}

ScratchCopy DataFile::CopyFrom(OutputFile& scratch, uint64_t from, size_t count, uint64_t at) {
    std::vector<char> block(count);
    if (scratch.ReadBack(from, block.data(), count) != count) return ScratchCopy::READ_FAILED;
    return Write(at, block.data(), count) ? ScratchCopy::DONE : ScratchCopy::WRITE_FAILED;
}

void DataFile::Reserve(uint64_t, uint64_t) {}

int64_t DataFile::Length() { return IsOpen() ? LengthOf(reinterpret_cast<HANDLE>(handle_)) : -1; }

bool DataFile::SetLength(uint64_t length) { return IsOpen() && SetLengthOf(reinterpret_cast<HANDLE>(handle_), length); }

bool DataFile::Commit() { return IsOpen() && CheckAtClose(path_); }

void DataFile::Close() {
    if (IsOpen()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}


// Opened as the C runtime opens a file for reading ("rb"): shared for
// reading and writing. A directory cannot be opened this way.
ReadStatus ReadFileStart(const char* path, void* bytes, size_t count, size_t& got) {
    got = 0;
    if (InjectedFault(FileService::OPEN, path, 0).fail) return ReadStatus::CANT_OPEN;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ReadStatus::CANT_OPEN;
    bool failed = InjectedFault(FileService::READ, path, count).fail;
    while (!failed && got < count) {
        const size_t left = count - got;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!ReadFile(file, static_cast<char*>(bytes) + got, chunk, &n, nullptr)) {
            // A pipe whose writer has gone has ended, as a file does.
            failed = GetLastError() != ERROR_BROKEN_PIPE;
            break;
        }
        if (n == 0) break;
        got += n;
    }
    CloseHandle(file);
    return failed ? ReadStatus::READ_FAILED : ReadStatus::OK;
}

bool ListFolderFiles(const char* folder, std::vector<std::string>& names) {
    names.clear();
    const std::string pattern = std::string(folder) + "\\*";
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA(pattern.c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND && IsDirectory(folder);
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(entry.cFileName);
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
    return true;
}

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
bool CurrentDirectory(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return false;
    buffer[0] = '\0';
    char whole[MAX_PATH + 1];
    char* text = whole;
    DWORD length = GetCurrentDirectoryA(sizeof whole, whole);
    char* large = nullptr;
    if (length >= sizeof whole) {
        large = static_cast<char*>(std::malloc(length + 1));
        if (large == nullptr) return false;
        const DWORD again = GetCurrentDirectoryA(length + 1, large);
        if (again == 0 || again > length) {
            std::free(large);
            return false;
        }
        text = large;
        length = again;
    }
    const size_t keep = length < size - 1 ? length : size - 1;
    if (length > 0) {
        std::memcpy(buffer, text, keep);
        buffer[keep] = '\0';
    }
    std::free(large);
    return length > 0 && keep == length;
}
