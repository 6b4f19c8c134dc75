// The preferences dialog DLG_SET_PREF and the two preference file commands of
// the main menu (Load preferences, Save preferences).
#pragma once

#include <windows.h>

#include <functional>

#include "engine/shell_services.h"
#include "engine/state.h"
#include "shell/file_chooser.h"

// What the dialog and the commands work with. The shell owns one and fills it
// once the main window exists; the dialog reaches it through its init
// parameter, since DialogoProc is a plain callback.
struct PreferencesHost {
    HINSTANCE appInstance = nullptr;     // module holding the DLG_SET_PREF template
    QuendalState* state = nullptr;       // the record edited, and the paths and buffers
    ShellServices* shell = nullptr;      // ShowMessage for the dialog's error
    std::function<void()> repaintPanel;  // PaintReportPanel, after the dialog has gone
    FileChooser chooser = {};            // the one file chooser record
    HBRUSH editBrush = nullptr;          // white, for the edit fields (made once)
    HBRUSH faceBrush = nullptr;          // light grey, for the face, texts and buttons (made once)
};

// Opens the modal preferences dialog (no owner window), then repaints the
// main window's panel. Returns 1 after OK, 0 after Abort or Escape, -1 when
// the platform cannot make the dialog.
INT_PTR OpenPreferencesDialog(PreferencesHost& host);

// "Save preferences ...": the user picks a file; it becomes the current
// preference file (extension ".prf") and the record is written there.
void SavePreferencesCommand(PreferencesHost& host);

// "Load preferences ...": the user picks a file; it becomes the current
// preference file (extension ".prf"), the record is read from it and, when it
// could be read, the dialog opens on the loaded values.
void LoadPreferencesCommand(PreferencesHost& host);

// Deletes the dialog's two brushes; called once when the tool ends.
void ReleasePreferencesHost(PreferencesHost& host);

extern "C" INT_PTR CALLBACK DialogoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
