// The lasting state's clock and the start-up load of the preferences.
#include "engine/state.h"

#include "engine/shell_services.h"
#include "engine/text.h"
#include "platform/files.h"

time_t Now(const QuendalState& state) {
    return state.clock ? state.clock() : std::time(nullptr);
}

BrokenDownTime LocalTime(time_t t) {
    std::tm local{};
#if defined(_WIN32)
    const std::tm* result = std::localtime(&t);
    if (result != nullptr) local = *result;
#else
    localtime_r(&t, &local);
#endif
    BrokenDownTime out;
    out.seconds = local.tm_sec;
    out.minutes = local.tm_min;
    out.hours = local.tm_hour;
    out.monthDay = local.tm_mday;
    out.month = local.tm_mon;
    out.year = local.tm_year;
    out.weekDay = local.tm_wday;
    out.yearDay = local.tm_yday;
    out.daylight = local.tm_isdst > 0 ? 1 : 0;
    return out;
}

void StartupLoad(QuendalState& state, const char* currentDirectory) {
    CopyText(state.startDirectory, sizeof state.startDirectory, currentDirectory);
    FormatText(state.preferencePath, sizeof state.preferencePath, "%s%cQuendal.prf",
               state.startDirectory, PATH_SEPARATOR);
    FormatText(state.lastScanPath, sizeof state.lastScanPath, "%s%cLastScan.dat",
               state.startDirectory, PATH_SEPARATOR);
    if (!ReadPreferenceFile(state.prefs, state.preferencePath)) {
        char pgnPath[PREF_TEXT_SIZE];
        FormatText(pgnPath, sizeof pgnPath, "%s%cMyGames.pgn", state.startDirectory,
                   PATH_SEPARATOR);
        CopyField(state.prefs.pgnPath, pgnPath);
    }
}

bool SavePreferenceFile(QuendalState& state, const char* path, ShellServices& shell) {
    const PrefsWrite written = WritePreferenceFile(state.prefs, path);
    if (written == PrefsWrite::WRITTEN) return true;
    if (written == PrefsWrite::NOT_OPENED) {
        FormatText(state.textBuffer, sizeof state.textBuffer, "Error: I can't write preference file \"%s\".",
                   path);
    } else {
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Error: I can't write preference file \"%s\": the disk may be full.", path);
    }
    shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
    return false;
}
