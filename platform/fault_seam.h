// The seam through which tests make the platform's file services fail. Each
// choke point of platform/ (every open of a file, every write, the check at
// a close, every lock, every read of a file that is read in place) asks it
// before it acts. Quendal and quendal-scan never set a hook, and then every call goes
// through as the system makes it.
#pragma once

#include <cstddef>
#include <functional>

enum class FileService {
    OPEN,   // a file about to be opened (in-box, PGN, report list, LastScan.dat, preference file, scratch file)
    READ,   // bytes read from a file read in place (LastScan.dat, the preference file) or a scratch file
    WRITE,  // bytes written to a file (PGN, report list, LastScan.dat, preference file, scratch file)
    CLOSE,  // the check at the end of a written file: the last place a write can fail
    LOCK,   // an exclusive lock about to be asked for
};

// One call of a service, as the hook sees it.
struct FileCall {
    FileService service;
    const char* path;  // the file's path as it was opened
    size_t count;      // READ and WRITE: the bytes asked for; otherwise 0
};

// The hook's answer. A failing OPEN is refused as the system refuses a file
// it may not open, and the file is left untouched; a failing WRITE first
// writes done bytes (at most the count), as a short write before a full
// disk does (done 0: the disk is full); a failing LOCK is refused as if
// another held the lock and never let go; a failing READ reads nothing.
struct FileFault {
    bool fail = false;
    size_t done = 0;

    // The bytes of a write of count bytes that go through.
    size_t Allowed(size_t count) const { return fail && done < count ? done : count; }
};

using FaultHook = std::function<FileFault(const FileCall&)>;

// Sets the hook for every later call, from any thread; an empty one removes
// it. For tests only. The hook may be called from the thread that writes the
// PGN file, and from several threads at once.
void SetFaultHook(FaultHook hook);

// What the hook says of this call; no fault when none is set.
FileFault InjectedFault(FileService service, const char* path, size_t count);
