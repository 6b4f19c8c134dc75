// LastScan.dat: a signed 32-bit record count, then 292-byte records of a
// 36-byte local time and a 256-byte in-box path. Record i is always reached
// by seeking to byte 4 + 292 * i; the file is never read whole.
#include "settings/last_scan.h"

#include <cstring>

#include "platform/files.h"
#include "platform/text_basics.h"

namespace {

// Little-endian 32-bit values, whatever the host's byte order.
void PutInt32(unsigned char* at, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
}

int32_t GetInt32(const unsigned char* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                                (static_cast<uint32_t>(at[2]) << 16) |
                                (static_cast<uint32_t>(at[3]) << 24));
}

void PutTime(unsigned char* at, const BrokenDownTime& t) {
    const int32_t fields[9] = {t.seconds, t.minutes, t.hours,   t.monthDay, t.month,
                               t.year,    t.weekDay, t.yearDay, t.daylight};
    for (int i = 0; i < 9; ++i) PutInt32(at + 4 * i, fields[i]);
}

BrokenDownTime GetTime(const unsigned char* at) {
    BrokenDownTime t;
    t.seconds = GetInt32(at);
    t.minutes = GetInt32(at + 4);
    t.hours = GetInt32(at + 8);
    t.monthDay = GetInt32(at + 12);
    t.month = GetInt32(at + 16);
    t.year = GetInt32(at + 20);
    t.weekDay = GetInt32(at + 24);
    t.yearDay = GetInt32(at + 28);
    t.daylight = GetInt32(at + 32);
    return t;
}

int64_t RecordOffset(int32_t index) {
    return 4 + static_cast<int64_t>(LAST_SCAN_RECORD_SIZE) * index;
}

// Reads record index; false when the file ends before its 292 bytes.
bool ReadRecord(DataFile& file, int32_t index, unsigned char (&record)[LAST_SCAN_RECORD_SIZE]) {
    return file.Read(static_cast<uint64_t>(RecordOffset(index)), record, sizeof record) == sizeof record;
}

// True when the record's path equals the in-box path, letter case ignored.
// The stored path is read only up to its NUL, and never past its 256 bytes.
bool RecordNames(const unsigned char (&record)[LAST_SCAN_RECORD_SIZE], const char* inBoxPath) {
    char stored[LAST_SCAN_PATH_SIZE + 1];
    std::memcpy(stored, record + 36, LAST_SCAN_PATH_SIZE);
    stored[LAST_SCAN_PATH_SIZE] = '\0';
    return EqualsNoCase(stored, inBoxPath) != 0;
}

// The record count; false when the file is too short to hold it.
bool ReadCount(DataFile& file, int32_t& count) {
    unsigned char bytes[4];
    if (file.Read(0, bytes, sizeof bytes) != sizeof bytes) return false;
    count = GetInt32(bytes);
    return true;
}

bool WriteCount(DataFile& file, int32_t count) {
    unsigned char bytes[4];
    PutInt32(bytes, count);
    return file.Write(0, bytes, 4);
}

// The number of whole records behind the count, from the file's length.
int32_t WholeRecords(int64_t length) {
    if (length < 4) return 0;
    return static_cast<int32_t>((length - 4) / LAST_SCAN_RECORD_SIZE);
}

// Updates the registry in file, opened and locked and holding count
// records, with now for inBoxPath: the time of its record, or a new record
// written before the count. False when a write did not reach the file.
// index is the record changed; when inPlace, an existing one, whose old
// bytes are then left in record.
bool StoreTime(DataFile& file, int32_t count, const char* inBoxPath, const BrokenDownTime& now,
               unsigned char (&record)[LAST_SCAN_RECORD_SIZE], int32_t& index, bool& inPlace) {
    for (index = 0; index < count; ++index) {
        if (!ReadRecord(file, index, record)) break;  // the count claims more than the file holds
        if (RecordNames(record, inBoxPath)) {
            unsigned char updated[LAST_SCAN_RECORD_SIZE];
            std::memcpy(updated, record, sizeof updated);
            PutTime(updated, now);
            inPlace = true;
            if (!file.Write(static_cast<uint64_t>(RecordOffset(index)), updated, sizeof updated)) return false;
            // A count that claims more records than the file holds is put
            // right, so that the file left behind is well formed.
            const int64_t length = file.Length();
            return length < 0 || WholeRecords(length) >= count || WriteCount(file, WholeRecords(length));
        }
    }
    // No record matched: the new one goes right after the last whole record,
    // then the count is written.
    std::memset(record, 0, sizeof record);
    PutTime(record, now);
    CopyText(reinterpret_cast<char*>(record) + 36, LAST_SCAN_PATH_SIZE, inBoxPath);
    inPlace = false;
    return file.Write(static_cast<uint64_t>(RecordOffset(index)), record, sizeof record) &&
           WriteCount(file, index + 1);
}

}  // namespace

bool FindLastScan(const char* registryPath, const char* inBoxPath, BrokenDownTime& time) {
    DataFile file;
    if (!file.OpenForReading(registryPath)) return false;
    int32_t count = 0;
    if (!ReadCount(file, count)) return false;
    // A count larger than the file holds ends at the first short record.
    unsigned char record[LAST_SCAN_RECORD_SIZE];
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadRecord(file, i, record)) return false;
        if (RecordNames(record, inBoxPath)) {
            time = GetTime(record);
            return true;
        }
    }
    return false;
}

LastScanWrite StoreLastScan(const char* registryPath, const char* inBoxPath, const char* pgnPath,
                            const BrokenDownTime& time) {
    // The registry is never written over the in-box or the PGN file: an
    // in-box or PGN path that names LastScan.dat would otherwise lose the
    // user's mail or the games just written. That save fails as one that
    // cannot open the file. The lock keeps the read-update-write of another
    // scan that saves at the same moment from losing this record or its own.
    DataFile file;
    const bool opened = !SameFile(registryPath, inBoxPath) && !SameFile(registryPath, pgnPath) &&
                        file.Open(registryPath, true) && file.Lock();
    const int64_t length = opened ? file.Length() : -1;
    if (length < 0) return LastScanWrite::NOT_OPENED;

    // A file too short to hold its count, or with a negative one, starts
    // again as an empty registry, so that what is written is well formed.
    unsigned char count[4];
    const bool hadCount = file.Read(0, count, sizeof count) == sizeof count;
    const int32_t records = hadCount && GetInt32(count) > 0 ? GetInt32(count) : 0;
    unsigned char record[LAST_SCAN_RECORD_SIZE];
    int32_t index = 0;
    bool inPlace = false;
    if (StoreTime(file, records, inBoxPath, time, record, index, inPlace) && file.Commit()) {
        return LastScanWrite::WRITTEN;
    }

    // Taken back: the file is left as it was (its old count, the old bytes of
    // a record whose time was written over, its old length), so that it
    // stays well formed and says nothing of this save.
    if (hadCount) file.Write(0, count, sizeof count);
    if (inPlace) file.Write(static_cast<uint64_t>(RecordOffset(index)), record, sizeof record);
    file.SetLength(static_cast<uint64_t>(length));
    return LastScanWrite::NOT_WRITTEN;
}
