// The scratch file of the Windows build (OutputFile::OpenScratch): what is
// written reads back byte for byte once finished, a read past its end gives
// what is there, the failure seam can refuse it, and the system deletes it
// when it is closed.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/fault_seam.h"
#include "platform/files.h"

namespace {

// The scratch files of this program's kind in the temporary folder.
int ScratchFilesThere() {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) return -1;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "qnd*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

TEST(ScratchFileWin32, ReadsBackWhatWasWrittenAndGoesWhenClosed) {
    const int before = ScratchFilesThere();
    std::string bytes;
    {
        OutputFile scratch;
        ASSERT_TRUE(scratch.OpenScratch());
        EXPECT_EQ(ScratchFilesThere(), before + 1);
        // More than the write buffer, in pieces of many sizes.
        for (size_t i = 0; bytes.size() < (3u << 20); ++i) {
            const std::string piece(i % 5000, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(scratch.Write(piece.data(), piece.size()));
            bytes += piece;
        }
        char early[16];
        EXPECT_EQ(scratch.ReadBack(0, early, sizeof early), 0u) << "read back before Finish";
        ASSERT_TRUE(scratch.Finish());
        std::string back(bytes.size(), '\0');
        ASSERT_EQ(scratch.ReadBack(0, &back[0], back.size()), bytes.size());
        EXPECT_TRUE(back == bytes);
        char tail[100];
        EXPECT_EQ(scratch.ReadBack(bytes.size() - 10, tail, sizeof tail), 10u);
        EXPECT_EQ(std::string(tail, 10), bytes.substr(bytes.size() - 10));
    }
    EXPECT_EQ(ScratchFilesThere(), before);
}

TEST(ScratchFileWin32, TheFailureSeamCanRefuseIt) {
    SetFaultHook([](const FileCall& call) {
        FileFault fault;
        fault.fail = call.service == FileService::OPEN && std::string(call.path) == SCRATCH_FILE;
        return fault;
    });
    OutputFile scratch;
    EXPECT_FALSE(scratch.OpenScratch());
    SetFaultHook(nullptr);
    EXPECT_FALSE(scratch.IsOpen());
}

}  // namespace
