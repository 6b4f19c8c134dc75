// The preferences dialog DLG_SET_PREF: shows every field of the preference
// record, stores them all on OK once the in-box file is found to exist, and
// offers Browse buttons for the in-box, the PGN file and the program.
#include "shell/preferences_dialog.h"

#include <cstring>

#include "engine/scan.h"
#include "engine/text.h"
#include "platform/files.h"
#include "resources/resource.h"

namespace {

const char* const NO_LAST_SCAN = "NONE DATE";
const COLORREF EDIT_COLOUR = RGB(255, 255, 255);
const COLORREF FACE_COLOUR = RGB(191, 191, 191);
const int FIELD_READ_LIMIT = 255;  // GetWindowTextA limit: at most 254 characters kept

// Lower-cases A-Z of a fixed field in place, up to its NUL or its end, so a
// field stored without a NUL is never read past.
void LowerCaseField(char* field, size_t size) {
    for (size_t i = 0; i < size && field[i] != '\0'; ++i) {
        field[i] = static_cast<char>(FoldByte(static_cast<unsigned char>(field[i])));
    }
}

// Reads a dialog field into a fixed record field: at most 254 characters,
// the bytes after the new NUL left as they were.
void ReadField(HWND dialog, int id, char (&field)[PREF_TEXT_SIZE]) {
    char text[PREF_TEXT_SIZE] = {};
    GetDlgItemTextA(dialog, id, text, FIELD_READ_LIMIT);
    CopyField(field, text);
}

void CheckIf(HWND dialog, int id, int32_t flag) {
    if (flag != 0) CheckDlgButton(dialog, id, BST_CHECKED);
}

int32_t Ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

// Field 122: when the current in-box was last scanned, or "NONE DATE".
void ShowLastScan(HWND dialog, QuendalState& state) {
    if (LoadLastScan(state) != 0) {
        SetDlgItemTextA(dialog, IDC_LAST_SCAN_TIME, FormatTimeStamp(state.lastScanTime));
    } else {
        SetDlgItemTextA(dialog, IDC_LAST_SCAN_TIME, NO_LAST_SCAN);
    }
}

PreferencesHost* HostOf(HWND dialog) {
    return reinterpret_cast<PreferencesHost*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR OnInitDialog(HWND dialog, PreferencesHost& host) {
    QuendalState& state = *host.state;
    Preferences& prefs = state.prefs;

    // The lower-casing stays in the record even when the dialog ends with Abort.
    LowerCaseField(prefs.inBoxPath, sizeof prefs.inBoxPath);
    LowerCaseField(prefs.pgnPath, sizeof prefs.pgnPath);
    LowerCaseField(state.preferencePath, sizeof state.preferencePath);

    FormatText(state.textBuffer, sizeof state.textBuffer, "Set Quendal preferences: \"%s\"",
               state.preferencePath);
    SetWindowTextA(dialog, state.textBuffer);

    const Preferences shown = TerminatedTexts(prefs);
    SetDlgItemTextA(dialog, IDC_INBOX_PATH, shown.inBoxPath);
    SetDlgItemTextA(dialog, IDC_SUBJECT_TEXT, shown.subjectText);
    SetDlgItemTextA(dialog, IDC_NICKNAME, shown.nickname);
    SetDlgItemTextA(dialog, IDC_PGN_PATH, shown.pgnPath);
    SetDlgItemTextA(dialog, IDC_COMMAND_LINE, shown.commandLine);
    SetDlgItemTextA(dialog, IDC_PROGRAM_PATH, shown.programPath);

    if (prefs.minOpponentRate != 0) {
        char rate[16];
        FormatText(rate, sizeof rate, "%d", static_cast<int>(prefs.minOpponentRate));
        SetDlgItemTextA(dialog, IDC_MIN_OPPONENT_RATE, rate);
    }

    ShowLastScan(dialog, state);

    // A value outside a group's range selects no button of that group.
    CheckRadioButton(dialog, IDC_DATE_TODAY, IDC_DATE_SINCE_LAST_SCAN, IDC_DATE_TODAY + prefs.dateMode);
    switch (prefs.mailKind) {
        case MAIL_EUDORA: CheckRadioButton(dialog, IDC_MAIL_MICROSOFT, IDC_MAIL_EUDORA, IDC_MAIL_EUDORA); break;
        case MAIL_MICROSOFT: CheckRadioButton(dialog, IDC_MAIL_MICROSOFT, IDC_MAIL_EUDORA, IDC_MAIL_MICROSOFT); break;
        case MAIL_NETSCAPE: CheckRadioButton(dialog, IDC_MAIL_MICROSOFT, IDC_MAIL_EUDORA, IDC_MAIL_NETSCAPE); break;
        default: break;
    }
    switch (prefs.openMode) {
        case OPEN_CREATE: CheckRadioButton(dialog, IDC_OPEN_CREATE, IDC_OPEN_APPEND, IDC_OPEN_CREATE); break;
        case OPEN_APPEND: CheckRadioButton(dialog, IDC_OPEN_CREATE, IDC_OPEN_APPEND, IDC_OPEN_APPEND); break;
        default: break;
    }

    CheckIf(dialog, IDC_PGN_ONLY, prefs.pgnOnly);
    CheckIf(dialog, IDC_STRIP_RECENT_TAGS, prefs.stripRecentTags);
    CheckIf(dialog, IDC_RUN_PROGRAM, prefs.runProgram);
    CheckIf(dialog, IDC_EXIT_AFTER_RUN, prefs.exitAfterRun);
    CheckIf(dialog, IDC_DATE_FILTER, prefs.dateFilter);
    CheckIf(dialog, IDC_SKIP_ABORTED, prefs.skipAborted);

    return FALSE;  // the dialog manager leaves the keyboard focus alone
}

// OK: nothing is stored unless the in-box file exists; then every field is.
INT_PTR OnOk(HWND dialog, PreferencesHost& host) {
    QuendalState& state = *host.state;
    Preferences& prefs = state.prefs;

    GetDlgItemTextA(dialog, IDC_INBOX_PATH, state.textBuffer, FIELD_READ_LIMIT);
    if (!FileExists(state.textBuffer)) {
        FormatText(state.shortTextBuffer, sizeof state.shortTextBuffer,
                   "Error: in_box file \"%s\" don't exist.", state.textBuffer);
        host.shell->ShowMessage(state.shortTextBuffer, MSG_INFORMATION);
        return TRUE;
    }
    CopyField(prefs.inBoxPath, state.textBuffer);
    ReadField(dialog, IDC_PGN_PATH, prefs.pgnPath);
    ReadField(dialog, IDC_NICKNAME, prefs.nickname);
    ReadField(dialog, IDC_SUBJECT_TEXT, prefs.subjectText);
    ReadField(dialog, IDC_COMMAND_LINE, prefs.commandLine);
    ReadField(dialog, IDC_PROGRAM_PATH, prefs.programPath);

    GetDlgItemTextA(dialog, IDC_MIN_OPPONENT_RATE, state.textBuffer, FIELD_READ_LIMIT);
    prefs.minOpponentRate = LeadingNumber(state.textBuffer);

    if (Ticked(dialog, IDC_MAIL_NETSCAPE)) {
        prefs.mailKind = MAIL_NETSCAPE;
    } else if (Ticked(dialog, IDC_MAIL_MICROSOFT)) {
        prefs.mailKind = MAIL_MICROSOFT;
    } else if (Ticked(dialog, IDC_MAIL_EUDORA)) {
        prefs.mailKind = MAIL_EUDORA;
    }
    if (Ticked(dialog, IDC_OPEN_CREATE)) {
        prefs.openMode = OPEN_CREATE;
    } else if (Ticked(dialog, IDC_OPEN_APPEND)) {
        prefs.openMode = OPEN_APPEND;
    }

    prefs.pgnOnly = Ticked(dialog, IDC_PGN_ONLY);
    prefs.stripRecentTags = Ticked(dialog, IDC_STRIP_RECENT_TAGS);
    prefs.runProgram = Ticked(dialog, IDC_RUN_PROGRAM);
    prefs.exitAfterRun = Ticked(dialog, IDC_EXIT_AFTER_RUN);
    prefs.dateFilter = static_cast<uint8_t>(Ticked(dialog, IDC_DATE_FILTER));
    prefs.skipAborted = Ticked(dialog, IDC_SKIP_ABORTED);
    prefs.dateMode = Ticked(dialog, IDC_DATE_TODAY) ? DATE_TODAY : DATE_SINCE_LAST_SCAN;

    EndDialog(dialog, 1);
    return TRUE;
}

// The in-box path changes in the record at once, so that the last-scan field
// can show the new in-box's time; Abort does not undo it.
INT_PTR OnBrowseInBox(HWND dialog, PreferencesHost& host) {
    QuendalState& state = *host.state;
    const char* pattern = Ticked(dialog, IDC_MAIL_NETSCAPE) ? "*.*" : "*.MBX";
    const Preferences current = TerminatedTexts(state.prefs);
    FileChooser& chooser = host.chooser;
    if (!ChooseFile(chooser, "Locate in-box file", "In-Box File", pattern, CHOOSE_OPEN, current.inBoxPath)) {
        return TRUE;
    }
    LowerCaseText(chooser.chosenPath);
    SetDlgItemTextA(dialog, IDC_INBOX_PATH, chooser.chosenPath);
    CopyField(state.prefs.inBoxPath, chooser.chosenPath);
    ShowLastScan(dialog, state);
    return TRUE;
}

// The PGN path in the record changes only on OK.
INT_PTR OnBrowsePgn(HWND dialog, PreferencesHost& host) {
    const Preferences current = TerminatedTexts(host.state->prefs);
    FileChooser& chooser = host.chooser;
    if (!ChooseFile(chooser, "Select an output PGN file", "ASCII PGN File", "*.PGN", CHOOSE_SAVE,
                    current.pgnPath)) {
        return TRUE;
    }
    LowerCaseText(chooser.chosenPath);
    SetDlgItemTextA(dialog, IDC_PGN_PATH, chooser.chosenPath);
    return TRUE;
}

// With no program set yet, the chooser starts from the start directory's
// path, and so opens in the directory that holds it.
INT_PTR OnBrowseProgram(HWND dialog, PreferencesHost& host) {
    const Preferences current = TerminatedTexts(host.state->prefs);
    const char* path = current.programPath[0] != '\0' ? current.programPath : host.state->startDirectory;
    FileChooser& chooser = host.chooser;
    if (!ChooseFile(chooser, "Select an application program", "Executable files", "*.EXE;*.COM;*.BAT",
                    CHOOSE_OPEN, path)) {
        return TRUE;
    }
    LowerCaseText(chooser.chosenPath);
    SetDlgItemTextA(dialog, IDC_PROGRAM_PATH, chooser.chosenPath);
    return TRUE;
}

// The whole wParam is compared: notices of the edit fields (non-zero high
// half) match no case.
INT_PTR OnCommand(HWND dialog, PreferencesHost& host, WPARAM wParam) {
    switch (wParam) {
        case IDC_PREF_OK: return OnOk(dialog, host);
        case IDC_PREF_ABORT: EndDialog(dialog, 0); return TRUE;
        case IDC_INBOX_BROWSE: return OnBrowseInBox(dialog, host);
        case IDC_PGN_BROWSE: return OnBrowsePgn(dialog, host);
        case IDC_PROGRAM_BROWSE: return OnBrowseProgram(dialog, host);
        default: return FALSE;
    }
}

// Black text on white for the edit fields, on light grey for everything else.
INT_PTR OnControlColour(PreferencesHost& host, HDC dc, bool editable) {
    if (host.editBrush == nullptr) host.editBrush = CreateSolidBrush(EDIT_COLOUR);
    if (host.faceBrush == nullptr) host.faceBrush = CreateSolidBrush(FACE_COLOUR);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, editable ? EDIT_COLOUR : FACE_COLOUR);
    return reinterpret_cast<INT_PTR>(editable ? host.editBrush : host.faceBrush);
}

}  // namespace

extern "C" INT_PTR CALLBACK DialogoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        PreferencesHost* host = reinterpret_cast<PreferencesHost*>(lParam);
        return host != nullptr ? OnInitDialog(dialog, *host) : FALSE;
    }
    PreferencesHost* host = HostOf(dialog);
    if (host == nullptr) return FALSE;  // messages before WM_INITDIALOG
    switch (message) {
        case WM_COMMAND: return OnCommand(dialog, *host, wParam);
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: return OnControlColour(*host, reinterpret_cast<HDC>(wParam), true);
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC: return OnControlColour(*host, reinterpret_cast<HDC>(wParam), false);
        default: return FALSE;
    }
}

INT_PTR OpenPreferencesDialog(PreferencesHost& host) {
    INT_PTR result = DialogBoxParamA(host.appInstance, "DLG_SET_PREF", nullptr, DialogoProc,
                                     reinterpret_cast<LPARAM>(&host));
    if (host.repaintPanel) host.repaintPanel();
    return result;
}

void ReleasePreferencesHost(PreferencesHost& host) {
    if (host.editBrush != nullptr) DeleteObject(host.editBrush);
    if (host.faceBrush != nullptr) DeleteObject(host.faceBrush);
    host.editBrush = nullptr;
    host.faceBrush = nullptr;
}
