// The preference record, its defaults and its file, and the start-up load.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "engine/state.h"
#include "platform/files.h"
#include "scan_harness.h"
#include "settings/preferences.h"

namespace {

// Views the whole record as bytes, so a comparison also covers what lies behind a text's NUL,
// which a string comparison would miss. It needs a record without padding: six texts of 256, six
// integers of 4 and four single bytes make 1564.
std::string RecordBytes(const Preferences& prefs) {
    return std::string(reinterpret_cast<const char*>(&prefs), sizeof prefs);
}

// A record with every byte set, the bytes behind each text's NUL included.
Preferences ArbitraryRecord(unsigned seed) {
    // The seed fixes the bytes, so a failure can be repeated, and two seeds give records that
    // differ, which shows whether a byte was really read. The texts may lack a NUL; use CopyField
    // or TerminatedTexts before treating one as a string.
    Preferences prefs;
    std::mt19937 random(seed);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&prefs);
    for (size_t i = 0; i < sizeof prefs; ++i) bytes[i] = static_cast<unsigned char>(random() & 0xFF);
    return prefs;
}

// Takes the lowest byte first whatever the machine's own order: 0x01020304 gives 04 03 02 01.
std::string Le32(uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

TEST(Preferences, DefaultValues) {
    const Preferences prefs = DefaultPreferences();
    EXPECT_STREQ(prefs.inBoxPath, "c:\\eudora\\IN.MBX");
    EXPECT_STREQ(prefs.pgnPath, "MyGames.pgn");
    EXPECT_STREQ(prefs.subjectText, "FICS");
    EXPECT_STREQ(prefs.nickname, "Unknown");
    EXPECT_STREQ(prefs.commandLine, "");
    EXPECT_STREQ(prefs.programPath, "");
    EXPECT_EQ(prefs.minOpponentRate, 0);
    EXPECT_EQ(prefs.pgnOnly, 1);
    EXPECT_EQ(prefs.stripRecentTags, 1);
    EXPECT_EQ(prefs.runProgram, 0);
    EXPECT_EQ(prefs.exitAfterRun, 1);
    EXPECT_EQ(prefs.skipAborted, 0);
    EXPECT_EQ(prefs.mailKind, MAIL_EUDORA);
    EXPECT_EQ(prefs.openMode, OPEN_CREATE);
    EXPECT_EQ(prefs.dateFilter, 0);
    EXPECT_EQ(prefs.dateMode, DATE_SINCE_LAST_SCAN);
    // These numbers are stored in the file as single bytes, so changing one would give old
    // preference files another meaning.
    EXPECT_EQ(static_cast<int>(MAIL_MICROSOFT), 2);
    EXPECT_EQ(static_cast<int>(MAIL_NETSCAPE), 3);
    EXPECT_EQ(static_cast<int>(OPEN_APPEND), 2);
    EXPECT_EQ(static_cast<int>(DATE_TODAY), 0);
}

// The file holds each field at its offset, integers little-endian, whatever
// the compiler's layout checks say.
TEST(PreferenceFile, FieldsLieAtTheirOffsetsLittleEndian) {
    TempDir dir;
    Preferences prefs = DefaultPreferences();
    CopyField(prefs.inBoxPath, "in");
    CopyField(prefs.pgnPath, "pgn");
    CopyField(prefs.subjectText, "subj");
    CopyField(prefs.nickname, "nick");
    CopyField(prefs.commandLine, "cmd %s");
    CopyField(prefs.programPath, "prog");
    // A negative value shows that the sign survives: -2 is stored as FE FF FF FF. The five
    // integers after it have four different bytes each, so a swapped byte or a swapped field would
    // show.
    prefs.minOpponentRate = -2;
    prefs.pgnOnly = 0x01020304;
    prefs.stripRecentTags = 0x05060708;
    prefs.runProgram = 0x090A0B0C;
    prefs.exitAfterRun = 0x0D0E0F10;
    prefs.skipAborted = 0x11121314;
    prefs.mailKind = 0x21;
    prefs.openMode = 0x22;
    prefs.dateFilter = 0x23;
    prefs.dateMode = 0x24;
    const std::string path = dir.File("Quendal.prf");
    WritePreferenceFile(prefs, path.c_str());
    const std::string file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), 1564u);
    // The length is given so that the NUL belongs to the expected text; the plain constructor
    // would stop before it.
    EXPECT_EQ(file.substr(0, 3), std::string("in\0", 3));
    EXPECT_EQ(file.substr(256, 4), std::string("pgn\0", 4));
    EXPECT_EQ(file.substr(512, 5), std::string("subj\0", 5));
    EXPECT_EQ(file.substr(768, 5), std::string("nick\0", 5));
    EXPECT_EQ(file.substr(1024, 7), std::string("cmd %s\0", 7));
    EXPECT_EQ(file.substr(1280, 5), std::string("prog\0", 5));
    EXPECT_EQ(file.substr(1536, 4), Le32(0xFFFFFFFEu));
    EXPECT_EQ(file.substr(1540, 4), Le32(0x01020304));
    EXPECT_EQ(file.substr(1544, 4), Le32(0x05060708));
    EXPECT_EQ(file.substr(1548, 4), Le32(0x090A0B0C));
    EXPECT_EQ(file.substr(1552, 4), Le32(0x0D0E0F10));
    EXPECT_EQ(file.substr(1556, 4), Le32(0x11121314));
    EXPECT_EQ(file.substr(1560, 4), "\x21\x22\x23\x24");
}

TEST(PreferenceFile, MissingFileLeavesTheRecordUntouched) {
    TempDir dir;
    Preferences prefs = ArbitraryRecord(1);
    const std::string before = RecordBytes(prefs);
    EXPECT_FALSE(ReadPreferenceFile(prefs, dir.File("none.prf").c_str()));
    EXPECT_EQ(RecordBytes(prefs), before);
}

// Opening the file is what counts as success: with nothing to read the result is still true,
// whereas a missing file gives false. The start-up load treats the two cases differently as well.
TEST(PreferenceFile, EmptyFileIsReadAndChangesNothing) {
    TempDir dir;
    const std::string path = dir.File("empty.prf");
    WriteFileBytes(path, "");
    Preferences prefs = ArbitraryRecord(2);
    const std::string before = RecordBytes(prefs);
    EXPECT_TRUE(ReadPreferenceFile(prefs, path.c_str()));
    EXPECT_EQ(RecordBytes(prefs), before);
}

// A short file replaces the first part of the record; the rest keeps the
// values the record had (not the defaults).
TEST(PreferenceFile, ShortFileReplacesOnlyItsFirstBytes) {
    TempDir dir;
    const std::string path = dir.File("short.prf");
    // One byte, part of a text, exactly one text, a cut in the middle of the fourth text, and one
    // byte less than a full record.
    for (size_t length : {1u, 10u, 256u, 1000u, 1563u}) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i) bytes += static_cast<char>('A' + i % 26);
        WriteFileBytes(path, bytes);
        Preferences prefs = ArbitraryRecord(3);
        const std::string before = RecordBytes(prefs);
        EXPECT_TRUE(ReadPreferenceFile(prefs, path.c_str()));
        const std::string after = RecordBytes(prefs);
        EXPECT_EQ(after.substr(0, length), bytes) << length;
        EXPECT_EQ(after.substr(length), before.substr(length)) << length;
    }
}

TEST(PreferenceFile, LongFileGivesItsFirst1564Bytes) {
    TempDir dir;
    const std::string path = dir.File("long.prf");
    const Preferences stored = ArbitraryRecord(4);
    // The 500 bytes behind the record are passed over without an error.
    WriteFileBytes(path, RecordBytes(stored) + std::string(500, 'Z'));
    Preferences prefs = ArbitraryRecord(5);
    EXPECT_TRUE(ReadPreferenceFile(prefs, path.c_str()));
    EXPECT_EQ(RecordBytes(prefs), RecordBytes(stored));
}

// A record written and read back is the same record, byte for byte: the
// bytes behind each text's NUL go to the file and come back as they were.
// The record is read as a stream from the file's start, so a pipe serves
// as a file does (the companion's --prefs /dev/stdin).
TEST(PreferenceFile, ARecordIsReadFromAPipe) {
    TempDir dir;
    const std::string pipe = dir.File("record.fifo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    Preferences written = DefaultPreferences();
    CopyField(written.nickname, "Zoe");
    written.minOpponentRate = 1700;
    // Opening a pipe for writing waits until it is opened for reading, and the other way round, so
    // the two ends need two threads. The lambda refers to pipe and written, which must outlive the
    // thread.
    std::thread writer([&] {
        FILE* file = std::fopen(pipe.c_str(), "wb");
        if (file == nullptr) return;
        // In two pieces, as a pipe may hand them over.
        std::fwrite(&written, 1, 700, file);
        // Sends the first 700 bytes off before the rest is written. A single read may then return
        // less than the whole record, and the reader has to go on until it has 1564 bytes or meets
        // the end.
        std::fflush(file);
        std::fwrite(reinterpret_cast<const char*>(&written) + 700, 1, sizeof written - 700, file);
        std::fclose(file);
    });
    Preferences read = DefaultPreferences();
    // EXPECT and not ASSERT: leaving the test before join would destroy a thread object that is
    // still joinable, which ends the program.
    EXPECT_TRUE(ReadPreferenceFile(read, pipe.c_str()));
    writer.join();
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
}

TEST(PreferenceFile, RoundTripKeepsEveryByte) {
    TempDir dir;
    const std::string path = dir.File("Quendal.prf");
    Preferences prefs = ArbitraryRecord(6);
    // Short texts with arbitrary bytes behind their NULs.
    std::memcpy(prefs.inBoxPath, "c:\\in.mbx\0\x01\xFF garbage", 21);
    // Ten bytes, without the NUL that ends the literal, so the byte after "Bruno" stays arbitrary.
    // "Bruno" starts at 5, behind the NUL of "Anna".
    std::memcpy(prefs.nickname, "Anna\0Bruno", 10);
    CopyField(prefs.pgnPath, "x");  // the bytes after "x\0" stay as they were
    const std::string written = RecordBytes(prefs);
    WritePreferenceFile(prefs, path.c_str());
    EXPECT_EQ(ReadFileBytes(path), written);

    // Another seed, so bytes the read left out would show up as different from the written ones.
    Preferences back = ArbitraryRecord(7);
    EXPECT_TRUE(ReadPreferenceFile(back, path.c_str()));
    EXPECT_EQ(RecordBytes(back), written);
    EXPECT_STREQ(back.nickname, "Anna");
    EXPECT_EQ(std::string(back.nickname + 5, 5), "Bruno");
}

TEST(PreferenceFile, RewriteTruncatesALongerFile) {
    TempDir dir;
    const std::string path = dir.File("Quendal.prf");
    // Longer than a record: if writing did not truncate, 2436 old bytes would stay behind the new
    // 1564.
    WriteFileBytes(path, std::string(4000, 'x'));
    const Preferences prefs = DefaultPreferences();
    WritePreferenceFile(prefs, path.c_str());
    EXPECT_EQ(ReadFileBytes(path), RecordBytes(prefs));
}

TEST(PreferenceFile, UncreatableFileIsSilentlyNotWritten) {
    TempDir dir;
    const std::string path = dir.File("no/such/dir/Quendal.prf");
    WritePreferenceFile(DefaultPreferences(), path.c_str());
    EXPECT_FALSE(FileIsThere(path));
    // A directory standing where the file should be is left as it is.
    const std::string directory = dir.File("taken.prf");
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    WritePreferenceFile(DefaultPreferences(), directory.c_str());
    struct stat status;
    ASSERT_EQ(stat(directory.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST(CopyField, CutsToTheFieldAndKeepsTheBytesBehindTheNul) {
    char field[8];
    // Eight bytes, the NUL included, give the field a known content. Copying "xy" then writes
    // three bytes and leaves "defg" behind them.
    std::memcpy(field, "abcdefg", 8);
    CopyField(field, "xy");
    EXPECT_EQ(std::string(field, 8), std::string("xy\0defg\0", 8));
    // Ten characters for a field of eight: seven are kept and the last byte is the NUL.
    CopyField(field, "0123456789");
    EXPECT_EQ(std::string(field, 8), std::string("0123456\0", 8));
}

TEST(TerminatedTexts, EveryTextEndsInsideItsField) {
    Preferences prefs = ArbitraryRecord(8);
    std::memset(prefs.subjectText, 'S', sizeof prefs.subjectText);  // no NUL at all
    std::memset(prefs.programPath, 'P', sizeof prefs.programPath);
    const std::string before = RecordBytes(prefs);
    // A text with no NUL loses its last byte to one: 256 letters become 255. The result is a copy,
    // so the stored record keeps its bytes.
    const Preferences copy = TerminatedTexts(prefs);
    EXPECT_EQ(RecordBytes(prefs), before) << "the record itself is not changed";
    EXPECT_EQ(std::string(copy.subjectText), std::string(255, 'S'));
    EXPECT_EQ(std::string(copy.programPath), std::string(255, 'P'));
    for (const char* text : {copy.inBoxPath, copy.pgnPath, copy.subjectText, copy.nickname,
                             copy.commandLine, copy.programPath}) {
        // memchr is limited to the field, so the search cannot run on into the next text when a
        // NUL is missing.
        EXPECT_NE(std::memchr(text, '\0', PREF_TEXT_SIZE), nullptr);
    }
    EXPECT_EQ(copy.minOpponentRate, prefs.minOpponentRate);
    EXPECT_EQ(copy.dateMode, prefs.dateMode);
}

// ---- the start-up load ----

std::string InDirectory(const std::string& dir, const char* name) {
    // Adds the separator without looking whether dir already ends in one.
    return dir + PATH_SEPARATOR + name;
}

TEST(StartupLoad, WithoutAPreferenceFileThePgnFileIsInTheStartDirectory) {
    TempDir dir;
    QuendalState state;
    StartupLoad(state, dir.path().c_str());
    EXPECT_EQ(std::string(state.startDirectory), dir.path());
    EXPECT_EQ(std::string(state.preferencePath), InDirectory(dir.path(), "Quendal.prf"));
    EXPECT_EQ(std::string(state.lastScanPath), InDirectory(dir.path(), "LastScan.dat"));
    // Since no file was found, the default name gets the start directory in front. With a file,
    // even an empty one, the path stays as read or as the default gave it.
    EXPECT_EQ(std::string(state.prefs.pgnPath), InDirectory(dir.path(), "MyGames.pgn"));
    // Every other field keeps its default.
    Preferences expected = DefaultPreferences();
    // Puts the one expected change into the defaults, so that a single comparison covers the other
    // fields.
    CopyField(expected.pgnPath, state.prefs.pgnPath);
    EXPECT_EQ(RecordBytes(state.prefs), RecordBytes(expected));
    EXPECT_FALSE(FileIsThere(state.preferencePath)) << "loading writes nothing";
}

TEST(StartupLoad, APreferenceFileGivesItsOwnPgnPath) {
    TempDir dir;
    Preferences stored = ArbitraryRecord(9);
    CopyField(stored.pgnPath, "x:\\chess\\mine.pgn");
    CopyField(stored.inBoxPath, "x:\\mail\\in.mbx");
    WritePreferenceFile(stored, InDirectory(dir.path(), "Quendal.prf").c_str());
    QuendalState state;
    StartupLoad(state, dir.path().c_str());
    EXPECT_STREQ(state.prefs.pgnPath, "x:\\chess\\mine.pgn");
    EXPECT_EQ(RecordBytes(state.prefs), RecordBytes(stored));
}

TEST(StartupLoad, AnEmptyPreferenceFileKeepsTheBarePgnName) {
    TempDir dir;
    WriteFileBytes(InDirectory(dir.path(), "Quendal.prf"), "");
    QuendalState state;
    StartupLoad(state, dir.path().c_str());
    EXPECT_STREQ(state.prefs.pgnPath, "MyGames.pgn");
    EXPECT_EQ(RecordBytes(state.prefs), RecordBytes(DefaultPreferences()));
}

TEST(StartupLoad, AShortPreferenceFileReplacesOnlyTheInBoxPath) {
    TempDir dir;
    std::string bytes = "d:\\mail\\in.mbx";
    // Pads to 256 bytes, the size of the first text, so the file ends exactly where the PGN path
    // would begin.
    bytes.resize(256, '\0');
    WriteFileBytes(InDirectory(dir.path(), "Quendal.prf"), bytes);
    QuendalState state;
    StartupLoad(state, dir.path().c_str());
    EXPECT_STREQ(state.prefs.inBoxPath, "d:\\mail\\in.mbx");
    EXPECT_STREQ(state.prefs.pgnPath, "MyGames.pgn");
    EXPECT_STREQ(state.prefs.nickname, "Unknown");
}

// A start directory that ends in the separator (a drive root) gives two
// separators in a row; the paths are used as they are.
TEST(StartupLoad, AStartDirectoryEndingInTheSeparatorDoublesIt) {
    TempDir dir;
    const std::string root = dir.path() + PATH_SEPARATOR;
    QuendalState state;
    StartupLoad(state, root.c_str());
    EXPECT_EQ(std::string(state.preferencePath), root + PATH_SEPARATOR + "Quendal.prf");
    EXPECT_EQ(std::string(state.prefs.pgnPath), root + PATH_SEPARATOR + "MyGames.pgn");

    Preferences stored = DefaultPreferences();
    CopyField(stored.nickname, "Anna");
    // Written through a path with one separator and loaded through a path with two: both name the
    // same file. As it is found, the PGN path keeps its bare name.
    WritePreferenceFile(stored, InDirectory(dir.path(), "Quendal.prf").c_str());
    QuendalState again;
    StartupLoad(again, root.c_str());
    EXPECT_STREQ(again.prefs.nickname, "Anna");
    EXPECT_STREQ(again.prefs.pgnPath, "MyGames.pgn");
}

TEST(StartupLoad, ALongStartDirectoryIsCutInsideTheFields) {
    // Longer than a text of 255 characters, so the directory is cut and the joined paths have no
    // room for the file names in full. The checks are on length, not content.
    const std::string longDirectory(300, 'd');
    QuendalState state;
    StartupLoad(state, longDirectory.c_str());
    EXPECT_EQ(std::strlen(state.startDirectory), 255u);
    EXPECT_LE(std::strlen(state.preferencePath), 255u);
    EXPECT_LE(std::strlen(state.lastScanPath), 255u);
    EXPECT_LE(std::strlen(state.prefs.pgnPath), 255u);
}

}  // namespace
