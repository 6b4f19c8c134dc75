// The preference record's defaults and its file.
#include "settings/preferences.h"

#include "engine/text.h"
#include "platform/files.h"

#include <cstdio>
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
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    // A short file replaces only the first part of the record; read into a
    // copy so that a failing read leaves the rest as it was.
    unsigned char bytes[sizeof(Preferences)];
    size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    std::memcpy(&prefs, bytes, got);
    return true;
}

void WritePreferenceFile(const Preferences& prefs, const char* path) {
    // The record is never written over its own in-box or PGN file: that
    // would lose the user's mail or games. Such a write fails silently, as
    // any write of the preference file does.
    const Preferences texts = TerminatedTexts(prefs);
    if (SameFile(path, texts.inBoxPath) || SameFile(path, texts.pgnPath)) return;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return;
    std::fwrite(&prefs, 1, sizeof prefs, file);
    std::fclose(file);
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
