// Disk space asked for ahead of a file's writes, natively (the POSIX file
// services and the companion; the Windows build has no use for it).
#pragma once

#include <cstdint>

// True when disk space may be asked for ahead of count bytes of writes to
// the file fd (fallocate, its length kept): on file systems that free such
// space when the file is cut to its own length (ext4 and tmpfs, checked),
// and only while the file system has far more free space than is asked
// for, so that the space held ahead never makes another file's write fail
// on a disk that is nearly full.
bool MayAskSpaceAhead(int fd, uint64_t count);
