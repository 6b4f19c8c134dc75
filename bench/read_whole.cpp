// bench-read: reads a file whole into one buffer, as the scan loads its
// in-box (size + 200 bytes, one read loop), and frees it: the yardstick of
// what loading alone costs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-read FILE\n");
        return 64;
    }
    int fd = ::open(argv[1], O_RDONLY);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    char* data = static_cast<char*>(std::malloc(size + 200));
    if (data == nullptr) {
        std::fprintf(stderr, "bench-read: no memory for %zu bytes\n", size);
        return 1;
    }
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // One byte per page is enough to show the buffer was filled.
    unsigned sum = 0;
    for (size_t i = 0; i < got; i += 4096) sum += static_cast<unsigned char>(data[i]);
    std::free(data);
    std::printf("%zu bytes read (%u)\n", got, sum);
    return got == size ? 0 : 1;
}
