// Two file services of the native build only (the POSIX file services and
// the companion use them; the Windows build has no use for them).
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
