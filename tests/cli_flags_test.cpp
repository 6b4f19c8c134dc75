// quendal-scan's own flags: each one reaches its field of the preference
// record, --save-prefs writes that record for the Windows program, bad flags
// and values stop the run with status 64, and the flags steer a real scan.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "scan_harness.h"
#include "resources/version.h"
#include "settings/preferences.h"

namespace {

// Ends in a slash, so a fixture's name is appended directly. The path is handed to a companion
// that has changed into a temporary directory, so it must not depend on the current directory.
const std::string LF_FIXTURES = std::string(QUENDAL_SOURCE_DIR) + "/tests/fixtures/lf/";

// What one run of the companion left behind: the exit code as unpacked in Companion, or -1 when
// there was none, and the full bytes of its standard output and standard error.
struct CompanionRun {
    int status;
    std::string out, err;
};

// Makes one shell word of any text. Between single quotes the shell takes every character as it
// stands except the quote itself, so each quote closes the string, adds an escaped quote and opens
// it again: it's becomes 'it'\''s'. An empty text becomes '', which still counts as an argument.
std::string ShellQuoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Runs the companion in dir with args; its output goes to files outside dir,
// so that dir holds only what the companion wrote.
CompanionRun Companion(const TempDir& dir, const std::vector<std::string>& args) {
    // The suffix is put straight behind the directory's path, which must not end in a slash:
    // /tmp/x gives /tmp/x.out beside the directory, while /tmp/x/ would give a file inside it.
    // Taking the name from the temporary directory also keeps runs in different directories from
    // sharing an output file.
    const std::string out = dir.path() + ".out";
    const std::string err = dir.path() + ".err";
    // With && the companion does not start when the cd fails, so it cannot write into the
    // directory the tests run in. The redirections added below belong to the companion alone and
    // are opened after the cd, so a relative output path would be looked up from inside dir.
    std::string command = "cd " + ShellQuoted(dir.path()) + " && " + ShellQuoted(QUENDAL_SCAN_PATH);
    for (const std::string& a : args) command += " " + ShellQuoted(a);
    // Reading from /dev/null gives an end of file at once, so a companion that reads its standard
    // input cannot hang the tests.
    command += " >" + ShellQuoted(out) + " 2>" + ShellQuoted(err) + " </dev/null";
    // The result is a wait status, not the exit code, and must be unpacked with the macros below:
    // on Linux an exit code of 64 arrives here as 64 * 256 = 16384.
    const int raw = std::system(command.c_str());
    CompanionRun r;
    // An exit code lies between 0 and 255, so -1 equals none of the values the tests expect and an
    // abnormal end fails them.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFileBytes(out);
    r.err = ReadFileBytes(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// Gives the names of all entries, folders and hidden files included. Being a set, it can be
// compared without regard to the order in which readdir gives them. A directory that cannot be
// opened gives the same empty set as one that holds nothing.
std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(d);
    }
    return names;
}

// Loads a record that the companion or a test has written. The expectations are EXPECT and not
// ASSERT because ASSERT returns without a value and so needs a void function; after a failed load
// the caller goes on with whatever the record then holds.
Preferences ReadRecord(const std::string& path) {
    Preferences p;
    // Bytes that the load does not set keep the value 0xEE and show up in the later comparison,
    // instead of passing by chance as zeros or defaults. The size check below catches a file that
    // is too short or too long.
    std::memset(&p, 0xEE, sizeof p);
    EXPECT_TRUE(ReadPreferenceFile(p, path.c_str())) << path;
    EXPECT_EQ(ReadFileBytes(path).size(), sizeof(Preferences)) << path;
    return p;
}

// Compares raw bytes, not texts: two records whose strings read the same still differ when the
// bytes behind a NUL differ. That is what makes the junk from SetText count.
bool SameRecord(const Preferences& a, const Preferences& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The fields in which two records differ, by name, for failure messages.
std::string Differences(const Preferences& a, const Preferences& b) {
    struct Field {
        const char* name;
        size_t offset, size;
    };
    // The entries cover 6 * 256 + 6 * 4 + 4 * 1 = 1564 bytes, the size of the whole record, so any
    // difference that SameRecord sees has a name here. A field added to Preferences needs an entry
    // too, or a difference in it would be reported as "none".
    static const Field fields[] = {
        {"inBoxPath", offsetof(Preferences, inBoxPath), 256},
        {"pgnPath", offsetof(Preferences, pgnPath), 256},
        {"subjectText", offsetof(Preferences, subjectText), 256},
        {"nickname", offsetof(Preferences, nickname), 256},
        {"commandLine", offsetof(Preferences, commandLine), 256},
        {"programPath", offsetof(Preferences, programPath), 256},
        {"minOpponentRate", offsetof(Preferences, minOpponentRate), 4},
        {"pgnOnly", offsetof(Preferences, pgnOnly), 4},
        {"stripRecentTags", offsetof(Preferences, stripRecentTags), 4},
        {"runProgram", offsetof(Preferences, runProgram), 4},
        {"exitAfterRun", offsetof(Preferences, exitAfterRun), 4},
        {"skipAborted", offsetof(Preferences, skipAborted), 4},
        {"mailKind", offsetof(Preferences, mailKind), 1},
        {"openMode", offsetof(Preferences, openMode), 1},
        {"dateFilter", offsetof(Preferences, dateFilter), 1},
        {"dateMode", offsetof(Preferences, dateMode), 1},
    };
    std::string out;
    // The offsets count bytes, so the records are walked through byte pointers.
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    for (const Field& f : fields) {
        if (std::memcmp(pa + f.offset, pb + f.offset, f.size) != 0) out += std::string(f.name) + " ";
    }
    return out.empty() ? "none" : out;
}

// Text fields filled with junk behind their NULs: the bytes after a text's
// end travel with the record and must come back as they were.
void SetText(char (&field)[PREF_TEXT_SIZE], const char* text) {
    // The junk has to go in first, since it fills the whole field and would wipe out the text. The
    // parameter is a reference to the array, so sizeof gives PREF_TEXT_SIZE and not the size of a
    // pointer.
    std::memset(field, 'x', sizeof field);
    CopyField(field, text);
}

// Two base records with every flag and choice set one way and the other, so
// that each flag changes its field in at least one of them.
Preferences BaseOne() {
    Preferences p = DefaultPreferences();
    SetText(p.inBoxPath, "/home/anna/.thunderbird/x.default/Mail/Local Folders/Inbox");
    SetText(p.pgnPath, "/home/anna/chess/fics.pgn");
    SetText(p.subjectText, "FICS");
    SetText(p.nickname, "bruno");
    SetText(p.commandLine, "%s");
    SetText(p.programPath, "/usr/bin/scid");
    p.minOpponentRate = 0;
    p.pgnOnly = 1;
    p.stripRecentTags = 1;
    p.runProgram = 0;
    p.exitAfterRun = 1;
    p.skipAborted = 0;
    p.mailKind = MAIL_EUDORA;
    p.openMode = OPEN_CREATE;
    p.dateFilter = 0;
    // The filter is off while its mode is since-last-scan; BaseTwo has the filter on with today.
    // Each of the three --date-filter values therefore changes at least one of the two records.
    p.dateMode = DATE_SINCE_LAST_SCAN;
    return p;
}

// Starts from BaseOne and turns over each switch and choice. The two paths, the nickname and the
// program stay the same, because the flag cases give those fields values that neither base holds.
// With --create, for example, BaseOne stays as it is and BaseTwo goes from append to create.
Preferences BaseTwo() {
    Preferences p = BaseOne();
    SetText(p.subjectText, "game report");
    SetText(p.commandLine, "-open %s");
    p.minOpponentRate = 1500;
    p.pgnOnly = 0;
    p.stripRecentTags = 0;
    p.runProgram = 1;
    p.exitAfterRun = 0;
    p.skipAborted = 1;
    p.mailKind = MAIL_NETSCAPE;
    p.openMode = OPEN_APPEND;
    p.dateFilter = 1;
    p.dateMode = DATE_TODAY;
    return p;
}

// The longest text that fits: 255 characters and the NUL fill a field of 256 bytes. The test of
// bad values gives 256 characters and expects a refusal.
const std::string LONGEST(255, 's');

// One command line and its effect on a record. The test applies expect to a copy of each base and
// compares every byte, so expect must make all the changes the flags make, and no others.
struct FlagCase {
    std::vector<std::string> args;
    std::function<void(Preferences&)> expect;  // what the flags do to a record
};

// The table is built at the first call and shared afterwards. The cases fix the syntax as well: a
// value may follow as the next word or after an equals sign, and only the first equals sign
// splits, so --pgn=/tmp/a=b.pgn gives /tmp/a=b.pgn. A value that begins with two dashes is given
// in the = form, as in --subject=--odd, while -5 may stand as a word of its own.
const std::vector<FlagCase>& FlagCases() {
    static const std::vector<FlagCase> cases = {
        {{"--in-box", "/var/mail/anna"}, [](Preferences& p) { CopyField(p.inBoxPath, "/var/mail/anna"); }},
        {{"--in-box=/home/anna/Mail/in box"},
         [](Preferences& p) { CopyField(p.inBoxPath, "/home/anna/Mail/in box"); }},
        {{"--pgn", "games.pgn"}, [](Preferences& p) { CopyField(p.pgnPath, "games.pgn"); }},
        {{"--pgn=/tmp/a=b.pgn"}, [](Preferences& p) { CopyField(p.pgnPath, "/tmp/a=b.pgn"); }},
        {{"--subject", "game report"}, [](Preferences& p) { CopyField(p.subjectText, "game report"); }},
        {{"--subject="}, [](Preferences& p) { CopyField(p.subjectText, ""); }},
        {{"--subject", LONGEST}, [](Preferences& p) { CopyField(p.subjectText, LONGEST.c_str()); }},
        {{"--subject=--odd"}, [](Preferences& p) { CopyField(p.subjectText, "--odd"); }},
        {{"--nickname", "anna"}, [](Preferences& p) { CopyField(p.nickname, "anna"); }},
        {{"--mail-kind", "eudora"}, [](Preferences& p) { p.mailKind = MAIL_EUDORA; }},
        {{"--mail-kind", "microsoft"}, [](Preferences& p) { p.mailKind = MAIL_MICROSOFT; }},
        {{"--mail-kind=netscape"}, [](Preferences& p) { p.mailKind = MAIL_NETSCAPE; }},
        {{"--mail-kind", "NetScape"}, [](Preferences& p) { p.mailKind = MAIL_NETSCAPE; }},
        {{"--create"}, [](Preferences& p) { p.openMode = OPEN_CREATE; }},
        {{"--append"}, [](Preferences& p) { p.openMode = OPEN_APPEND; }},
        {{"--pgn-only"}, [](Preferences& p) { p.pgnOnly = 1; }},
        {{"--any-game"}, [](Preferences& p) { p.pgnOnly = 0; }},
        {{"--strip-tags"}, [](Preferences& p) { p.stripRecentTags = 1; }},
        {{"--keep-tags"}, [](Preferences& p) { p.stripRecentTags = 0; }},
        {{"--skip-aborted"}, [](Preferences& p) { p.skipAborted = 1; }},
        {{"--keep-aborted"}, [](Preferences& p) { p.skipAborted = 0; }},
        {{"--min-rating", "1600"}, [](Preferences& p) { p.minOpponentRate = 1600; }},
        {{"--min-rating=0"}, [](Preferences& p) { p.minOpponentRate = 0; }},
        {{"--min-rating", "-5"}, [](Preferences& p) { p.minOpponentRate = -5; }},
        {{"--min-rating", "+7"}, [](Preferences& p) { p.minOpponentRate = 7; }},
        {{"--min-rating", "2147483647"}, [](Preferences& p) { p.minOpponentRate = 2147483647; }},
        {{"--min-rating=-2147483648"}, [](Preferences& p) { p.minOpponentRate = INT32_MIN; }},
        {{"--date-filter", "off"}, [](Preferences& p) { p.dateFilter = 0; }},
        {{"--date-filter", "today"},
         [](Preferences& p) {
             // Naming a day choice switches the filter on as well as setting its mode; off, in
             // contrast, leaves the mode as it was.
             p.dateFilter = 1;
             p.dateMode = DATE_TODAY;
         }},
        {{"--date-filter=since-last-scan"},
         [](Preferences& p) {
             p.dateFilter = 1;
             p.dateMode = DATE_SINCE_LAST_SCAN;
         }},
        {{"--run-program", "/usr/games/scid"},
         [](Preferences& p) {
             // One flag sets two fields: giving a program also asks for it to be run. The opposite
             // flag clears the switch and keeps the path.
             CopyField(p.programPath, "/usr/games/scid");
             p.runProgram = 1;
         }},
        {{"--no-run-program"}, [](Preferences& p) { p.runProgram = 0; }},
        {{"--command-line", "-f %s"}, [](Preferences& p) { CopyField(p.commandLine, "-f %s"); }},
        {{"--command-line="}, [](Preferences& p) { CopyField(p.commandLine, ""); }},
        {{"--exit-after-run"}, [](Preferences& p) { p.exitAfterRun = 1; }},
        {{"--no-exit-after-run"}, [](Preferences& p) { p.exitAfterRun = 0; }},
        // The last of two contrary flags wins.
        {{"--create", "--append"}, [](Preferences& p) { p.openMode = OPEN_APPEND; }},
        {{"--append", "--create"}, [](Preferences& p) { p.openMode = OPEN_CREATE; }},
        {{"--date-filter", "today", "--date-filter", "off"},
         [](Preferences& p) {
             // The flags are applied one after the other, so traces of the first remain: today
             // sets filter 1 and mode today, then off puts the filter back to 0. BaseOne shows it,
             // as its mode goes from since-last-scan to today although the filter ends as it
             // began.
             p.dateFilter = 0;
             p.dateMode = DATE_TODAY;
         }},
        // Many at once.
        {{"--in-box", "/var/mail/anna", "--mail-kind", "eudora", "--nickname", "anna", "--any-game",
          "--min-rating", "1400", "--keep-tags"},
         [](Preferences& p) {
             CopyField(p.inBoxPath, "/var/mail/anna");
             p.mailKind = MAIL_EUDORA;
             CopyField(p.nickname, "anna");
             p.pgnOnly = 0;
             p.minOpponentRate = 1400;
             p.stripRecentTags = 0;
         }},
    };
    return cases;
}

// Used for failure traces only. Each argument is cut to 40 characters so that the values of 255
// and 256 characters do not flood the output.
std::string Joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += (out.empty() ? "" : " ") + a.substr(0, 40);
    return out;
}

}  // namespace

TEST(CompanionFlags, EveryFlagReachesItsFieldOfTheSavedRecord) {
    const Preferences bases[] = {BaseOne(), BaseTwo()};
    for (const FlagCase& c : FlagCases()) {
        SCOPED_TRACE(Joined(c.args));
        // Guards the table itself: if a case left both bases as they were, the test would pass
        // even when the companion ignored the flag.
        bool changedOne = false;
        for (const Preferences& base : bases) {
            TempDir dir;
            WritePreferenceFile(base, dir.File("base.prf").c_str());
            // The record is loaded from base.prf, the flags under test are laid over it and the
            // result is saved. The name "saved" has no extension, so the run also shows that .prf
            // is added and that the name printed is the one written.
            std::vector<std::string> args = {"--prefs", "base.prf"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.insert(args.end(), {"--save-prefs", "saved"});
            const CompanionRun r = Companion(dir, args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "saved.prf\n");

            // Built from the whole base, so the comparison also proves that the flags leave the
            // other fields alone. In a text field the companion must leave the same bytes behind
            // the new NUL as CopyField does here.
            Preferences expected = base;
            c.expect(expected);
            changedOne = changedOne || !SameRecord(expected, base);
            const Preferences saved = ReadRecord(dir.File("saved.prf"));
            EXPECT_TRUE(SameRecord(saved, expected)) << "fields differing: " << Differences(saved, expected);
            // The base file itself is never written.
            EXPECT_TRUE(SameRecord(ReadRecord(dir.File("base.prf")), base));
        }
        EXPECT_TRUE(changedOne) << "the case changes no field of either base record";
    }
}

TEST(CompanionFlags, SavedRecordLoadsBackIdentical) {
    for (const Preferences& base : {BaseOne(), BaseTwo()}) {
        TempDir dir;
        WritePreferenceFile(base, dir.File("base.prf").c_str());
        const CompanionRun r = Companion(dir, {"--prefs", "base.prf", "--save-prefs", "copy.prf"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Both files could share a loss made by WritePreferenceFile, which wrote base.prf too; the
        // next check, against the record in memory, would show it.
        EXPECT_EQ(ReadFileBytes(dir.File("copy.prf")), ReadFileBytes(dir.File("base.prf")));
        EXPECT_TRUE(SameRecord(ReadRecord(dir.File("copy.prf")), base));

        // Without --prefs the record is Quendal.prf of the current directory.
        WritePreferenceFile(base, dir.File("Quendal.prf").c_str());
        const CompanionRun again = Companion(dir, {"--nickname", "carla", "--save-prefs", "next"});
        ASSERT_EQ(again.status, 0) << again.err;
        Preferences expected = base;
        CopyField(expected.nickname, "carla");
        // The flag shows in the new file while Quendal.prf, the source of the record, keeps its
        // old nickname.
        EXPECT_TRUE(SameRecord(ReadRecord(dir.File("next.prf")), expected));
        EXPECT_TRUE(SameRecord(ReadRecord(dir.File("Quendal.prf")), base));
    }
}

TEST(CompanionFlags, WithoutPreferenceFileTheBuiltInDefaultsAreSaved) {
    TempDir dir;
    const CompanionRun r = Companion(dir, {"--save-prefs", "fresh"});
    ASSERT_EQ(r.status, 0) << r.err;
    Preferences expected = DefaultPreferences();
    // The one field that differs from the plain defaults: the PGN file is placed in the directory
    // the companion runs in, so /tmp/x gives /tmp/x/MyGames.pgn.
    FormatText(expected.pgnPath, sizeof expected.pgnPath, "%s/MyGames.pgn", dir.path().c_str());
    const Preferences saved = ReadRecord(dir.File("fresh.prf"));
    EXPECT_TRUE(SameRecord(saved, expected)) << "fields differing: " << Differences(saved, expected);
    // The directory holds the saved record and nothing more, so neither a Quendal.prf nor any file
    // of a scan was made on the way.
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"fresh.prf"}));
}

TEST(CompanionFlags, SavePrefsTakesTheExtensionPrfAndDoesNotScan) {
    struct Case {
        const char* given;
        const char* written;
    };
    // Only what follows the last dot of the file name is replaced, and a dot in a folder's name
    // does not count: sub.dir/out gains .prf, and sub.dir/out.v2.cfg loses just .cfg. An extension
    // in capitals is rewritten in small letters.
    const Case cases[] = {
        {"out", "out.prf"},
        {"out.txt", "out.prf"},
        {"out.PRF", "out.prf"},
        {"sub.dir/out", "sub.dir/out.prf"},
        {"sub.dir/out.v2.cfg", "sub.dir/out.v2.prf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        TempDir dir;
        // The folder must be there beforehand for the two cases that write into it.
        mkdir(dir.File("sub.dir").c_str(), 0755);
        const std::string inBox = LF_FIXTURES + "mutt-crlf.mbx";
        // The in-box is a real fixture and the PGN path can be written, so the missing files below
        // mean that no scan was tried, not that one failed.
        const CompanionRun r = Companion(dir, {"--in-box", inBox, "--pgn", "games.pgn", "--save-prefs", c.given});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.written) + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFileBytes(dir.File(c.written)).size(), sizeof(Preferences));
        // No scan: no PGN file, no report list, no LastScan.dat.
        EXPECT_FALSE(FileIsThere(dir.File("games.pgn")));
        EXPECT_FALSE(FileIsThere(dir.File("games.LST")));
        EXPECT_FALSE(FileIsThere(dir.File("LastScan.dat")));
    }
}

TEST(CompanionFlags, SavePrefsNeverOverwritesTheInBoxAndReportsAFailedWrite) {
    TempDir dir;
    const std::string mail = ReadFileBytes(LF_FIXTURES + "mutt-crlf.mbx");
    WriteFileBytes(dir.File("mail.prf"), mail);
    // The name "mail" becomes mail.prf, which is the in-box, so the clash shows only once the
    // extension is on. It counts as a bad command line, with status 64.
    const CompanionRun same = Companion(dir, {"--in-box", "mail.prf", "--save-prefs", "mail"});
    EXPECT_EQ(same.status, 64);
    EXPECT_NE(same.err.find("in-box"), std::string::npos) << same.err;
    EXPECT_EQ(ReadFileBytes(dir.File("mail.prf")), mail);

    // Here the flags are in order and the writing fails, which gives status 2 and not 64. The
    // message names the path with its extension, and no file name goes to standard output since
    // nothing was saved.
    const CompanionRun nowhere = Companion(dir, {"--save-prefs", "no/such/dir/p"});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_EQ(nowhere.err, "message: Error: I can't write preference file \"no/such/dir/p.prf\".\n");
    EXPECT_EQ(nowhere.out, "");
}

TEST(CompanionFlags, UnknownFlagsAndBadValuesStopWithStatus64) {
    struct Case {
        std::vector<std::string> args;
        const char* message;  // a part of the text on standard error
    };
    // One character more than a field can hold beside its NUL.
    const std::string tooLong(256, 'a');
    // Several cases sit at a limit. The ratings 2147483648 and -2147483649 are one step outside 32
    // bits, and the long row of nines is too big for 64 bits as well. A name of 253 characters
    // would fit by itself, but with .prf it has 257. Flags cannot be shortened, so --in is unknown
    // although --in-box exists, and a word with two dashes is not taken as a value, so --pgn does
    // not swallow --append.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--in"}, "unknown option '--in'"},
        {{"--frobnicate=1"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unexpected argument '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--"}, "unexpected argument '--'"},
        {{"--min-rating", "abc"}, "--min-rating: 'abc' is not a whole number"},
        {{"--min-rating", "12x"}, "'12x' is not a whole number"},
        {{"--min-rating", " 12"}, "' 12' is not a whole number"},
        {{"--min-rating", "-"}, "'-' is not a whole number"},
        {{"--min-rating="}, "'' is not a whole number"},
        {{"--min-rating", "2147483648"}, "'2147483648' is out of range"},
        {{"--min-rating", "-2147483649"}, "'-2147483649' is out of range"},
        {{"--min-rating", "99999999999999999999999999"}, "is out of range"},
        {{"--mail-kind", "pine"}, "--mail-kind: unknown mail kind 'pine'"},
        {{"--mail-kind="}, "unknown mail kind ''"},
        {{"--date-filter", "yesterday"}, "--date-filter: unknown date filter 'yesterday'"},
        {{"--pgn"}, "--pgn needs a value"},
        {{"--pgn", "--append"}, "--pgn needs a value"},
        {{"--nickname"}, "--nickname needs a value"},
        {{"--prefs"}, "--prefs needs a value"},
        {{"--save-prefs"}, "--save-prefs needs a value"},
        {{"--in-box="}, "--in-box needs a file name"},
        {{"--subject", tooLong}, "the value of --subject is longer than 255 characters"},
        {{"--command-line=" + tooLong}, "the value of --command-line is longer than 255"},
        {{"--in-box", tooLong}, "the value of --in-box is longer than 255"},
        {{"--save-prefs", std::string(253, 'p')}, "too long to take the extension .prf"},
        {{"--create=yes"}, "option '--create' takes no value"},
        {{"--keep-tags=0"}, "option '--keep-tags' takes no value"},
        // A bad flag after good ones still stops the run before anything is
        // written.
        {{"--nickname", "anna", "--save-prefs", "p", "--mail-kind", "mbox"}, "unknown mail kind 'mbox'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        TempDir dir;
        const CompanionRun r = Companion(dir, c.args);
        EXPECT_EQ(r.status, 64);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'quendal-scan --help'."), std::string::npos);
        EXPECT_EQ(r.out, "");
        // Covers the last case too, where --save-prefs stands before the bad flag: the whole
        // command line is judged before the record is saved.
        EXPECT_TRUE(Entries(dir.path()).empty()) << "something was written";
    }
}

TEST(CompanionFlags, HelpListsEveryFlagWithItsDefault) {
    TempDir dir;
    const CompanionRun r = Companion(dir, {"--help"});
    ASSERT_EQ(r.status, 0);
    const char* const withDefault[] = {
        "--in-box PATH",     "--pgn PATH",        "--subject TEXT",   "--nickname NAME",
        "--mail-kind KIND",  "--create",          "--append",         "--pgn-only",
        "--any-game",        "--strip-tags",      "--keep-tags",      "--skip-aborted",
        "--keep-aborted",    "--min-rating N",    "--date-filter WHEN", "--run-program PATH",
        "--no-run-program",  "--command-line TEXT", "--exit-after-run", "--no-exit-after-run",
    };
    for (const char* flag : withDefault) {
        SCOPED_TRACE(flag);
        // The line break and two blanks before the flag and the line break after it make the
        // search match a full heading line, not a mention of the flag inside another entry's text.
        const size_t at = r.out.find(std::string("\n  ") + flag + "\n");
        ASSERT_NE(at, std::string::npos);
        // Starts one past the heading, since the heading itself begins with the same pattern. For
        // the last flag nothing is found and next is npos; next - at is then still larger than the
        // rest of the text, so substr takes everything to the end.
        const size_t next = r.out.find("\n  --", at + 1);
        const std::string entry = r.out.substr(at, next - at);
        EXPECT_NE(entry.find("(default: "), std::string::npos) << entry;
    }
    for (const char* text : {"--prefs FILE", "--save-prefs FILE", "(default: \"FICS\")",
                             "(default: eudora)", "(default: off)", "(default: 0)"}) {
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
    EXPECT_TRUE(Entries(dir.path()).empty());
}

// The version of the one header that the resource script of Quendal.exe
// takes it from too; nothing is read or written.
TEST(CompanionFlags, VersionPrintsTheVersionAndDoesNothingElse) {
    // In the second command line --version stands between other flags; they must have no effect,
    // so no x.pgn appears.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"},
          std::vector<std::string>{"--nickname", "Anna", "--version", "--pgn", "x.pgn"}}) {
        SCOPED_TRACE(Joined(args));
        TempDir dir;
        const CompanionRun r = Companion(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string("quendal-scan ") + QUENDAL_VERSION_TEXT + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(Entries(dir.path()).empty());
    }
    // Keeps the version text in step with its three numbers: 1, 2 and 3 would have to read
    // "1.2.3".
    EXPECT_EQ(std::string(QUENDAL_VERSION_TEXT),
              std::to_string(QUENDAL_VERSION_MAJOR) + "." + std::to_string(QUENDAL_VERSION_MINOR) +
                  "." + std::to_string(QUENDAL_VERSION_PATCH));
}

// The flags steer a real scan: an LF Thunderbird store, given on the command
// line only, gives the games of its CR LF form.
TEST(CompanionFlags, FlagsSteerAScanOfAnLfStore) {
    TempDir dir;
    const std::string crlf = ReadFileBytes(LF_FIXTURES + "thunderbird-crlf.mbx");
    std::string lf;
    // Dropping each CR makes the LF form from the same bytes, so the two in-boxes differ in
    // nothing but their line ends.
    for (char ch : crlf) {
        if (ch != '\r') lf += ch;
    }
    WriteFileBytes(dir.File("Inbox"), lf);
    WriteFileBytes(dir.File("Inbox-crlf"), crlf);
    // --keep-tags is needed for the check of the TimeControl tag below. No date filter is given
    // and it is off by default, so later scans in this directory find the same games again despite
    // the earlier ones.
    const std::vector<std::string> common = {"--mail-kind", "netscape", "--nickname", "anna", "--keep-tags"};

    std::vector<std::string> args = {"--in-box", "Inbox-crlf", "--pgn", "crlf.pgn"};
    args.insert(args.end(), common.begin(), common.end());
    const CompanionRun fromCrlf = Companion(dir, args);
    args = {"--in-box", "Inbox", "--pgn", "lf.pgn"};
    args.insert(args.end(), common.begin(), common.end());
    const CompanionRun fromLf = Companion(dir, args);

    EXPECT_EQ(fromLf.status, 0) << fromLf.err;
    // The runs use different in-box and PGN names, so this also holds standard output to the
    // report itself, without file names.
    EXPECT_EQ(fromLf.out, fromCrlf.out);
    EXPECT_NE(fromLf.out.find("anna(1850)         bruno(1790)         Blitz      1-0"), std::string::npos)
        << fromLf.out;
    EXPECT_NE(fromLf.err.find("Chess Game founded ................. =   3\n"), std::string::npos)
        << fromLf.err;
    EXPECT_EQ(ReadFileBytes(dir.File("lf.pgn")), ReadFileBytes(dir.File("crlf.pgn")));
    // The games are written with CR LF even though this in-box had bare LFs.
    EXPECT_NE(ReadFileBytes(dir.File("lf.pgn")).find("[TimeControl \"180+2\"]\r\n"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir.File("Inbox")), lf) << "the in-box is never written";

    // --append adds the same games again; --subject that matches nothing
    // gives status 1; --run-program reaches the program start.
    args = {"--in-box", "Inbox", "--pgn", "lf.pgn", "--append"};
    args.insert(args.end(), common.begin(), common.end());
    EXPECT_EQ(Companion(dir, args).status, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("lf.pgn")), ReadFileBytes(dir.File("crlf.pgn")) +
                                                     ReadFileBytes(dir.File("crlf.pgn")));
    // Status 1 means that the scan ran but found no game.
    EXPECT_EQ(Companion(dir, {"--in-box", "Inbox", "--pgn", "none.pgn", "--mail-kind", "netscape",
                              "--subject", "no such subject"})
                  .status,
              1);
    const CompanionRun launched = Companion(dir, {"--in-box", "Inbox", "--pgn", "run.pgn", "--mail-kind",
                                         "netscape", "--run-program", "/no/such/program"});
    // A program that cannot be started is reported, but the scan has already done its work and the
    // status stays 0.
    EXPECT_EQ(launched.status, 0);
    EXPECT_NE(launched.err.find("message: Error: not found file \"/no/such/program\"."),
              std::string::npos)
        << launched.err;
    // A scan never writes a preference file.
    EXPECT_FALSE(FileIsThere(dir.File("Quendal.prf")));
}

// A scan changes the record in memory (a since-last-scan filter without a
// record of the in-box is turned off) but never saves it.
TEST(CompanionFlags, ScanLeavesThePreferenceFileAlone) {
    TempDir dir;
    Preferences base = BaseOne();
    CopyField(base.inBoxPath, (LF_FIXTURES + "mutt-crlf.mbx").c_str());
    CopyField(base.pgnPath, "games.pgn");
    base.dateFilter = 1;
    base.dateMode = DATE_SINCE_LAST_SCAN;
    CopyField(base.nickname, "anna");
    WritePreferenceFile(base, dir.File("Quendal.prf").c_str());
    WritePreferenceFile(base, dir.File("other.prf").c_str());
    // One copy serves for both files, since both were written from the same record.
    const std::string before = ReadFileBytes(dir.File("Quendal.prf"));

    // The order of the two runs matters. This one finds no LastScan.dat, so the filter is dropped
    // and games are imported; it also leaves the record of the in-box that the second run needs
    // for its filter to hold.
    EXPECT_EQ(Companion(dir, {}).status, 0);
    // LastScan.dat now knows the in-box, and its mails are older: no games.
    EXPECT_EQ(Companion(dir, {"--prefs", "other.prf", "--keep-tags"}).status, 1);
    EXPECT_EQ(ReadFileBytes(dir.File("Quendal.prf")), before);
    EXPECT_EQ(ReadFileBytes(dir.File("other.prf")), before);
}

// The demo's own command line: an in-box and a PGN file, nothing else.
TEST(CompanionFlags, InBoxAndPgnAloneScanWithTheDefaults) {
    TempDir dir;
    const CompanionRun r = Companion(dir, {"--in-box", LF_FIXTURES + "mutt-crlf.mbx", "--pgn", "games.pgn"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The counters go to standard error, so the text is looked for there and not in the report on
    // standard output.
    EXPECT_NE(r.err.find("Chess Game founded ................. =   4\n"), std::string::npos) << r.err;
    EXPECT_FALSE(ReadFileBytes(dir.File("games.pgn")).empty());
    // The report list takes the PGN file's name with the extension .LST.
    EXPECT_TRUE(FileIsThere(dir.File("games.LST")));
    EXPECT_FALSE(FileIsThere(dir.File("Quendal.prf")));
}
