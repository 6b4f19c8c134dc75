// LoadLastScan and SaveLastScan on an arbitrary LastScan.dat: short, with a
// negative or huge count, with truncated records or paths without a NUL.
// What must hold: a lookup answers as the file's whole records say; every
// save leaves a well-formed file (a count >= 1 and that many whole records)
// in which the in-box is then found with the save's time; a save into a
// well-formed file changes only the 36 time bytes of its record, or appends
// one record and raises the count.
//
// The input: a byte whose low two bits give the number of further saves,
// the in-box path (a length byte and the bytes; 255 = a whole field with no
// NUL), then the file.
#pragma once

#include <algorithm>
#include <string>

#include "engine/state.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scan_check.h"
#include "settings/last_scan.h"
#include "tests/recording_shell.h"

namespace hostile {

inline int32_t Int32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

inline std::string TimeBytes(const BrokenDownTime& t) {
    const int32_t fields[9] = {t.seconds, t.minutes, t.hours,   t.monthDay, t.month,
                               t.year,    t.weekDay, t.yearDay, t.daylight};
    std::string out;
    for (int32_t field : fields) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(field) >> (8 * i)) & 0xFF);
    }
    return out;
}

inline unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

inline bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// The index of the first whole record, among the count's, whose path equals
// path without regard to case; -1 when there is none.
inline int64_t ExpectedRecord(const std::string& file, const std::string& path) {
    if (file.size() < 4) return -1;
    const int64_t count = Int32At(file, 0);
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t at = 4 + static_cast<uint64_t>(LAST_SCAN_RECORD_SIZE) * static_cast<uint64_t>(i);
        if (at + LAST_SCAN_RECORD_SIZE > file.size()) break;
        const std::string field = file.substr(static_cast<size_t>(at) + 36, LAST_SCAN_PATH_SIZE);
        if (SameNoCase(field.substr(0, field.find('\0')), path)) return i;
    }
    return -1;
}

// The path with the case of its ASCII letters turned round.
inline std::string OtherCase(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return out;
}

inline std::string RunLastScanInput(const uint8_t* data, size_t size, const std::string& dir) {
    ClearDirectory(dir);
    Findings f;
    InputReader in(data, size);
    const int furtherSaves = in.Byte() & 3;

    QuendalState state;
    StartupLoad(state, dir.c_str());
    TextField(in, state.prefs.inBoxPath);
    const std::string original = in.Rest();
    WriteWhole(state.lastScanPath, original);
    const std::string path = TerminatedTexts(state.prefs).inBoxPath;

    // The lookup.
    state.lastScanTime.year = 12345;
    const int64_t expected = ExpectedRecord(original, path);
    const int found = LoadLastScan(state);
    f.Expect(found == (expected >= 0 ? 1 : 0), "the lookup does not answer as the whole records say");
    if (expected >= 0 && found == 1) {
        const size_t at = 4 + LAST_SCAN_RECORD_SIZE * static_cast<size_t>(expected);
        f.Expect(TimeBytes(state.lastScanTime) == original.substr(at, 36), "the lookup gave another time");
    }
    if (found == 0) f.Expect(state.lastScanTime.year == 0, "a lookup that found nothing left a year");

    // The first save.
    time_t now = FIXED_NOW;
    state.clock = [&now] { return now; };
    RecordingShell shell;
    SaveLastScan(state, shell);
    std::string saved;
    ReadWhole(state.lastScanPath, saved);
    f.Expect(shell.messages.empty(), "a save into a writable file showed a message");
    f.Expect(LastScanWellFormed(saved), "a save left a file that is not well formed");
    f.Expect(LoadLastScan(state) == 1 && SameTime(state.lastScanTime, LocalTime(now)),
             "the in-box saved is not found with the save's time");

    const int64_t count = original.size() >= 4 ? Int32At(original, 0) : -1;
    const bool wellFormed = count >= 0 && original.size() >= 4 + static_cast<uint64_t>(LAST_SCAN_RECORD_SIZE) *
                                                                   static_cast<uint64_t>(count);
    const std::string time = TimeBytes(LocalTime(now));
    if (wellFormed && expected >= 0) {
        std::string want = original;
        want.replace(4 + LAST_SCAN_RECORD_SIZE * static_cast<size_t>(expected), 36, time);
        f.Expect(saved == want, "a save for a known in-box changed more than its time");
    } else if (wellFormed) {
        const size_t end = 4 + LAST_SCAN_RECORD_SIZE * static_cast<size_t>(count);
        f.Expect(saved.size() == std::max(original.size(), end + LAST_SCAN_RECORD_SIZE),
                 "a new record did not go right after the last one");
        f.Expect(saved.size() >= end + LAST_SCAN_RECORD_SIZE && Int32At(saved, 0) == count + 1 &&
                     saved.compare(4, end - 4, original, 4, end - 4) == 0 &&
                     saved.compare(end, 36, time) == 0 &&
                     saved.compare(end + 36, path.size() + 1, path.c_str(), path.size() + 1) == 0 &&
                     saved.compare(end + LAST_SCAN_RECORD_SIZE, std::string::npos, original,
                                   std::min(original.size(), end + LAST_SCAN_RECORD_SIZE),
                                   std::string::npos) == 0,
                 "a new record changed other bytes or is not the time and the path");
    }

    // Further saves: the same in-box in the other letter case, then another one.
    const std::string other = "c:\\eudora\\OTHER.MBX";
    for (int i = 0; i < furtherSaves; ++i) {
        now += 61;
        const bool otherInBox = (i % 2) == 1;
        CopyField(state.prefs.inBoxPath, (otherInBox ? other : OtherCase(path)).c_str());
        const size_t sizeBefore = saved.size();
        const bool known = ExpectedRecord(saved, TerminatedTexts(state.prefs).inBoxPath) >= 0;
        SaveLastScan(state, shell);
        ReadWhole(state.lastScanPath, saved);
        f.Expect(shell.messages.empty() && LastScanWellFormed(saved), "a further save broke the file");
        f.Expect(!known || saved.size() == sizeBefore, "a save for a known in-box made the file grow");
        f.Expect(LoadLastScan(state) == 1 && SameTime(state.lastScanTime, LocalTime(now)),
                 "an in-box saved again is not found with its new time");
    }
    return f.First();
}

}  // namespace hostile
