// A small tmpfs mounted for a test (tests run as root here), so that a disk
// fills up for real; unmounted when the object goes. Where the mount is
// refused, mounted() is false and refused() says why.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "scan_harness.h"

class SmallVolume {
public:
    // size: tmpfs's size option ("64k", "40m").
    explicit SmallVolume(const char* size = "64k") : path_(dir_.File("volume")) {
        const std::string options = std::string("size=") + size;
        if (mkdir(path_.c_str(), 0755) != 0) {
            refused_ = std::strerror(errno);
        } else if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            refused_ = std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallVolume() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& refused() const { return refused_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

    // Fills the volume with a file of its own, then gives back pages pages.
    void Fill(size_t pages) {
        const std::string filler = File("filler");
        FILE* file = std::fopen(filler.c_str(), "wb");
        if (file == nullptr) return;
        std::setvbuf(file, nullptr, _IONBF, 0);
        const std::string page(PAGE, 'f');
        while (std::fwrite(page.data(), 1, page.size(), file) == page.size()) {
        }
        std::fclose(file);
        struct stat status;
        if (stat(filler.c_str(), &status) != 0) return;
        const off_t kept = status.st_size / PAGE * PAGE - static_cast<off_t>(pages * PAGE);
        if (truncate(filler.c_str(), kept < 0 ? 0 : kept) != 0) return;
    }

    static constexpr size_t PAGE = 4096;  // tmpfs counts its room in pages

private:
    TempDir dir_;
    std::string path_;
    bool mounted_ = false;
    std::string refused_;
};
