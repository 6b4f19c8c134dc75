// The lasting state's clock, and its stored records with the messages that
// their statuses call for.
#include "engine/state.h"

#include "engine/shell_services.h"
#include "engine/text.h"

time_t Now(const QuendalState& state) { return state.clock ? state.clock() : SystemTime(); }

void StartupLoad(QuendalState& state, const char* currentDirectory) {
    StartupPaths paths;
    // This overload does the loading: the preferences go straight into state.prefs, the paths into
    // a local record that is then copied to the state's own fields.
    StartupLoad(currentDirectory, paths, state.prefs);
    CopyText(state.startDirectory, sizeof state.startDirectory, paths.startDirectory);
    CopyText(state.preferencePath, sizeof state.preferencePath, paths.preferencePath);
    CopyText(state.lastScanPath, sizeof state.lastScanPath, paths.lastScanPath);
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

int LoadLastScan(QuendalState& state) {
    // Cleared before the lookup, so that the year of an earlier lookup can't pass for the result
    // of this one.
    state.lastScanTime.year = 0;
    const Preferences prefs = TerminatedTexts(state.prefs);
    return FindLastScan(state.lastScanPath, prefs.inBoxPath, state.lastScanTime) ? 1 : 0;
}

void SaveLastScan(QuendalState& state, ShellServices& shell) {
    const BrokenDownTime now = LocalTime(Now(state));
    const Preferences prefs = TerminatedTexts(state.prefs);
    const LastScanWrite written = StoreLastScan(state.lastScanPath, prefs.inBoxPath, prefs.pgnPath, now);
    if (written == LastScanWrite::WRITTEN) return;
    if (written == LastScanWrite::NOT_OPENED) {
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Error: I can't save last scanning date in \"%s\" file.", state.lastScanPath);
    } else {
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Error: I can't save last scanning date in \"%s\" file: the disk may be full.",
                   state.lastScanPath);
    }
    shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
    // Set only after a failed save and not cleared on the early return above, so a later success
    // leaves an earlier failure standing.
    state.fileNotSaved = true;
}
