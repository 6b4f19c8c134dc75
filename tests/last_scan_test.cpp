// LastScan.dat: the exact bytes of the registry, lookups and saves for one
// and several in-boxes, the fixed place of the file, a registry that cannot
// be written, and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scan.h"
#include "engine/state.h"
#include "scan_harness.h"
#include "settings/last_scan.h"

namespace {

// The tests spell out clock fields worked from this value, 11:33:20 for instance, so they hold
// only where local time equals UTC.
constexpr time_t MON_5_JAN_1998_113320 = 884000000;  // Mon Jan 05 11:33:20 1998 UTC

// Gives the four bytes lowest first, whatever the host's byte order: 296 (0x128) becomes 28 01 00
// 00. The cast to unsigned makes the shifts well defined for the negative counts of the damaged
// files; -1 becomes four FF bytes.
std::string Int32(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// The inverse of Int32: it starts at the highest byte, at + 3, and shifts the lower ones in behind
// it. Without the cast to unsigned char, a byte such as FF could be sign-extended and overwrite
// the bits already gathered. The caller must make sure that four bytes lie at the offset.
int32_t Int32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int32_t>(v);
}

// The nine fields of a time as they lie in the file.
std::string TimeBytes(int sec, int min, int hour, int mday, int mon, int year1900, int wday,
                      int yday, int dst) {
    // Nine fields of four bytes make the 36 bytes in front of each path. Months count from 0,
    // years from 1900 and days of the year from 0, so 5 January 1998 has month 0, year 98 and year
    // day 4.
    return Int32(sec) + Int32(min) + Int32(hour) + Int32(mday) + Int32(mon) + Int32(year1900) +
           Int32(wday) + Int32(yday) + Int32(dst);
}

// A whole 292-byte record as this registry writes one: the time, the path
// and zeros behind its NUL.
std::string Record(const std::string& time36, const std::string& path) {
    std::string record = time36 + path;
    // Pads with zeros up to 292 bytes: after 36 bytes of time and a path of 15 characters, 241
    // zeros follow, the first of them being the path's NUL.
    record.resize(LAST_SCAN_RECORD_SIZE, '\0');
    return record;
}

// A fresh start directory with state formed by the start-up load and a
// settable clock.
struct Registry {
    TempDir dir;
    QuendalState state;
    RecordingShell shell;
    time_t now = MON_5_JAN_1998_113320;

    Registry() {
        StartupLoad(state, dir.path().c_str());
        // The lambda reads now at each call, so a test moves the clock by assigning now. It holds
        // this object's address, so a copied Registry would still follow the clock of the one it
        // was copied from.
        state.clock = [this] { return now; };
    }
    std::string File() const { return dir.File("LastScan.dat"); }
    std::string Bytes() const { return ReadFileBytes(File()); }

    // SaveLastScan takes no path or time as arguments: the in-box comes from the preferences and
    // the time from the clock, so both are set before the call.
    void Save(const std::string& inBox, time_t at) {
        CopyField(state.prefs.inBoxPath, inBox.c_str());
        now = at;
        SaveLastScan(state, shell);
    }
    // Answers 1 or 0 as LoadLastScan does; the time it found is left in state.lastScanTime, where
    // the next lookup replaces it.
    int Load(const std::string& inBox) {
        CopyField(state.prefs.inBoxPath, inBox.c_str());
        return LoadLastScan(state);
    }
};

// What a save must leave whatever the file held before: a non-negative count
// and that many whole records after it. (A foreign record whose path has no
// NUL is left as it stands; readers never look past its 256 bytes.)
void ExpectWellFormed(const std::string& bytes) {
    // The size is checked first because Int32At reads four bytes unchecked. A failed ASSERT leaves
    // only this function, and the calling test goes on.
    ASSERT_GE(bytes.size(), 4u);
    const int32_t count = Int32At(bytes, 0);
    // This must come before the size check below, where a negative count would turn into a huge
    // unsigned number.
    ASSERT_GE(count, 0);
    // At least, not exactly: bytes beyond the counted records are allowed. The product is formed
    // in size_t because a large damaged count would overflow an int.
    ASSERT_GE(bytes.size(), 4u + static_cast<size_t>(LAST_SCAN_RECORD_SIZE) * count)
        << "the count claims " << count << " records";
}

}  // namespace

TEST(LastScan, FirstSaveWritesCountTimeAndPathExactly) {
    Registry r;
    ASSERT_FALSE(FileIsThere(r.File()));
    r.Save("c:\\eudora\\IN.MBX", MON_5_JAN_1998_113320);
    EXPECT_TRUE(r.shell.messages.empty());

    const std::string bytes = r.Bytes();
    // 4 bytes of count and one record of 292.
    ASSERT_EQ(bytes.size(), 296u);
    EXPECT_EQ(bytes.substr(0, 4), Int32(1));
    // 11:33:20 on Monday 5 January 1998, the fifth day of the year, no DST.
    EXPECT_EQ(bytes.substr(4, 36), TimeBytes(20, 33, 11, 5, 0, 98, 1, 4, 0));
    const std::string path = "c:\\eudora\\IN.MBX";
    // The added NUL makes the comparison cover the end of the path too, so a longer stored path
    // that merely begins with this one would fail.
    EXPECT_EQ(bytes.substr(40, path.size() + 1), path + '\0');
}

TEST(LastScan, ThreeInBoxesLieAtTheirOffsetsAndEachLookupFindsItsOwn) {
    Registry r;
    const std::vector<std::string> inBoxes = {"c:\\eudora\\IN.MBX", "d:\\mail\\chess.mbx",
                                              "/home/anna/mail/inbox"};
    // The steps differ in seconds, minutes, hours and days, so a lookup that returned a
    // neighbour's record would show.
    const time_t times[] = {MON_5_JAN_1998_113320, MON_5_JAN_1998_113320 + 61,
                            MON_5_JAN_1998_113320 + 86400 * 40 + 3600};
    for (size_t i = 0; i < inBoxes.size(); ++i) r.Save(inBoxes[i], times[i]);

    const std::string bytes = r.Bytes();
    ASSERT_EQ(bytes.size(), 4u + 3 * 292);
    EXPECT_EQ(Int32At(bytes, 0), 3);
    // Record i starts at 4 + 292 * i, and its path 36 bytes further on.
    const size_t offsets[] = {4, 296, 588};
    for (size_t i = 0; i < inBoxes.size(); ++i) {
        SCOPED_TRACE(inBoxes[i]);
        EXPECT_EQ(bytes.substr(offsets[i] + 36, inBoxes[i].size() + 1), inBoxes[i] + '\0');
        const BrokenDownTime expected = LocalTime(times[i]);
        EXPECT_EQ(bytes.substr(offsets[i], 36),
                  TimeBytes(expected.seconds, expected.minutes, expected.hours, expected.monthDay,
                            expected.month, expected.year, expected.weekDay, expected.yearDay,
                            expected.daylight));
    }
    // Looked up in another order than saved.
    for (size_t i : {2u, 0u, 1u}) {
        SCOPED_TRACE(inBoxes[i]);
        ASSERT_EQ(r.Load(inBoxes[i]), 1);
        const BrokenDownTime expected = LocalTime(times[i]);
        EXPECT_EQ(std::memcmp(&r.state.lastScanTime, &expected, sizeof expected), 0);
    }
    // 14 February 1998 12:33:20 for the third.
    EXPECT_EQ(r.state.lastScanTime.year, 98);
    // The loop above ended on the second in-box, so the third is loaded again before its own
    // fields are checked. Forty days after 5 January is 14 February (month 1), and the extra 3600
    // seconds turn 11 hours into 12.
    EXPECT_EQ(r.Load(inBoxes[2]), 1);
    EXPECT_EQ(r.state.lastScanTime.month, 1);
    EXPECT_EQ(r.state.lastScanTime.monthDay, 14);
    EXPECT_EQ(r.state.lastScanTime.hours, 12);
}

TEST(LastScan, SecondSaveChangesOnlyTheTimeBytesAndKeepsTheStoredCase) {
    struct Case {
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"c:\\eudora\\IN.MBX", "c:\\eudora\\IN.MBX"},
        {"c:\\eudora\\IN.MBX", "C:\\EUDORA\\in.mbx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        Registry r;
        // Another in-box goes first so that the record under test is the second, at offset 296.
        // The save has to pass over a record that does not match and leave it alone.
        r.Save("d:\\other\\box.mbx", MON_5_JAN_1998_113320 - 5000);
        r.Save(c.first, MON_5_JAN_1998_113320);
        const std::string before = r.Bytes();
        ASSERT_EQ(before.size(), 588u);

        r.Save(c.second, MON_5_JAN_1998_113320 + 3 * 86400 + 7);
        const std::string after = r.Bytes();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.substr(0, 296), before.substr(0, 296));    // count and the other record
        EXPECT_NE(after.substr(296, 36), before.substr(296, 36));  // the new time
        // Three days and 7 seconds later: Thursday (4) 8 January, 11:33:27, year day 7.
        EXPECT_EQ(after.substr(296, 36), TimeBytes(27, 33, 11, 8, 0, 98, 4, 7, 0));
        EXPECT_EQ(after.substr(332), before.substr(332));          // the path as first saved
        // The second case saves in other letter case. The match ignores case, yet the file keeps
        // the spelling of the first save.
        EXPECT_EQ(after.substr(332, std::strlen(c.first)), c.first);

        // Both spellings find the record.
        EXPECT_EQ(r.Load(c.first), 1);
        EXPECT_EQ(r.state.lastScanTime.monthDay, 8);
        EXPECT_EQ(r.Load(c.second), 1);
        EXPECT_EQ(r.state.lastScanTime.weekDay, 4);
    }
}

TEST(LastScan, PathsAreComparedWholeWithoutNormalising) {
    Registry r;
    r.Save("c:\\eudora\\in.mbx", MON_5_JAN_1998_113320);
    // Each of these differs in one respect: the slashes, the missing drive, a trailing space, one
    // character too few, and a longer name that begins with the stored path.
    for (const char* other : {"c:/eudora/in.mbx", "eudora\\in.mbx", "c:\\eudora\\in.mbx ",
                              "c:\\eudora\\in.mb", "c:\\eudora\\in.mbx.bak"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(r.Load(other), 0);
    }
    // The spelling with forward slashes counts as a new in-box, so a second record is appended: 4
    // + 2 * 292 = 588.
    r.Save("c:/eudora/in.mbx", MON_5_JAN_1998_113320);
    EXPECT_EQ(r.Bytes().size(), 588u);
}

TEST(LastScan, LookupThatFindsNothingAnswersZeroAndLeavesYearZero) {
    Registry r;
    // A year other than 0 is put in first, so that the 0 seen afterwards must come from the
    // lookup.
    r.state.lastScanTime = LocalTime(MON_5_JAN_1998_113320);
    EXPECT_EQ(r.Load("c:\\eudora\\IN.MBX"), 0);  // no file at all
    EXPECT_EQ(r.state.lastScanTime.year, 0);
    EXPECT_FALSE(FileIsThere(r.File()));  // a lookup never creates it

    r.Save("c:\\eudora\\IN.MBX", MON_5_JAN_1998_113320);
    r.state.lastScanTime.year = 98;
    EXPECT_EQ(r.Load("c:\\eudora\\OUT.MBX"), 0);  // a file without this in-box
    EXPECT_EQ(r.state.lastScanTime.year, 0);
}

TEST(LastScan, LongestPathIsStoredWithItsNulAndReadBack) {
    Registry r;
    // 255 characters and the NUL fill the 256-byte path field exactly.
    const std::string longest(255, 'p');
    r.Save(longest, MON_5_JAN_1998_113320);
    const std::string bytes = r.Bytes();
    ASSERT_EQ(bytes.size(), 296u);
    EXPECT_EQ(bytes.substr(40, 256), longest + '\0');
    EXPECT_EQ(r.Load(longest), 1);
    // A path one character shorter must not match, which it would if only its own length were
    // compared.
    EXPECT_EQ(r.Load(longest.substr(0, 254)), 0);
}

TEST(LastScan, PathIsFormedOnceFromTheStartDirectory) {
    Registry r;
    EXPECT_EQ(std::string(r.state.lastScanPath), r.dir.path() + "/LastScan.dat");

    TempDir elsewhere;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    r.Save("c:\\eudora\\IN.MBX", MON_5_JAN_1998_113320);
    // The result is kept and checked only after the old directory is restored. The working
    // directory belongs to the whole process, so a fatal assertion here would leave later tests in
    // the wrong place.
    const int found = r.Load("c:\\eudora\\IN.MBX");
    ASSERT_EQ(chdir(previous), 0);

    EXPECT_EQ(found, 1);
    EXPECT_TRUE(FileIsThere(r.File()));
    EXPECT_FALSE(FileIsThere(elsewhere.File("LastScan.dat")));
}

TEST(LastScan, StoresTheTimeOfTheSaveNotOfTheScanStart) {
    ScanHarness h;
    int calls = 0;
    // The first call gives the start time and each later one 100 seconds more. A record holding
    // 11:35:00 instead of 11:33:20 therefore took its time from a later call than the first.
    h.state.clock = [&] { return calls++ == 0 ? h.now : h.now + 100; };
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", PgnGame("anna", "boris", "1-0",
                                                                   "1. e4 e5 2. Nf3 1-0"))));
    ASSERT_EQ(h.state.counters.gamesFound, 1);
    const std::string bytes = ReadFileBytes(h.LastScan());
    ASSERT_EQ(bytes.size(), 296u);
    EXPECT_EQ(bytes.substr(4, 36), TimeBytes(0, 35, 11, 5, 0, 98, 1, 4, 0));  // 11:35:00
    EXPECT_EQ(bytes.substr(40, h.InBox().size() + 1), h.InBox() + '\0');
}

TEST(LastScan, UnwritableRegistryGivesItsMessageAndTheScanStillCompletes) {
    ScanHarness h;
    // The parent directory does not exist, so the file cannot be created there.
    const std::string missing = h.dir.File("no-such-dir/LastScan.dat");
    CopyText(h.state.lastScanPath, sizeof h.state.lastScanPath, missing.c_str());
    ASSERT_TRUE(h.Scan(EudoraMessage("FICS game report", PgnGame("anna", "boris", "1-0",
                                                                   "1. e4 e5 2. Nf3 1-0"))));
    ASSERT_EQ(h.state.counters.gamesFound, 1);

    // The order matters: the failed save reports first, then comes the scan's closing message,
    // which still names the report.
    ASSERT_EQ(h.shell.messages.size(), 2u);
    EXPECT_EQ(h.shell.messages[0].text,
              "Error: I can't save last scanning date in \"" + missing + "\" file.");
    EXPECT_EQ(h.shell.messages[0].style, MSG_INFORMATION);
    EXPECT_EQ(h.shell.messages[1].style, MSG_WARNING);
    EXPECT_EQ(h.shell.messages[1].text.find("Import chess games terminated"), 0u);
    EXPECT_NE(h.shell.messages[1].text.find(h.Report()), std::string::npos);
    EXPECT_TRUE(FileIsThere(h.Report()));
    EXPECT_FALSE(FileIsThere(missing));
    // The failed save must not fall back to the usual place either.
    EXPECT_FALSE(FileIsThere(h.LastScan()));
}

// Damaged registries: no crash, a plain found / not found, and a save that
// leaves a file of the right form in which the saved in-box and every whole
// record before the damage are found.
TEST(LastScan, DamagedFilesAnswerFoundOrNotAndSavesRepairThem) {
    const std::string a = "c:\\eudora\\a.mbx";
    const std::string b = "c:\\eudora\\b.mbx";
    // The years 97 and 96 differ from the 98 of a save, so the year alone tells which record
    // answered a lookup.
    const std::string recA = Record(TimeBytes(1, 2, 3, 4, 5, 97, 6, 100, 0), a);
    const std::string recB = Record(TimeBytes(9, 8, 7, 6, 5, 96, 4, 150, 0), b);
    std::string noNul(LAST_SCAN_RECORD_SIZE, 'x');  // a path field without its NUL

    struct Case {
        const char* name;
        std::string bytes;
        bool findsA;
        bool findsB;
    };
    // A negative count means no records, even with whole ones behind it. A count that is too large
    // is bounded by the file: INT32_MAX with one record still finds that record. In the truncated
    // second record, 100 bytes hold the time and all of b's path with its NUL, yet b must not be
    // found, because only whole records count.
    const Case cases[] = {
        {"empty file", "", false, false},
        {"three bytes", std::string("\x01\x00\x00", 3), false, false},
        {"count only", Int32(0), false, false},
        {"negative count", Int32(-1) + recA, false, false},
        {"most negative count", Int32(INT32_MIN) + recA + recB, false, false},
        {"huge count", Int32(INT32_MAX) + recA, true, false},
        {"count one more than the records", Int32(3) + recA + recB, true, true},
        {"truncated second record", Int32(2) + recA + recB.substr(0, 100), true, false},
        {"truncated inside the first time", Int32(1) + recA.substr(0, 20), false, false},
        {"record path without NUL", Int32(2) + noNul + recA, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saving a or b may update a record or append one, depending on the damage; the third path
        // is in none of the files, so it needs a new record. Each save starts from a fresh copy of
        // the damaged file.
        for (const std::string& saved : {a, b, std::string("c:\\eudora\\new.mbx")}) {
            SCOPED_TRACE("save of " + saved);
            Registry r;
            WriteFileBytes(r.File(), c.bytes);
            EXPECT_EQ(r.Load(a), c.findsA ? 1 : 0);
            EXPECT_EQ(r.Load(b), c.findsB ? 1 : 0);
            // In the case without a NUL, the stored field begins with these 255 characters but has
            // another x where the NUL belongs, so it must not match.
            EXPECT_EQ(r.Load(std::string(255, 'x')), 0);

            r.Save(saved, MON_5_JAN_1998_113320);
            EXPECT_TRUE(r.shell.messages.empty());
            ExpectWellFormed(r.Bytes());
            ASSERT_EQ(r.Load(saved), 1);
            EXPECT_EQ(r.state.lastScanTime.year, 98);
            EXPECT_EQ(r.state.lastScanTime.minutes, 33);
            // Whole records that were readable stay readable, unchanged.
            if (c.findsA && saved != a) {
                // Skipped when a itself was saved, since its record then holds the new time with
                // year 98.
                ASSERT_EQ(r.Load(a), 1);
                EXPECT_EQ(r.state.lastScanTime.year, 97);
            }
            if (c.findsB && saved != b) {
                ASSERT_EQ(r.Load(b), 1);
                EXPECT_EQ(r.state.lastScanTime.year, 96);
            }
            // A second save of the same in-box leaves the size as it is.
            const size_t size = r.Bytes().size();
            // If the first save had left a count that missed its own record, this one would append
            // again and the file would grow by 292 bytes.
            r.Save(saved, MON_5_JAN_1998_113320 + 1);
            EXPECT_EQ(r.Bytes().size(), size);
            ExpectWellFormed(r.Bytes());
        }
    }
}

TEST(LastScan, RegistryThatIsADirectoryGivesTheSaveMessage) {
    Registry r;
    // A directory under the registry's name exists but cannot be opened for writing, so the lookup
    // must answer 0 and the save must report its failure.
    ASSERT_EQ(mkdir(r.File().c_str(), 0755), 0);
    EXPECT_EQ(r.Load("c:\\eudora\\IN.MBX"), 0);
    r.Save("c:\\eudora\\IN.MBX", MON_5_JAN_1998_113320);
    ASSERT_EQ(r.shell.messages.size(), 1u);
    EXPECT_EQ(r.shell.messages[0].text,
              "Error: I can't save last scanning date in \"" + r.File() + "\" file.");
    EXPECT_EQ(r.shell.messages[0].style, MSG_INFORMATION);
}
