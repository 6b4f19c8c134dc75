// Quendal.exe carries the version of resources/version.h in its version
// information, as Explorer reads it: the numbers and the texts. The program
// is taken from beside this test program (both are in the 32-bit build).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/version.h"

namespace {

// Keeps the folder of the running program, separator included, and appends the name: for
// C:\build\t.exe the last separator is at index 8, so 9 characters stay. With no separator, npos +
// 1 wraps to 0 and the bare name is left.
std::string QuendalExePath() {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path(self, length);
    return path.substr(0, path.find_last_of("\\/") + 1) + "Quendal.exe";
}

// The value found points into info, so it is copied out as a string. A missing or empty entry
// gives "(none)", which makes the comparison fail with a readable text.
std::string Text(const std::vector<char>& info, const char* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueA(info.data(), query.c_str(), &value, &length) || length == 0) return "(none)";
    return std::string(static_cast<const char*>(value));
}

TEST(VersionResource, QuendalExeCarriesTheVersionOfTheSource) {
    const std::string path = QuendalExePath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    // Zero means nothing could be read, so the test stops before it queries an empty buffer.
    ASSERT_GT(size, 0u) << path << " has no version information";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

    // Will point into info, not to a copy, so info must outlive its use.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    // MAKELONG takes the low word first: version 2.5 gives 0x00020005.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(QUENDAL_VERSION_MINOR, QUENDAL_VERSION_MAJOR)));
    // The patch number is in the high word, and the low word must be zero.
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, QUENDAL_VERSION_PATCH)));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(Text(info, "FileVersion"), QUENDAL_VERSION_TEXT);
    EXPECT_EQ(Text(info, "ProductVersion"), QUENDAL_VERSION_TEXT);
    EXPECT_EQ(Text(info, "ProductName"), "Quendal");
    EXPECT_EQ(Text(info, "OriginalFilename"), "Quendal.exe");
    EXPECT_EQ(Text(info, "FileDescription"), "Quendal: PGN games extractor");
}

}  // namespace
