// LastScan.dat: a signed 32-bit record count, then 292-byte records of a
// 36-byte local time and a 256-byte in-box path. Record i is always reached
// by seeking to byte 4 + 292 * i; the file is never read whole.
#include "settings/last_scan.h"

#include <cstdio>
#include <cstring>

#include "engine/shell_services.h"
#include "engine/state.h"
#include "engine/text.h"
#include "platform/files.h"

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

long RecordOffset(int32_t index) {
    return 4L + static_cast<long>(LAST_SCAN_RECORD_SIZE) * static_cast<long>(index);
}

// Reads record index; false when the file ends before its 292 bytes.
bool ReadRecord(std::FILE* file, int32_t index, unsigned char (&record)[LAST_SCAN_RECORD_SIZE]) {
    if (std::fseek(file, RecordOffset(index), SEEK_SET) != 0) return false;
    return std::fread(record, 1, sizeof record, file) == sizeof record;
}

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

bool ReadCount(std::FILE* file, int32_t& count) {
    unsigned char bytes[4];
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    if (std::fread(bytes, 1, 4, file) != 4) return false;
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
    std::memcpy(record + 36, inBoxPath, std::strlen(inBoxPath) + 1);
    inPlace = false;
    return file.Write(static_cast<uint64_t>(RecordOffset(index)), record, sizeof record) &&
           WriteCount(file, index + 1);
}

}  // namespace

int LoadLastScan(QuendalState& state) {
    state.lastScanTime.year = 0;
    const Preferences prefs = TerminatedTexts(state.prefs);
    std::FILE* file = std::fopen(state.lastScanPath, "rb");
    if (file == nullptr) return 0;
    int32_t count = 0;
    bool found = false;
    unsigned char record[LAST_SCAN_RECORD_SIZE];
    if (ReadCount(file, count)) {
        // A count larger than the file holds ends at the first short record.
        for (int32_t i = 0; i < count; ++i) {
            if (!ReadRecord(file, i, record)) break;
            if (RecordNames(record, prefs.inBoxPath)) {
                found = true;
                break;
            }
        }
    }
    std::fclose(file);
    if (!found) return 0;
    state.lastScanTime = GetTime(record);
    return 1;
}

void SaveLastScan(QuendalState& state, ShellServices& shell) {
    const BrokenDownTime now = LocalTime(Now(state));
    const Preferences prefs = TerminatedTexts(state.prefs);

    // The registry is never written over the in-box or the PGN file: an
    // in-box or PGN path that names LastScan.dat would otherwise lose the
    // user's mail or the games just written. That save fails as one that
    // cannot open the file. The lock keeps the read-update-write of another
    // scan that saves at the same moment from losing this record or its own.
    DataFile file;
    const bool opened = !SameFile(state.lastScanPath, prefs.inBoxPath) &&
                        !SameFile(state.lastScanPath, prefs.pgnPath) &&
                        file.Open(state.lastScanPath, true) && file.Lock();
    const int64_t length = opened ? file.Length() : -1;
    if (length < 0) {
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Error: I can't save last scanning date in \"%s\" file.", state.lastScanPath);
        shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
        state.fileNotSaved = true;
        return;
    }

    // A file too short to hold its count, or with a negative one, starts
    // again as an empty registry, so that what is written is well formed.
    unsigned char count[4];
    const bool hadCount = file.Read(0, count, sizeof count) == sizeof count;
    const int32_t records = hadCount && GetInt32(count) > 0 ? GetInt32(count) : 0;
    unsigned char record[LAST_SCAN_RECORD_SIZE];
    int32_t index = 0;
    bool inPlace = false;
    if (StoreTime(file, records, prefs.inBoxPath, now, record, index, inPlace) && file.Commit()) return;

    // Taken back: the file is left as it was (its old count, the old bytes of
    // a record whose time was written over, its old length), so that it
    // stays well formed and says nothing of this save.
    if (hadCount) file.Write(0, count, sizeof count);
    if (inPlace) file.Write(static_cast<uint64_t>(RecordOffset(index)), record, sizeof record);
    file.SetLength(static_cast<uint64_t>(length));
    FormatText(state.textBuffer, sizeof state.textBuffer,
               "Error: I can't save last scanning date in \"%s\" file: the disk may be full.",
               state.lastScanPath);
    shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
    state.fileNotSaved = true;
}
