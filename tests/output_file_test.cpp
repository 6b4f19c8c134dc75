// The PGN file's writes (platform/files.h, OutputFile): every byte in order,
// after what the file held, and no disk space kept past its end once the
// writing is over, though space is asked for ahead of the writes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/files.h"
#include "scan_harness.h"
#include "small_volume.h"

namespace {

// The bytes the file takes on the disk beyond its length rounded up to
// whole 4 KiB blocks (a few for the file system's own records).
long long BytesPastTheEnd(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return -1;
    const long long used = static_cast<long long>(status.st_blocks) * 512;
    const long long whole = (static_cast<long long>(status.st_size) + 4095) / 4096 * 4096;
    return used - whole;
}

TEST(OutputFile, WritesEveryByteAndKeepsNoSpacePastTheEnd) {
    struct Case {
        const char* name;
        std::string before;  // what the file held (appended to)
        size_t writes;       // writes made
        size_t length;       // bytes in each
    };
    const Case cases[] = {
        {"a few small writes", "", 3, 100},
        {"many games' worth", "", 40000, 1000},
        {"appended to a file", std::string(5000, 'o'), 20000, 1500},
        {"writes too large for the buffer", "", 12, 3u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("games.pgn");
        if (!c.before.empty()) {
            DataFile old;
            ASSERT_TRUE(old.Open(path.c_str(), true));
            ASSERT_TRUE(old.Write(0, c.before.data(), c.before.size()));
        }
        std::string expected = c.before;
        {
            OutputFile file;
            ASSERT_TRUE(file.Open(path.c_str(), false));
            for (size_t i = 0; i < c.writes; ++i) {
                std::string bytes(c.length, static_cast<char>('a' + i % 26));
                bytes.back() = '\n';
                ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
                expected += bytes;
            }
            ASSERT_TRUE(file.Finish());
            // Given back as the writing ends, before the file is closed.
            EXPECT_LT(BytesPastTheEnd(path), 1 << 20);
        }
        EXPECT_TRUE(ReadFileBytes(path) == expected);
        EXPECT_LT(BytesPastTheEnd(path), 1 << 20);
    }
}

// Space is asked for ahead only with far more free than that: on a nearly
// full disk a file's space held ahead would take the room another file's
// writes need. Here one file stays open after a little writing while a
// second fills most of the volume.
TEST(OutputFile, SpaceAheadNeverTakesTheRoomOfAnotherFile) {
    SmallVolume volume("40m");
    if (!volume.mounted()) GTEST_SKIP() << "a 40 MiB tmpfs cannot be mounted here: " << volume.refused();
    OutputFile first, second;
    ASSERT_TRUE(first.Open(volume.File("first.pgn").c_str(), true));
    const std::string block(64 * 1024, 'g');
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(first.Write(block.data(), block.size()));  // 2.5 MiB, handed over
    ASSERT_TRUE(second.Open(volume.File("second.pgn").c_str(), true));
    for (int i = 0; i < 30 * 16; ++i) ASSERT_TRUE(second.Write(block.data(), block.size())) << i;  // 30 MiB
    EXPECT_TRUE(second.Finish());
    EXPECT_TRUE(first.Finish());
}

// The descriptors the process has open.
int OpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
    return count;
}

// A scratch file is closed on a thread of its own: it still goes, with its
// descriptor, and what was read back from it before was whole.
TEST(OutputFile, ScratchFilesAreClosedAside) {
    const int before = OpenDescriptors();
    if (before < 0) GTEST_SKIP() << "no /proc/self/fd here";
    for (int round = 0; round < 20; ++round) {
        OutputFile scratch;
        ASSERT_TRUE(scratch.OpenScratch());
        const std::string bytes(3u << 20, static_cast<char>('a' + round));
        ASSERT_TRUE(scratch.Write(bytes.data(), bytes.size()));
        ASSERT_TRUE(scratch.Finish());
        std::string back(bytes.size(), '\0');
        ASSERT_EQ(scratch.ReadBack(0, &back[0], back.size()), back.size());
        EXPECT_TRUE(back == bytes);
        scratch.Close();
        EXPECT_FALSE(scratch.IsOpen());
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (OpenDescriptors() > before && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // At most as many as before: a scratch file of an earlier test may
    // still have been closing when the count was taken.
    EXPECT_LE(OpenDescriptors(), before);
}

}  // namespace
