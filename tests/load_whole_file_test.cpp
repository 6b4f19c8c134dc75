// The in-box read whole: every byte arrives, and the load tells whether any
// of them is a NUL (the scan blanks NUL bytes only when the load saw one),
// for a small file, one read in several pieces, and one large enough to be
// read in slices on several threads, with the NUL at the edges where a
// piece or a slice begins or ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/files.h"

namespace {

constexpr size_t NONE = static_cast<size_t>(-1);
constexpr size_t PIECE = 256u << 10;     // the loader's read piece
constexpr size_t LARGE = (40u << 20) + 12345;  // read in slices on several threads

// Bytes of every value but NUL, changing from page to page.
std::string Text(size_t size, size_t nulAt) {
    std::string bytes(size, 'x');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + (i * 7 + i / 4096) % 255);
    if (nulAt != NONE) bytes[nulAt] = '\0';
    return bytes;
}

TEST(LoadWholeFile, EveryByteArrivesAndANulAnywhereIsSeen) {
    struct Case {
        const char* name;
        size_t size;
        size_t nulAt;
    };
    const Case cases[] = {
        {"small, no NUL", 1000, NONE},
        {"small, NUL first", 1000, 0},
        {"small, NUL last", 1000, 999},
        {"small, NUL inside an eight-byte word", 1000, 501},
        {"small, NUL among the last bytes after the whole words", 1003, 1001},
        {"pieces, NUL last of the first piece", PIECE + 1000, PIECE - 1},
        {"pieces, NUL first of the second piece", PIECE + 1000, PIECE},
        {"slices, no NUL", LARGE, NONE},
        {"slices, NUL first of the second slice", LARGE, 16u << 20},
        {"slices, NUL last", LARGE, LARGE - 1},
    };
    const char* path = "load-whole-file-test.bin";
    for (const Case& c : cases) {
        const std::string bytes = Text(c.size, c.nulAt);
        std::FILE* out = std::fopen(path, "wb");
        ASSERT_NE(out, nullptr) << c.name;
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size()) << c.name;
        std::fclose(out);

        LoadedFile file;
        ASSERT_EQ(LoadWholeFile(path, 200, file), LoadStatus::OK) << c.name;
        EXPECT_EQ(file.size, bytes.size()) << c.name;
        EXPECT_TRUE(file.data != nullptr && std::string(file.data, file.size) == bytes) << c.name;
        EXPECT_EQ(file.noNul, c.nulAt == NONE) << c.name;
        ReleaseLoadedFile(file);
    }
    std::remove(path);
}

}  // namespace
