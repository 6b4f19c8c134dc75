// The menu commands that switch the current preference file: Save
// preferences writes the record to a file the user picks, Load preferences
// reads it from one and shows it in the dialog.
#include "engine/text.h"
#include "shell/preferences_dialog.h"

namespace {

const char* const PREFERENCE_TYPE = "Quendal preferences";
const char* const PREFERENCE_PATTERN = "*.PRF";
const char* const PREFERENCE_EXTENSION = ".prf";

// The chosen file, with the ".prf" extension, becomes the current preference file.
void TakeChosenPath(PreferencesHost& host) {
    FileChooser& chooser = host.chooser;
    ReplaceExtension(chooser.chosenPath, PREFERENCE_EXTENSION);
    CopyText(host.state->preferencePath, sizeof host.state->preferencePath, chooser.chosenPath);
}

}  // namespace

void SavePreferencesCommand(PreferencesHost& host) {
    QuendalState& state = *host.state;
    if (!ChooseFile(host.chooser, "Save Quendal preferences", PREFERENCE_TYPE, PREFERENCE_PATTERN,
                    CHOOSE_SAVE, state.preferencePath)) {
        return;
    }
    TakeChosenPath(host);
    SavePreferenceFile(state, state.preferencePath, *host.shell);
}

// The current preference file changes before it is read, so a file that
// cannot be read is still where the record goes at exit.
void LoadPreferencesCommand(PreferencesHost& host) {
    QuendalState& state = *host.state;
    if (!ChooseFile(host.chooser, "Load Quendal preferences", PREFERENCE_TYPE, PREFERENCE_PATTERN,
                    CHOOSE_OPEN, state.preferencePath)) {
        return;
    }
    TakeChosenPath(host);
    if (!ReadPreferenceFile(state.prefs, state.preferencePath)) return;
    OpenPreferencesDialog(host);
}
