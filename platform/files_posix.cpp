// File services on POSIX systems, for the companion and the native tests.
#include "platform/files.h"
#include "platform/fault_seam.h"
#include "platform/heap_buffer.h"
#include "platform/native_files.h"
#include "platform/text_basics.h"
#include "platform/threads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/sendfile.h>
#include <sys/vfs.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

const char PATH_SEPARATOR = '/';

// Under the address sanitizer the in-box buffer is plain malloc (see below).
#if defined(__SANITIZE_ADDRESS__)
#define QUENDAL_MALLOC_LOAD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENDAL_MALLOC_LOAD 1
#endif
#endif

namespace {

// Bytes asked of one read() call: small enough that the piece is still in
// the processor's cache when it is looked at for a NUL byte.
constexpr size_t READ_CHUNK = 256u << 10;
constexpr size_t COPY_BLOCK = 1u << 20;  // scratch bytes moved through a buffer at a time where they cannot be sent
constexpr uint64_t ROOM_FACTOR = 64;     // space is asked for ahead only with this many times as much free

#if !defined(QUENDAL_MALLOC_LOAD)
constexpr size_t HUGE_PAGE = 2u << 20;  // the size of a transparent huge page

size_t PageSize() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Anonymous memory of bytes bytes (rounded up to whole pages). A buffer of
// a huge page or more starts on a huge-page boundary and asks for huge
// pages, so that filling a gigabyte costs some five hundred page faults
// instead of a quarter of a million.
char* MapBuffer(size_t bytes) {
    if (bytes < HUGE_PAGE) {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    if (bytes > SIZE_MAX - HUGE_PAGE) return nullptr;
    const size_t mapped = bytes + HUGE_PAGE;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* raw = static_cast<char*>(p);
    char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(raw), HUGE_PAGE));
    // Give back the pages before the boundary and after the buffer.
    if (aligned > raw) ::munmap(raw, static_cast<size_t>(aligned - raw));
    char* tail = aligned + bytes;
    char* mappedEnd = raw + mapped;
    if (mappedEnd > tail) ::munmap(tail, static_cast<size_t>(mappedEnd - tail));
#if defined(MADV_HUGEPAGE)
    ::madvise(aligned, bytes, MADV_HUGEPAGE);  // a hint: without it the buffer still works
#endif
    return aligned;
}
#endif

// Reads count bytes of fd from offset on into data: fewer only when the
// file ends sooner or a read fails. Gives the bytes read; *sawNul, when
// asked for, is set when one of them is a NUL.
size_t ReadAt(int fd, char* data, size_t count, size_t offset, bool* sawNul = nullptr) {
    size_t got = 0;
    while (got < count) {
        size_t ask = count - got;
        if (ask > READ_CHUNK) ask = READ_CHUNK;
        ssize_t n = ::pread(fd, data + got, ask, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (sawNul != nullptr && !*sawNul && std::memchr(data + got, 0, static_cast<size_t>(n)) != nullptr) {
            *sawNul = true;
        }
        got += static_cast<size_t>(n);
    }
    return got;
}

// Reads the first size bytes of fd into data; gives how many of them were
// read without a gap from the start. A large file is read in slices on a
// few threads at once: the kernel clears every new page of the buffer as
// the read first touches it, and on a virtual machine that first touch is
// slow, about a second per gigabyte on one thread. A slice that comes up
// short (the file was shortened meanwhile, or a read failed) ends the text
// there, as a short read of the whole file would. sawNul is set when a byte
// of the text is a NUL.
size_t ReadWhole(int fd, char* data, size_t size, bool& sawNul) {
    constexpr size_t SLICE = 16u << 20;
    constexpr unsigned MOST_THREADS = 8;
    unsigned threads = ProcessorThreads();
    if (threads > MOST_THREADS) threads = MOST_THREADS;
    if (size < 2 * SLICE || threads < 2) return ReadAt(fd, data, size, 0, &sawNul);

    struct Slices {
        int fd;
        char* data;
        size_t size;
        std::vector<size_t> got;
        std::vector<char> nul;  // per slice: it holds a NUL
        std::atomic<size_t> next{0};
    } work{fd, data, size, std::vector<size_t>((size + SLICE - 1) / SLICE, 0),
           std::vector<char>((size + SLICE - 1) / SLICE, 0)};
    RunOnThreads(threads, [](void* context) {
        Slices& work = *static_cast<Slices*>(context);
        for (size_t i = work.next++; i < work.got.size(); i = work.next++) {
            const size_t from = i * SLICE;
            const size_t length = work.size - from < SLICE ? work.size - from : SLICE;
            bool nul = false;
            work.got[i] = ReadAt(work.fd, work.data + from, length, from, &nul);
            work.nul[i] = nul ? 1 : 0;
        }
    }, &work);

    size_t total = 0;
    for (size_t i = 0; i < work.got.size(); ++i) {
        total += work.got[i];
        if (work.nul[i] != 0) sawNul = true;
        if (work.got[i] < (size - i * SLICE < SLICE ? size - i * SLICE : SLICE)) break;
    }
    return total;
}

// Runs work on a thread of its own that nothing waits for: for calls that
// only give back to the system what the program no longer uses. False, with
// nothing done, when no thread can be had.
template <class Work>
bool Aside(Work work) {
    try {
        std::thread(work).detach();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

#if defined(QUENDAL_MALLOC_LOAD)
// Under the address sanitizer the buffer is plain malloc of the exact size,
// so that a read one byte past it is reported instead of landing in the
// rest of a page.
bool AllocateLoadedFile(LoadedFile& file, size_t bytes) { return AllocateHeapBuffer(file, bytes); }

bool GrowLoadedFile(LoadedFile& file, size_t bytes) { return GrowHeapBuffer(file, bytes); }

void ReleaseLoadedFile(LoadedFile& file) { ReleaseHeapBuffer(file); }
#else
bool AllocateLoadedFile(LoadedFile& file, size_t bytes) {
    file = LoadedFile{};
    const size_t capacity = RoundUp(bytes > 0 ? bytes : 1, PageSize());
    char* data = MapBuffer(capacity);
    if (data == nullptr) return false;
    file.data = data;
    file.capacity = capacity;
    return true;
}

bool GrowLoadedFile(LoadedFile& file, size_t bytes) {
    if (file.data == nullptr) return false;
    if (bytes <= file.capacity) return true;
    const size_t capacity = RoundUp(bytes, PageSize());
#if defined(__linux__)
    // The pages move with the mapping: no copy, and never the old and the
    // new buffer at once. On failure the old mapping stays as it was.
    void* moved = ::mremap(file.data, file.capacity, capacity, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return false;
    file.data = static_cast<char*>(moved);
#else
    // A new buffer and one copy: the old one is released only once the new
    // one holds the text, so a failure leaves the caller's buffer whole.
    char* data = MapBuffer(capacity);
    if (data == nullptr) return false;
    std::memcpy(data, file.data, file.capacity);
    ::munmap(file.data, file.capacity);
    file.data = data;
#endif
    file.capacity = capacity;
    return true;
}

void ReleaseLoadedFile(LoadedFile& file) {
    if (file.data != nullptr) ::munmap(file.data, file.capacity);
    file = LoadedFile{};
}
#endif

LoadStatus LoadWholeFile(const char* path, uint32_t reserve, LoadedFile& out) {
    out = LoadedFile{};
    if (InjectedFault(FileService::OPEN, path, 0).fail) return LoadStatus::CANT_OPEN;
    // Without O_NONBLOCK the open of a named pipe would wait for a writer;
    // reads of the regular file that is all we accept do not heed the flag.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return LoadStatus::CANT_OPEN;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // A directory or a device is no in-box that can be read whole.
        ::close(fd);
        return LoadStatus::CANT_OPEN;
    }
    const unsigned long long size = static_cast<unsigned long long>(status.st_size);
    if (size + reserve > 0xFFFFFFFFull) {
        ::close(fd);
        return LoadStatus::NO_MEMORY;
    }
    LoadedFile file;
    if (!AllocateLoadedFile(file, static_cast<size_t>(size) + reserve)) {
        ::close(fd);
        return LoadStatus::NO_MEMORY;
    }
    // A short read keeps the bytes actually read.
    bool sawNul = false;
    const size_t got = ReadWhole(fd, file.data, static_cast<size_t>(size), sawNul);
    ::close(fd);
    file.size = static_cast<uint32_t>(got);
    file.noNul = !sawNul;
    out = file;
    return LoadStatus::OK;
}

namespace {

// All count bytes to fd, at offset or, when offset is negative, at the
// file's position, past the failure seam (which the caller has asked).
bool WriteBytes(int fd, const char* bytes, size_t count, int64_t offset) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = offset < 0 ? ::write(fd, bytes + done, count - done)
                                     : ::pwrite(fd, bytes + done, count - done,
                                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The one choke point of every write: all count bytes to fd, at offset or,
// when offset is negative, at the file's position. False when they did not
// all reach the file; the bytes that did are left.
bool WriteAll(int fd, const char* path, const char* bytes, size_t count, int64_t offset = -1) {
    const FileFault fault = InjectedFault(FileService::WRITE, path, count);
    return WriteBytes(fd, bytes, fault.Allowed(count), offset) && !fault.fail;
}

// The check a close makes of what was written (a network file system may
// report a failed write only then), made on a duplicate so that fd, and its
// lock, stay.
bool CheckAtClose(int fd, const char* path) {
    bool checked = !InjectedFault(FileService::CLOSE, path, 0).fail;
    const int copy = ::dup(fd);
    if (copy >= 0 && ::close(copy) != 0 && errno != EINTR) checked = false;
    return checked;
}

// An exclusive lock on fd's file, for every Quendal that asks for one. With
// wait, a lock that another holds is tried again until LOCK_WAIT_MS have
// passed. A file system that keeps no locks is written without one.
bool LockWhole(int fd, const char* path, bool wait) {
    if (InjectedFault(FileService::LOCK, path, 0).fail) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOCK_WAIT_MS);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        if (!wait || std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool IsRegular(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Opens a regular file that is read, or read and written, in place (never a
// named pipe, which would wait for a writer, nor a directory or a device).
int OpenInPlace(const char* path, int access) {
    if (InjectedFault(FileService::OPEN, path, 0).fail) return -1;
    const int fd = ::open(path, access | O_NONBLOCK, 0644);
    if (fd < 0) return -1;
    if (!IsRegular(fd)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A file of the temporary folder ($TMPDIR, else /tmp) that has no name:
// made without one where the file system allows it, else named and removed
// at once, so it goes when its last descriptor closes. -1 when it cannot.
int OpenUnnamedScratch() {
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
#if defined(O_TMPFILE)
    const int unnamed = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
#endif
    std::string name = std::string(folder) + "/quendal-XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

bool AskSpaceAhead(int fd, uint64_t from, uint64_t count) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    struct statfs system;
    if (count == 0 || ::fstatfs(fd, &system) != 0) return false;
    if (system.f_type != EXT4_SUPER_MAGIC && system.f_type != TMPFS_MAGIC) return false;
    const uint64_t free = static_cast<uint64_t>(system.f_bavail) * static_cast<uint64_t>(system.f_bsize);
    return count <= free / ROOM_FACTOR &&
           ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(count)) == 0;
#else
    (void)fd, (void)from, (void)count;
    return false;
#endif
}

size_t SendBytes(int fromFd, uint64_t from, int toFd, size_t count) {
#if defined(__linux__)
    off_t in = static_cast<off_t>(from);
    size_t sent = 0;
    while (sent < count) {
        const ssize_t n = ::sendfile(toFd, fromFd, &in, count - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    return sent;
#else
    (void)fromFd, (void)from, (void)toFd, (void)count;
    return 0;
#endif
}

void SpaceAhead::Start(int fd, int64_t end) {
    fd_ = fd;
    asking_ = end >= 0;
    end_ = end;
    reserved_ = end;
    asked_ = false;
}

void SpaceAhead::Before(size_t count) {
    if (!asking_ || end_ + static_cast<int64_t>(count) <= reserved_) return;
    const int64_t from = reserved_ > end_ ? reserved_ : end_;
    const int64_t ask = static_cast<int64_t>(count > STEP ? count : STEP);
    if (!AskSpaceAhead(fd_, static_cast<uint64_t>(from), static_cast<uint64_t>(ask))) {
        asking_ = false;
        return;
    }
    asked_ = true;
    reserved_ = from + ask;
}

void SpaceAhead::After(bool written, size_t count) {
    if (written) {
        end_ += static_cast<int64_t>(count);
    } else {
        asking_ = false;
    }
}

void SpaceAhead::GiveBack() {
    struct stat status;
    if (asked_ && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
        (void)::ftruncate(fd_, status.st_size);
    }
    asking_ = false;
    asked_ = false;
}

// A full buffer is handed to a thread of its own that writes it while the
// scan fills the other one; the file gets the same bytes in the same order,
// and Finish returns only once all of them are written. After a failed
// write the buffers handed over are dropped.
struct OutputFile::Writer {
    std::mutex lock;
    std::condition_variable changed;
    int fd = -1;
    const char* path = "";
    char* full = nullptr;    // the buffer being written, or null when idle
    size_t fullCount = 0;
    char* spare = nullptr;   // the buffer to fill next, once it is free
    bool failed = false;     // a write failed
    bool stop = false;
    std::thread thread;
    SpaceAhead space;        // used by the one thread that writes at a time

    // Writes count bytes at the file's end, its space asked for ahead.
    bool Put(const char* bytes, size_t count) {
        space.Before(count);
        const bool written = WriteAll(fd, path, bytes, count);
        space.After(written, count);
        return written;
    }

    void Run() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return full != nullptr || stop; });
            if (full == nullptr) return;  // stop, with nothing left to write
            char* bytes = full;
            const size_t count = fullCount;
            const bool skip = failed;
            held.unlock();
            const bool written = skip || Put(bytes, count);
            held.lock();
            if (!written) failed = true;
            spare = bytes;
            full = nullptr;
            changed.notify_all();
        }
    }

    // Waits until the thread is idle, then gives it bytes to write and
    // returns the free buffer to fill next. False when a write has failed.
    bool Hand(char*& bytes, size_t count) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return full == nullptr; });
        char* next = spare;
        spare = nullptr;
        full = bytes;
        fullCount = count;
        bytes = next;
        changed.notify_all();
        return !failed;
    }

    // Waits until everything handed over is written; false when a write failed.
    bool Drain() {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return full == nullptr; });
        return !failed;
    }

    bool Finish() {
        bool written;
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [this] { return full == nullptr; });
            stop = true;
            written = !failed;
            changed.notify_all();
        }
        thread.join();
        return written;
    }
};

bool OutputFile::Open(const char* path, bool create) {
    if (!BeginOpen(path)) return false;
    // O_NONBLOCK: a named pipe without a reader fails at once instead of
    // waiting for one; the writes that follow block as usual. No O_TRUNC:
    // the file is emptied only once the lock shows that no other scan is
    // writing it.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!LockWhole(fd, path_, false)) {
        ::close(fd);
        return false;
    }
    start_ = -1;
    if (IsRegular(fd)) {
        // An empty file (a new one, say) is not truncated: on some file
        // systems (ext4) a file truncated to nothing is flushed to the disk
        // when it is closed, which holds up the end of the scan for a file
        // that had nothing to lose.
        off_t end = ::lseek(fd, 0, SEEK_END);
        if (create && end != 0) {
            if (::ftruncate(fd, 0) != 0) {
                ::close(fd);
                return false;
            }
            end = ::lseek(fd, 0, SEEK_END);
        }
        start_ = end < 0 ? -1 : static_cast<int64_t>(end);
    }
    handle_ = fd;
    StartWriting();
    return true;
}

bool OutputFile::OpenScratch() {
    if (!BeginOpen(SCRATCH_FILE)) return false;
    const int fd = OpenUnnamedScratch();
    if (fd < 0) return false;
    start_ = 0;
    handle_ = fd;
    StartWriting();
    return true;
}

size_t OutputFile::ReadBack(uint64_t offset, void* bytes, size_t count) {
    if (handle_ < 0 || !finished_ || InjectedFault(FileService::READ, path_, count).fail) return 0;
    return ReadAt(static_cast<int>(handle_), static_cast<char*>(bytes), count, static_cast<size_t>(offset));
}

void OutputFile::StartWriting() {
    StartBuffer();
    char* second = buffer_ != nullptr ? static_cast<char*>(std::malloc(OUTPUT_BUFFER)) : nullptr;
    if (second != nullptr) {
        Writer* writer = new (std::nothrow) Writer;
        if (writer != nullptr) {
            writer->fd = static_cast<int>(handle_);
            writer->path = path_;
            writer->space.Start(writer->fd, start_);
            writer->spare = second;
            try {
                writer->thread = std::thread([writer] { writer->Run(); });
                writer_ = writer;
            } catch (...) {
                delete writer;  // no thread: the buffer is written here
            }
        }
        if (writer_ == nullptr) std::free(second);
    }
}

// A write too large for the buffer goes straight to the file, once what
// was handed to the writing thread has reached it.
bool OutputFile::WriteThrough(const char* bytes, size_t count) {
    if (writer_ != nullptr) return writer_->Drain() && writer_->Put(bytes, count);
    return WriteAll(static_cast<int>(handle_), path_, bytes, count);
}

// A full buffer goes to the writing thread, which hands back the other one
// to fill; without that thread it is written here.
bool OutputFile::HandOver(size_t count) {
    if (writer_ != nullptr) return writer_->Hand(buffer_, count);
    return WriteAll(static_cast<int>(handle_), path_, buffer_, count);
}

void OutputFile::EndWrites() {
    if (writer_ != nullptr) {
        if (!writer_->Finish()) failed_ = true;
        writer_->space.GiveBack();
        std::free(writer_->spare);
        delete writer_;
        writer_ = nullptr;
    }
    std::free(buffer_);
    buffer_ = nullptr;
    if (!failed_ && !CheckAtClose(static_cast<int>(handle_), path_)) failed_ = true;
}

bool OutputFile::TakeBack() {
    if (handle_ < 0 || start_ < 0) return false;
    return ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(start_)) == 0;
}

void OutputFile::Close() {
    if (handle_ >= 0) Finish();
    if (handle_ >= 0) {
        // The system frees a scratch file's pages when it is closed (about
        // 4 ms for the list of a 1 GB in-box): that is done aside, since no
        // one else knows of the file. Any other file is closed here, so
        // that its lock has ended when Close returns.
        const int fd = static_cast<int>(handle_);
        if (!scratch_ || !Aside([fd] { ::close(fd); })) ::close(fd);
    }
    handle_ = -1;
}

bool DataFile::Open(const char* path, bool create) {
    Close();
    CopyText(path_, sizeof path_, path);
    handle_ = OpenInPlace(path, O_RDWR | (create ? O_CREAT : 0));
    return handle_ >= 0;
}

bool DataFile::OpenForReading(const char* path) {
    Close();
    CopyText(path_, sizeof path_, path);
    handle_ = OpenInPlace(path, O_RDONLY);
    return handle_ >= 0;
}

bool DataFile::Lock() { return handle_ >= 0 && LockWhole(static_cast<int>(handle_), path_, true); }

size_t DataFile::Read(uint64_t offset, void* bytes, size_t count) {
    if (handle_ < 0 || InjectedFault(FileService::READ, path_, count).fail) return 0;
    return ReadAt(static_cast<int>(handle_), static_cast<char*>(bytes), count, static_cast<size_t>(offset));
}

bool DataFile::Write(uint64_t offset, const void* bytes, size_t count) {
    return handle_ >= 0 && WriteAll(static_cast<int>(handle_), path_, static_cast<const char*>(bytes), count,
                                    static_cast<int64_t>(offset));
}

ScratchCopy DataFile::CopyFrom(OutputFile& scratch, uint64_t from, size_t count, uint64_t at) {
    const int scratchFd = static_cast<int>(scratch.handle_);
    if (scratchFd < 0 || !scratch.finished_ || InjectedFault(FileService::READ, scratch.path_, count).fail) {
        return ScratchCopy::READ_FAILED;
    }
    // A scratch file shorter than asked fails before anything is written.
    struct stat status;
    if (::fstat(scratchFd, &status) != 0 || static_cast<uint64_t>(status.st_size) < from ||
        static_cast<uint64_t>(status.st_size) - from < count) {
        return ScratchCopy::READ_FAILED;
    }
    const FileFault fault = InjectedFault(FileService::WRITE, path_, count);
    const size_t allowed = fault.Allowed(count);
    const int fd = static_cast<int>(handle_);
    size_t done = 0;
    if (fd >= 0 && ::lseek(fd, static_cast<off_t>(at), SEEK_SET) == static_cast<off_t>(at)) {
        done = SendBytes(scratchFd, from, fd, allowed);
    }
    if (done < allowed) {
        // The rest through a buffer, as ReadBack and Write would move it.
        std::vector<char> block(allowed - done < COPY_BLOCK ? allowed - done : COPY_BLOCK);
        while (done < allowed) {
            const size_t want = allowed - done < block.size() ? allowed - done : block.size();
            if (ReadAt(scratchFd, block.data(), want, static_cast<size_t>(from + done)) != want) {
                return ScratchCopy::READ_FAILED;
            }
            if (!WriteBytes(fd, block.data(), want, static_cast<int64_t>(at + done))) {
                return ScratchCopy::WRITE_FAILED;
            }
            done += want;
        }
    }
    return fault.fail ? ScratchCopy::WRITE_FAILED : ScratchCopy::DONE;
}

void DataFile::Reserve(uint64_t offset, uint64_t count) {
    if (handle_ >= 0) (void)AskSpaceAhead(static_cast<int>(handle_), offset, count);
}

int64_t DataFile::Length() {
    struct stat status;
    if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &status) != 0) return -1;
    return static_cast<int64_t>(status.st_size);
}

bool DataFile::SetLength(uint64_t length) {
    return handle_ >= 0 && ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) == 0;
}

bool DataFile::Commit() { return handle_ >= 0 && CheckAtClose(static_cast<int>(handle_), path_); }

void DataFile::Close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

ReadStatus ReadFileStart(const char* path, void* bytes, size_t count, size_t& got) {
    got = 0;
    if (InjectedFault(FileService::OPEN, path, 0).fail) return ReadStatus::CANT_OPEN;
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return ReadStatus::CANT_OPEN;
    bool failed = InjectedFault(FileService::READ, path, count).fail;
    while (!failed && got < count) {
        const ssize_t n = ::read(fd, static_cast<char*>(bytes) + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return failed ? ReadStatus::READ_FAILED : ReadStatus::OK;
}

int SameFile(const char* a, const char* b) {
    struct stat sa, sb;
    if (a == nullptr || b == nullptr) return 0;
    if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return 0;
    return (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) ? 1 : 0;
}

bool ListFolderFiles(const char* folder, std::vector<std::string>& names) {
    names.clear();
    DIR* listing = ::opendir(folder);
    if (listing == nullptr) return false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string path = std::string(folder) + "/" + name;
        struct stat status;
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) names.push_back(name);
    }
    ::closedir(listing);
    return true;
}

bool CurrentDirectory(char* buffer, size_t size) {
    if (size == 0) return false;
    if (::getcwd(buffer, size) != nullptr) return true;
    buffer[0] = '\0';
    return false;
}
