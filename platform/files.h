// File services of the platform, one choke point each, chosen once in the
// build: files_posix.cpp natively, files_win32.cpp for Windows.
#pragma once

#include <cstddef>
#include <cstdint>

// The separator that the start-up load puts between the start directory and
// the names of Quendal.prf, LastScan.dat and MyGames.pgn.
extern const char PATH_SEPARATOR;

// The in-box read whole: the file's bytes in a buffer of size + reserve
// bytes. On Windows the file is opened for reading with no sharing.
enum class LoadStatus { OK, CANT_OPEN, NO_MEMORY };

struct LoadedFile {
    char* data = nullptr;  // malloc'd buffer of size + reserve bytes, or null
    uint32_t size = 0;     // the bytes actually read
};

// Reads the whole file at path. reserve bytes are added to the buffer for the
// caller's own use (they are not cleared). A file of 4 GiB or more, a failed
// size query or a failed allocation gives NO_MEMORY; a short read gives the
// bytes actually read.
LoadStatus LoadWholeFile(const char* path, uint32_t reserve, LoadedFile& out);

// The output PGN file, open for writing from the set-up to the end of the loop.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Close(); }

    // create: the file is made anew (an existing one is emptied); otherwise it
    // is opened or created, and with toEnd the writes go to its end.
    bool Open(const char* path, bool create, bool toEnd);
    void Write(const char* bytes, size_t count);
    void Close();
    bool IsOpen() const;

private:
    intptr_t handle_ = -1;
};

// 1 when both paths name one existing file, however they are spelled.
int SameFile(const char* a, const char* b);

// The process's current directory, cut to size - 1 characters.
void CurrentDirectory(char* buffer, size_t size);
