// File services on POSIX systems, for the companion and the native tests.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

const char PATH_SEPARATOR = '/';

LoadStatus LoadWholeFile(const char* path, uint32_t reserve, LoadedFile& out) {
    out = LoadedFile{};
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
    char* data = static_cast<char*>(std::malloc(static_cast<size_t>(size) + reserve));
    if (data == nullptr) {
        ::close(fd);
        return LoadStatus::NO_MEMORY;
    }
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, data + got, static_cast<size_t>(size) - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a short read keeps the bytes actually read
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.data = data;
    out.size = static_cast<uint32_t>(got);
    return LoadStatus::OK;
}

bool OutputFile::Open(const char* path, bool create, bool toEnd) {
    Close();
    // O_NONBLOCK: a named pipe without a reader fails at once instead of
    // waiting for one; the writes that follow block as usual.
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | (create ? O_TRUNC : 0);
    int fd = ::open(path, flags, 0644);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (toEnd) ::lseek(fd, 0, SEEK_END);
    handle_ = fd;
    return true;
}

void OutputFile::Write(const char* bytes, size_t count) {
    if (handle_ < 0) return;
    while (count > 0) {
        ssize_t n = ::write(static_cast<int>(handle_), bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a failing write is not reported
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

void OutputFile::Close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

bool OutputFile::IsOpen() const { return handle_ >= 0; }

int SameFile(const char* a, const char* b) {
    struct stat sa, sb;
    if (a == nullptr || b == nullptr) return 0;
    if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return 0;
    return (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) ? 1 : 0;
}

void CurrentDirectory(char* buffer, size_t size) {
    if (size == 0) return;
    if (::getcwd(buffer, size) == nullptr) buffer[0] = '\0';
}
