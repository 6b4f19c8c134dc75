// File services of the platform, one choke point each, chosen once in the
// build: files_posix.cpp natively, files_win32.cpp for Windows; the parts
// that read the same on both live in output_file.cpp and file_status.cpp.
// Every open, read, write, lock and close check of a file asks the failure
// seam (platform/fault_seam.h) first, so that a test can make any of them
// fail in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    bool noNul = false;    // true: the load looked at every byte read, and none is a NUL
};

// Reads the whole file at path. reserve bytes are added to the buffer for the
// caller's own use (they are not cleared). A file of 4 GiB or more, a failed
// size query or a failed allocation gives NO_MEMORY; a short read gives the
// bytes actually read. The file itself is copied, never mapped: a mail client
// that shortens the in-box during a scan cannot pull the text from under it.
// Each piece read is looked at for a NUL byte while it is still in the
// processor's cache, which spares the scan a pass of its own over the text
// when there is none (noNul).
LoadStatus LoadWholeFile(const char* path, uint32_t reserve, LoadedFile& out);

// Makes file an empty LoadedFile with a buffer of bytes bytes (size 0).
// False, with file empty, when there is no memory for it.
bool AllocateLoadedFile(LoadedFile& file, size_t bytes);

// Grows the buffer to at least bytes bytes, keeping its content; it may
// move. False when it cannot: the buffer is then left as it was.
bool GrowLoadedFile(LoadedFile& file, size_t bytes);

// Releases the buffer (a null one too) and empties file.
void ReleaseLoadedFile(LoadedFile& file);

// The name by which the failure seam knows a scratch file
// (OutputFile::OpenScratch), which has no path of its own.
extern const char SCRATCH_FILE[];

// How long a lock that another Quendal holds is waited for, where waiting
// is right (LastScan.dat, the report list file): their holders keep them for
// a moment only.
constexpr int LOCK_WAIT_MS = 10000;

// The output PGN file, open for writing from the set-up to the end of the
// scan. Every write is checked: once one fails, Failed() says so and every
// later write is dropped.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Close(); }

    // Opens the file, or creates it, and takes an exclusive lock on it that
    // lasts until Close (natively a lock that every quendal-scan asks for;
    // on Windows the file is opened with no sharing). The lock is never
    // waited for: false when the file cannot be opened or another scan holds
    // it, and the file is then left untouched. create: the file is emptied
    // once the lock is held; otherwise the writes go to its end.
    bool Open(const char* path, bool create);
    // Opens a new, empty scratch file in the system's folder for temporary
    // files, which the system deletes when it is closed (or when the program
    // ends in any way). No other program knows of it, so it takes no lock.
    // The writes are buffered as the PGN file's are, and read back with
    // ReadBack once Finish has run. False when it cannot be made.
    bool OpenScratch();
    // Reads up to count bytes of a finished scratch file at offset: the
    // bytes read, fewer at its end, 0 on a failure (and for any other file).
    size_t ReadBack(uint64_t offset, void* bytes, size_t count);
    // Appends the bytes in order; they may wait in a buffer until it is full
    // or Finish. False when this write or an earlier one failed.
    bool Write(const char* bytes, size_t count);
    bool Failed() const { return failed_; }
    // Writes everything that waits and ends the writing, checking it as a
    // close does (natively a network file system may report a failed write
    // only then). The file stays open and locked until Close. True when
    // every byte reached the file.
    bool Finish();
    // Cuts the file back to the length it had when it was opened (0 in
    // create mode), so that a scan whose writes failed leaves no part of its
    // games behind it. False when the file cannot be cut (a pipe, say).
    bool TakeBack();
    // Finishes, if that was not done, and closes the file: the lock ends.
    void Close();
    bool IsOpen() const { return handle_ != -1; }

private:
    struct Writer;  // natively: the thread that writes full buffers
    static constexpr size_t OUTPUT_BUFFER = 1u << 20;  // writes gathered before they reach the file

    // The buffered half, the same on every system (output_file.cpp).
    // The start of every open: the file closed, the state cleared, path
    // kept for the failure seam; false when the seam refuses the open.
    bool BeginOpen(const char* path);
    void StartBuffer();  // after the open: the buffer, or none (unbuffered writes)
    void Flush();        // what waits in the buffer goes to the file
    // The platform half: after an open, the buffer and (natively) the
    // thread that writes it; a write that bypasses the buffer, after what was
    // handed over before it; the buffer's count bytes handed to the file;
    // the end of the writing with its check (sets failed_).
    void StartWriting();
    bool WriteThrough(const char* bytes, size_t count);
    bool HandOver(size_t count);
    void EndWrites();

    intptr_t handle_ = -1;
    char path_[256] = {};       // for the failure seam
    int64_t start_ = -1;        // the length at the open; -1 for a file that cannot be cut
    bool failed_ = false;       // a write, or the check at Finish, failed
    bool finished_ = false;     // Finish has run
    bool scratch_ = false;      // opened by OpenScratch: natively closed on a thread of its own
    char* buffer_ = nullptr;    // writes gathered here, 1 MiB at a time
    size_t buffered_ = 0;       // bytes waiting in buffer_
    Writer* writer_ = nullptr;  // none: buffers are written on the caller's thread

    friend class DataFile;  // CopyFrom reads a scratch file back
};

// What became of bytes copied from a scratch file into a data file
// (DataFile::CopyFrom).
enum class ScratchCopy {
    DONE,          // every byte reached the file
    WRITE_FAILED,  // a write to the file failed (the disk may be full)
    READ_FAILED,   // the scratch file could not be read back
};

// A small file read and written in place: the report list file, LastScan.dat
// and the preference file. Nothing is buffered and every call is checked.
class DataFile {
public:
    DataFile() = default;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    ~DataFile() { Close(); }

    // Opens an existing regular file for reading and writing, or with create
    // makes a missing one (empty). False when it cannot be opened, and for a
    // directory, a pipe or a device.
    bool Open(const char* path, bool create);
    // Opens an existing regular file for reading only (Write, SetLength and
    // Lock then fail). False as above.
    bool OpenForReading(const char* path);
    // An exclusive lock that lasts until Close. When another Quendal holds
    // it, waits up to LOCK_WAIT_MS for it; false when it did not come.
    // Readers of the file are not kept out.
    bool Lock();
    // Reads up to count bytes at offset: the bytes read, fewer at the file's
    // end, 0 on a failure.
    size_t Read(uint64_t offset, void* bytes, size_t count);
    // Writes all count bytes at offset. False when they did not all reach
    // the file (a full disk); the bytes that did are left.
    bool Write(uint64_t offset, const void* bytes, size_t count);
    // Writes count bytes of the finished scratch file scratch, from its
    // offset from on, at offset at: what ReadBack and Write would do, the
    // failure seam asked as they ask it, a short read back failing before
    // anything of it is written. Natively the bytes go from file to file in
    // the system without being copied through the program.
    ScratchCopy CopyFrom(OutputFile& scratch, uint64_t from, size_t count, uint64_t at);
    // Asks the file system for the space of count bytes to be written at
    // offset, the file's length kept as it is, so that the writes that
    // follow cost less (natively on Linux, on file systems that free such
    // space when the file is cut to its length; elsewhere nothing). A hint:
    // the writes work without it.
    void Reserve(uint64_t offset, uint64_t count);
    // The file's length, or -1 when it cannot be told.
    int64_t Length();
    // Makes the file length bytes long.
    bool SetLength(uint64_t length);
    // Checks, as a close does, that everything written reached the file; the
    // file stays open (and locked) so that a failure can still be taken back.
    bool Commit();
    void Close();
    bool IsOpen() const { return handle_ != -1; }

private:
    intptr_t handle_ = -1;
    char path_[256] = {};  // for the failure seam
};

// The first bytes of the file at path, up to count of them, read in order
// from its start as a stream is read, so that a pipe or a device serves as
// well as a file (the preference file: --prefs /dev/stdin). got is the bytes
// read.
enum class ReadStatus {
    OK,           // got bytes were read (fewer than count: the file ended)
    CANT_OPEN,    // the file cannot be opened
    READ_FAILED,  // it opened but could not be read (a directory, say)
};
ReadStatus ReadFileStart(const char* path, void* bytes, size_t count, size_t& got);

// 1 when both paths name one existing file, however they are spelled.
int SameFile(const char* a, const char* b);

// 1 when the platform's file-status query on the path succeeds, which it
// does for an existing file, directory or drive root; else 0.
int FileExists(const char* path);

// True when the path names an existing directory.
bool IsDirectory(const char* path);

// Deletes the file at path; false when it cannot.
bool RemoveFile(const char* path);

// The names of the regular files in folder (hidden ones too, no
// directories), in no particular order. False when the folder cannot be
// read; names is then empty.
bool ListFolderFiles(const char* folder, std::vector<std::string>& names);

// The process's current directory, cut to size - 1 characters (empty when
// it cannot be had). False when it was cut or could not be had.
bool CurrentDirectory(char* buffer, size_t size);
