// The last-scan registry: LastScan.dat in the start directory keeps, for every
// in-box that gave games, the local time at which its last such scan ended.
// Plain paths and times in, a status out: the caller shows what a failure
// calls for.
#pragma once

#include <cstdint>

#include "platform/clock.h"

constexpr int LAST_SCAN_RECORD_SIZE = 292;  // 36 time bytes and a 256-byte path
constexpr int LAST_SCAN_PATH_SIZE = 256;

// True when the registry at registryPath holds a record for inBoxPath (letter
// case ignored); time then holds its time. False otherwise (no registry, no
// such record, a record cut short), time untouched.
bool FindLastScan(const char* registryPath, const char* inBoxPath, BrokenDownTime& time);

enum class LastScanWrite {
    WRITTEN,      // the time is in the registry
    NOT_OPENED,   // the registry could not be opened, created or locked (nothing was written)
    NOT_WRITTEN,  // a write failed (a full disk): the registry was put back as it was
};

// Stores time as the last scan time of inBoxPath (at most 255 characters of
// it), updating its record or appending a new one (the record is written
// before the count). The registry is never written when its path names the
// file of inBoxPath or of pgnPath: NOT_OPENED.
LastScanWrite StoreLastScan(const char* registryPath, const char* inBoxPath, const char* pgnPath,
                            const BrokenDownTime& time);
