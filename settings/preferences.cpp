// The preference record's defaults and its file.
#include "settings/preferences.h"

#include "platform/files.h"
#include "platform/text_basics.h"

#include <cstring>

// The free chess server that mails the games writes "FICS" into the Subject
// of every game mail ("FICS game report ...", "FICS history game: ...").
static const char DEFAULT_SUBJECT_TEXT[] = "FICS";

Preferences DefaultPreferences() {
    Preferences prefs;
    std::memset(&prefs, 0, sizeof prefs);
    CopyField(prefs.inBoxPath, "c:\\eudora\\IN.MBX");
    CopyField(prefs.pgnPath, "MyGames.pgn");
    CopyField(prefs.subjectText, DEFAULT_SUBJECT_TEXT);
    CopyField(prefs.nickname, "Unknown");
    prefs.minOpponentRate = 0;
    prefs.pgnOnly = 1;
    prefs.stripRecentTags = 1;
    prefs.runProgram = 0;
    prefs.exitAfterRun = 1;
    prefs.skipAborted = 0;
    prefs.mailKind = MAIL_EUDORA;
    prefs.openMode = OPEN_CREATE;
    prefs.dateFilter = 0;
    prefs.dateMode = DATE_SINCE_LAST_SCAN;
    return prefs;
}

bool ReadPreferenceFile(Preferences& prefs, const char* path) {
    // A short file replaces only the first part of the record; read into a
    // copy so that a failing read leaves the record as it was. A directory
    // opens on some systems but cannot be read.
    unsigned char bytes[sizeof(Preferences)];
    size_t got = 0;
    if (ReadFileStart(path, bytes, sizeof bytes, got) != ReadStatus::OK) return false;
    std::memcpy(&prefs, bytes, got);
    return true;
}

PrefsWrite WritePreferenceFile(const Preferences& prefs, const char* path) {
    // The record is never written over its own in-box or PGN file: that
    // would lose the user's mail or games.
    const Preferences texts = TerminatedTexts(prefs);
    if (SameFile(path, texts.inBoxPath) || SameFile(path, texts.pgnPath)) return PrefsWrite::NOT_OPENED;
    DataFile file;
    if (!file.Open(path, true)) return PrefsWrite::NOT_OPENED;
    // The new record is written over the old one, which is read first: a
    // write that fails (a full disk) gets the old bytes and length back, so
    // that the user's saved preferences are never lost. A longer old file
    // is cut to the record only once the record has reached the file.
    unsigned char old[sizeof(Preferences)];
    const int64_t oldLength = file.Length();
    const size_t kept = oldLength > 0 ? file.Read(0, old, sizeof old) : 0;
    if (file.Write(0, &prefs, sizeof prefs) && file.Commit() && file.SetLength(sizeof prefs) && file.Commit()) {
        return PrefsWrite::WRITTEN;
    }
    // The old bytes are written back where the failed write reached them;
    // old bytes that cannot be written back either leave an empty file
    // rather than a mixture of the two records.
    unsigned char now[sizeof(Preferences)];
    const bool intact = kept == 0 || (file.Read(0, now, kept) == kept && std::memcmp(now, old, kept) == 0);
    const bool restored = intact || file.Write(0, old, kept);
    file.SetLength(restored && oldLength > 0 ? static_cast<uint64_t>(oldLength) : 0);
    file.Commit();
    return PrefsWrite::NOT_WRITTEN;
}

void CopyField(char* field, size_t fieldSize, const char* text) {
    // A bounded copy that leaves the bytes behind the new NUL as they were.
    CopyText(field, fieldSize, text);
}

Preferences TerminatedTexts(const Preferences& prefs) {
    Preferences copy = prefs;
    copy.inBoxPath[PREF_TEXT_SIZE - 1] = '\0';
    copy.pgnPath[PREF_TEXT_SIZE - 1] = '\0';
    copy.subjectText[PREF_TEXT_SIZE - 1] = '\0';
    copy.nickname[PREF_TEXT_SIZE - 1] = '\0';
    copy.commandLine[PREF_TEXT_SIZE - 1] = '\0';
    copy.programPath[PREF_TEXT_SIZE - 1] = '\0';
    return copy;
}

StartupRecord StartupLoad(const char* currentDirectory, StartupPaths& paths, Preferences& prefs) {
    CopyText(paths.startDirectory, sizeof paths.startDirectory, currentDirectory);
    FormatText(paths.preferencePath, sizeof paths.preferencePath, "%s%cQuendal.prf", paths.startDirectory,
               PATH_SEPARATOR);
    FormatText(paths.lastScanPath, sizeof paths.lastScanPath, "%s%cLastScan.dat", paths.startDirectory,
               PATH_SEPARATOR);
    if (ReadPreferenceFile(prefs, paths.preferencePath)) return StartupRecord::READ;
    char pgnPath[PREF_TEXT_SIZE];
    FormatText(pgnPath, sizeof pgnPath, "%s%cMyGames.pgn", paths.startDirectory, PATH_SEPARATOR);
    CopyField(prefs.pgnPath, pgnPath);
    return StartupRecord::DEFAULTS;
}
