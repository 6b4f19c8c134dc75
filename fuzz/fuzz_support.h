// What the hostile-input checks share: a work directory, whole-file reads and
// writes, the input's leading control bytes, and the small checks that every
// run makes. The checks are header-only so that the libFuzzer targets and the
// native regression tests run exactly the same code on an input.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/state.h"
#include "settings/preferences.h"

namespace hostile {

// The clock of every run: Mon Jan 05 11:33:20 1998 UTC, the day of the
// fixtures' envelope lines.
constexpr time_t FIXED_NOW = 884000000;

// ---- files ----

inline bool ReadWhole(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    std::fclose(file);
    return true;
}

inline bool WriteWhole(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Removes everything inside path (not path itself), directories included.
inline void ClearDirectory(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = path + "/" + name;
        struct stat status;
        if (lstat(full.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            chmod(full.c_str(), 0755);
            ClearDirectory(full);
            rmdir(full.c_str());
        } else {
            unlink(full.c_str());
        }
    }
    closedir(dir);
}

// A file as it stands: whether it is there, what kind, its bytes and its
// modification time, so that a run can prove it did not touch it.
struct FileSnapshot {
    bool exists = false;
    bool isDirectory = false;
    std::string bytes;
    struct timespec mtime = {};

    static FileSnapshot Of(const std::string& path) {
        FileSnapshot s;
        struct stat status;
        if (stat(path.c_str(), &status) != 0) return s;
        s.exists = true;
        s.isDirectory = S_ISDIR(status.st_mode);
        s.mtime = status.st_mtim;
        if (S_ISREG(status.st_mode)) ReadWhole(path, s.bytes);
        return s;
    }

    bool SameAs(const FileSnapshot& other) const {
        return exists == other.exists && isDirectory == other.isDirectory && bytes == other.bytes &&
               mtime.tv_sec == other.mtime.tv_sec && mtime.tv_nsec == other.mtime.tv_nsec;
    }
};

// One directory per process for the runs of a fuzz target, made on first use
// under $TMPDIR (else /tmp) and removed at exit.
class WorkDirectory {
public:
    static const std::string& Path() {
        // Never destroyed: the removal at exit still needs the path.
        static const std::string* path = Make();
        return *path;
    }

private:
    static const std::string* Make() {
        const char* base = std::getenv("TMPDIR");
        const std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                                    "/quendal-hostile-XXXXXX";
        std::string buffer = pattern;
        if (mkdtemp(&buffer[0]) == nullptr) {
            std::fprintf(stderr, "cannot make a work directory from %s: %s\n", pattern.c_str(),
                         std::strerror(errno));
            std::abort();
        }
        const std::string* path = new std::string(buffer);
        std::atexit([] {
            ClearDirectory(Path());
            rmdir(Path().c_str());
        });
        return path;
    }
};

// ---- reading the input ----

// The input's bytes taken from the front; an input that runs out gives zeros
// and empty texts, so every input, even the empty one, is a valid run.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    int16_t Int16() {
        const uint16_t low = Byte();
        const uint16_t high = Byte();
        return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    }

    int32_t Int32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }

    std::string Bytes(size_t count) {
        const size_t n = count < size_ - at_ ? count : size_ - at_;
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

    std::string Rest() { return Bytes(size_ - at_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A value for an 8-bit preference field: mostly one of the first `spread`
// values (the valid ones and their neighbours), and now and then a raw byte
// far out of range.
inline uint8_t SmallOrRaw(uint8_t v, uint8_t spread) {
    return v < 0xF0 ? static_cast<uint8_t>(v % spread) : v;
}

// Fills a 256-byte text field from the input: a length byte, then that many
// bytes (a length of 255 or more means the whole field, with no NUL at all).
// NUL bytes among them end the text early, as in a stored record.
inline void TextField(InputReader& in, char (&field)[PREF_TEXT_SIZE]) {
    const uint8_t length = in.Byte();
    std::memset(field, 0, sizeof field);
    if (length == 0xFF) {
        const std::string bytes = in.Bytes(PREF_TEXT_SIZE);
        std::memset(field, 'x', sizeof field);
        std::memcpy(field, bytes.data(), bytes.size());
    } else {
        const std::string bytes = in.Bytes(length);
        std::memcpy(field, bytes.data(), bytes.size());
    }
}

// ---- checks ----

inline bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

inline bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The length of a text held in a fixed field: up to its NUL or the field's end.
inline size_t FieldLength(const char* field, size_t size) {
    const void* nul = std::memchr(field, '\0', size);
    return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size;
}

// The first broken expectation of a run, or empty when all held.
class Findings {
public:
    void Expect(bool condition, const std::string& what) {
        if (!condition && first_.empty()) first_ = what;
    }
    bool Ok() const { return first_.empty(); }
    const std::string& First() const { return first_; }

private:
    std::string first_;
};

}  // namespace hostile
