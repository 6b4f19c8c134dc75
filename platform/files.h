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

// The buffer belongs to the platform file: natively it is anonymous memory
// made to fault in cheaply (a gigabyte in-box would otherwise spend most of
// its load time in page faults), on Windows one VirtualAlloc block, as large
// as the largest free stretch of the address space allows. Only the three
// functions below make, grow and release it.
struct LoadedFile {
    char* data = nullptr;  // buffer of capacity bytes, or null
    uint32_t size = 0;     // the bytes actually read
    size_t capacity = 0;   // the buffer's size: size + reserve, or more after a grow
};

// Reads the whole file at path. reserve bytes are added to the buffer for the
// caller's own use (they are not cleared). A file of 4 GiB or more, a failed
// size query or a failed allocation gives NO_MEMORY; a short read gives the
// bytes actually read. The file itself is copied, never mapped: a mail client
// that shortens the in-box during a scan cannot pull the text from under it.
LoadStatus LoadWholeFile(const char* path, uint32_t reserve, LoadedFile& out);

// Makes file an empty LoadedFile with a buffer of bytes bytes (size 0).
// False, with file empty, when there is no memory for it.
bool AllocateLoadedFile(LoadedFile& file, size_t bytes);

// Grows the buffer to at least bytes bytes, keeping its content; it may
// move. False when it cannot: the buffer is then left as it was.
bool GrowLoadedFile(LoadedFile& file, size_t bytes);

// Releases the buffer (a null one too) and empties file.
void ReleaseLoadedFile(LoadedFile& file);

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
    // Appends the bytes in order. Natively they may wait in a buffer until
    // it is full or the file is closed; a failing write is not reported.
    void Write(const char* bytes, size_t count);
    // Writes what still waits and closes the file.
    void Close();
    bool IsOpen() const;

private:
    struct Writer;  // natively: the thread that writes full buffers
    void Flush();

    intptr_t handle_ = -1;
    char* buffer_ = nullptr;    // natively: writes gathered here, 1 MiB at a time
    size_t buffered_ = 0;       // bytes waiting in buffer_
    Writer* writer_ = nullptr;  // none: buffers are written on the caller's thread
};

// 1 when both paths name one existing file, however they are spelled.
int SameFile(const char* a, const char* b);

// The process's current directory, cut to size - 1 characters.
void CurrentDirectory(char* buffer, size_t size);
