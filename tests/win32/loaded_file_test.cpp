// The in-box buffer of the Windows build: one VirtualAlloc block, grown in
// place into the room reserved behind it when the LF widening needs a little
// more, moved when it needs much more, and left as it was when no block of
// the size asked for can be had; a file loaded into it, large enough to be
// made present on several threads, arrives byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/files.h"

namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return bytes;
}

bool Holds(const LoadedFile& file, const std::string& bytes) {
    return file.data != nullptr && file.capacity >= bytes.size() &&
           std::string(file.data, bytes.size()) == bytes;
}

TEST(LoadedFileWin32, GrowsInPlaceIntoItsRoomThenMovesAndKeepsItsBytes) {
    const size_t size = 8u << 20;
    LoadedFile file;
    ASSERT_TRUE(AllocateLoadedFile(file, size));
    const std::string bytes = Pattern(size);
    std::copy(bytes.begin(), bytes.end(), file.data);
    file.size = static_cast<uint32_t>(size);

    char* const first = file.data;
    ASSERT_TRUE(GrowLoadedFile(file, size + size / 32));  // inside the room behind it
    EXPECT_EQ(file.data, first);
    EXPECT_EQ(file.capacity, size + size / 32);
    EXPECT_TRUE(Holds(file, bytes));
    file.data[file.capacity - 1] = 'x';  // the grown part is there to write

    ASSERT_TRUE(GrowLoadedFile(file, 3 * size));  // far past it: a new block
    EXPECT_EQ(file.capacity, 3 * size);
    EXPECT_EQ(file.size, size);
    EXPECT_TRUE(Holds(file, bytes));
    EXPECT_EQ(file.data[size + size / 32 - 1], 'x');
    file.data[file.capacity - 1] = 'y';

    ReleaseLoadedFile(file);
    EXPECT_EQ(file.data, nullptr);
    EXPECT_EQ(file.capacity, 0u);
}

TEST(LoadedFileWin32, AGrowThatCannotBeHeldLeavesTheBufferAsItWas) {
    LoadedFile file;
    ASSERT_TRUE(AllocateLoadedFile(file, 1000));
    std::fill(file.data, file.data + 1000, 'q');
    char* const first = file.data;
    EXPECT_FALSE(GrowLoadedFile(file, 0xFFFFF000u));  // no 32-bit process holds that
    EXPECT_EQ(file.data, first);
    EXPECT_EQ(file.capacity, 1000u);
    EXPECT_TRUE(Holds(file, std::string(1000, 'q')));
    ReleaseLoadedFile(file);
}

TEST(LoadedFileWin32, ABlockTooLargeForTheAddressSpaceIsRefused) {
    LoadedFile file;
    EXPECT_FALSE(AllocateLoadedFile(file, 0xFFFFF000u));
    EXPECT_EQ(file.data, nullptr);
}

TEST(LoadedFileWin32, ALargeFileArrivesWholeWithItsReserve) {
    // 40 MiB and a bit: the pages are made present on several threads.
    const std::string bytes = Pattern((40u << 20) + 12345);
    const char* path = "loaded-file-test.bin";
    std::FILE* out = std::fopen(path, "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);

    LoadedFile file;
    ASSERT_EQ(LoadWholeFile(path, 200, file), LoadStatus::OK);
    EXPECT_EQ(file.size, bytes.size());
    EXPECT_EQ(file.capacity, bytes.size() + 200);
    EXPECT_TRUE(Holds(file, bytes));
    file.data[file.capacity - 1] = 'z';  // the reserve is there to write
    ReleaseLoadedFile(file);
    std::remove(path);
}

}  // namespace
