// The preference record: every setting of the tool in one fixed 1564-byte
// record, stored byte for byte as a preference file, and the start-up load
// that finds the record and names the files of the start directory. Plain
// paths in, a status out: the caller shows what a failure calls for.
#pragma once

#include <cstddef>
#include <cstdint>

enum MailKind : uint8_t {
    MAIL_EUDORA = 1,
    MAIL_MICROSOFT = 2,
    MAIL_NETSCAPE = 3,
};

enum OpenMode : uint8_t {
    OPEN_CREATE = 1,  // the PGN file is made anew
    OPEN_APPEND = 2,  // games are added at the end of the PGN file
};

enum DateMode : uint8_t {
    DATE_TODAY = 0,            // messages received on the scan's day
    DATE_SINCE_LAST_SCAN = 1,  // messages received after the last scan of the in-box
};

constexpr size_t PREF_TEXT_SIZE = 256;  // every text field: at most 255 characters and the NUL

struct Preferences {
    char inBoxPath[PREF_TEXT_SIZE];    // the mail client's in-box file a scan reads
    char pgnPath[PREF_TEXT_SIZE];      // the PGN file a scan creates or appends to
    char subjectText[PREF_TEXT_SIZE];  // text looked for in every Subject line; empty matches all
    char nickname[PREF_TEXT_SIZE];     // the user's nickname, for statistics and the rating filter
    char commandLine[PREF_TEXT_SIZE];  // arguments of the program run after a scan; "%s" = pgnPath
    char programPath[PREF_TEXT_SIZE];  // the program run after a scan
    int32_t minOpponentRate;           // lowest opponent rating imported; 0 = no rating filter
    int32_t pgnOnly;                   // flag: only mails that carry a PGN game
    int32_t stripRecentTags;           // flag: blank the tag pairs not in KEPT_TAGS
    int32_t runProgram;                // flag: run programPath after a scan that found games
    int32_t exitAfterRun;              // flag: end the tool after that program was started
    int32_t skipAborted;               // flag: drop games whose result is aborted
    uint8_t mailKind;                  // MailKind: chooses the message separator
    uint8_t openMode;                  // OpenMode of the PGN file
    uint8_t dateFilter;                // flag: filter messages by their receiving date
    uint8_t dateMode;                  // DateMode: the reference date of the date filter
};

static_assert(sizeof(Preferences) == 1564, "the preference file is the raw 1564-byte record");
static_assert(offsetof(Preferences, inBoxPath) == 0, "record layout");
static_assert(offsetof(Preferences, pgnPath) == 256, "record layout");
static_assert(offsetof(Preferences, subjectText) == 512, "record layout");
static_assert(offsetof(Preferences, nickname) == 768, "record layout");
static_assert(offsetof(Preferences, commandLine) == 1024, "record layout");
static_assert(offsetof(Preferences, programPath) == 1280, "record layout");
static_assert(offsetof(Preferences, minOpponentRate) == 1536, "record layout");
static_assert(offsetof(Preferences, pgnOnly) == 1540, "record layout");
static_assert(offsetof(Preferences, stripRecentTags) == 1544, "record layout");
static_assert(offsetof(Preferences, runProgram) == 1548, "record layout");
static_assert(offsetof(Preferences, exitAfterRun) == 1552, "record layout");
static_assert(offsetof(Preferences, skipAborted) == 1556, "record layout");
static_assert(offsetof(Preferences, mailKind) == 1560, "record layout");
static_assert(offsetof(Preferences, openMode) == 1561, "record layout");
static_assert(offsetof(Preferences, dateFilter) == 1562, "record layout");
static_assert(offsetof(Preferences, dateMode) == 1563, "record layout");

// The built-in defaults. pgnPath is the bare "MyGames.pgn"; the start-up load
// places it in the start directory when there is no preference file.
Preferences DefaultPreferences();

// Reads at most 1564 bytes of the file at path over the record from its first
// byte. False when the file cannot be opened or read (a directory, say): the
// record is then untouched.
bool ReadPreferenceFile(Preferences& prefs, const char* path);

enum class PrefsWrite {
    WRITTEN,      // the 1564 bytes are in the file
    NOT_OPENED,   // the file could not be created (nothing was written)
    NOT_WRITTEN,  // a write failed (a full disk): the file is left as it was
};

// Creates or replaces path with the 1564 bytes of the record, the bytes
// behind each text's NUL included. A path that names the record's own in-box
// or PGN file is never written over: NOT_OPENED. A failed write leaves the
// file's old bytes and length (a file it made, empty); never a part of the
// record, which would be read as a mixture of the new values and the old.
PrefsWrite WritePreferenceFile(const Preferences& prefs, const char* path);

// Copies text into a fixed field of fieldSize bytes, cut to fieldSize - 1
// characters, leaving the bytes after the new NUL as they were.
void CopyField(char* field, size_t fieldSize, const char* text);

template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    CopyField(field, N, text);
}

// A copy of the record whose six texts all end inside their fields, for
// readers: a stored field may lack its NUL (a damaged or foreign file).
Preferences TerminatedTexts(const Preferences& prefs);

constexpr size_t START_PATH_SIZE = 256;  // each path the start-up load forms: 255 characters and the NUL

// The files of the start directory, as the start-up load names them.
struct StartupPaths {
    char startDirectory[START_PATH_SIZE];  // the process's current directory at start-up
    char preferencePath[START_PATH_SIZE];  // "%s\Quendal.prf" of it: the current preference file
    char lastScanPath[START_PATH_SIZE];    // "%s\LastScan.dat" of it: the last-scan registry
};

enum class StartupRecord {
    READ,      // the preference file was read over the defaults
    DEFAULTS,  // there is none: the defaults, with pgnPath "%s\MyGames.pgn" of the start directory
};

// Forms the three paths from the directory given (cut to their fields) and
// reads the preference file over prefs (the defaults, as a rule); when there
// is none, puts pgnPath in that directory.
StartupRecord StartupLoad(const char* currentDirectory, StartupPaths& paths, Preferences& prefs);
