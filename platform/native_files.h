// File services of the native build only (the POSIX file services and the
// companion use them; the Windows build has no use for them).
#pragma once

#include <cstddef>
#include <cstdint>

// Asks the file system for the disk space of count bytes of writes at
// offset from of the file fd (fallocate, its length kept), so that those
// writes cost less. Only on file systems that free such space when the file
// is cut to its own length (ext4 and tmpfs, checked), and only while the
// file system has far more free space than is asked for, so that the space
// held ahead never makes another file's write fail on a disk that is nearly
// full. True when the space was given.
bool AskSpaceAhead(int fd, uint64_t from, uint64_t count);

// Sends count bytes of fromFd, from its offset from on, to toFd at that
// file's position, in the system (sendfile on Linux): the bytes sent, fewer
// where it stopped (an output that cannot take it, a failure; none where
// the system has no such call), which the caller writes the usual way.
size_t SendBytes(int fromFd, uint64_t from, int toFd, size_t count);

// Disk space for a regular file that grows by writes one after another,
// asked for in steps ahead of them (AskSpaceAhead): on ext4 a write into
// blocks allocated already costs about a third less than one for which the
// file system must first reserve them. It changes no byte of the file; the
// space past the end that the writes did not reach is given back by
// GiveBack (a file deleted when it is closed needs none). Where the space
// is not given or a write fails, it stops asking. Used by one thread at a
// time.
class SpaceAhead {
public:
    // fd's writes go on from end, its length (negative: not a regular file).
    void Start(int fd, int64_t end);
    // Before a write of count bytes at the end.
    void Before(size_t count);
    // After it: written, whether all count bytes reached the file.
    void After(bool written, size_t count);
    // The space asked for past the file's end given back: the file is cut
    // to the length it has, which frees the blocks after it.
    void GiveBack();

private:
    static constexpr size_t STEP = 16u << 20;
    int fd_ = -1;
    bool asking_ = false;   // space is still asked for (a regular file, nothing refused or failed)
    int64_t end_ = 0;       // where the next write goes
    int64_t reserved_ = 0;  // the end of the space asked for
    bool asked_ = false;    // some space was given
};
