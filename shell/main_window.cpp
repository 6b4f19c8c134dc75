// The tool's entry point and its main window: WinMain makes the window, the
// drawing objects and the font, loads the preferences, runs the message loop
// until the Exit command and saves the preferences; WndProc creates the
// report list, paints the panel and carries out the menu commands.
#include <windows.h>

#include "engine/scan.h"
#include "engine/state.h"
#include "platform/files.h"
#include "resources/resource.h"
#include "shell/preferences_dialog.h"
#include "shell/shell_window.h"
#include "shell/win32_services.h"

namespace {

const char* const WINDOW_CLASS = "Quendal";
const char* const WINDOW_TITLE = "Quendal: PGN games extractor";
const int WINDOW_X = 30;
const int WINDOW_Y = 50;
const int WINDOW_WIDTH = 590;
const int WINDOW_HEIGHT = 380;

const DWORD REPORT_LIST_STYLE = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER |
                                WS_VSCROLL | LBS_USETABSTOPS;
const int REPORT_LIST_X = 15;
const int REPORT_LIST_Y = 30;
const int REPORT_LIST_WIDTH = 556;
const int REPORT_LIST_HEIGHT = 230;

const DWORD START_DIRECTORY_LENGTH = 254;

const char* const AUTHORSHIP_NOTE =
    "Quendal was written by the Quendal team, in the Quendal project's workshop.\n"
    "On the chess servers its author plays under the nickname \"Quendalier\".\n"
    "Thanks for using it, good games and goodbye!";

// Everything the window procedure works with, owned by WinMain.
struct Shell {
    QuendalState& state;
    ShellWindow window;
    Win32Services services{window};
    PreferencesHost preferences;
    bool scanRunning = false;  // a scan is in progress (it answers the queue between messages)
    bool exitAfterScan = false;  // Exit or a close came during the scan: end once it is over
    bool exitSaved = false;    // the exit save has been made

    explicit Shell(QuendalState& s) : state(s) {}
};

// WndProc is a plain callback with no creation parameter, so it finds the
// shell here. Set by WinMain before the window exists, cleared before it returns.
Shell* activeShell = nullptr;

// The preference record goes to the current preference file, once; a
// failed write has its message.
void ExitSave(Shell& shell) {
    if (shell.exitSaved) return;
    shell.exitSaved = true;
    SavePreferenceFile(shell.state, shell.state.preferencePath, shell.services);
}

LRESULT OnCreate(Shell& shell, HWND window, LPARAM lParam) {
    const CREATESTRUCTA* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    shell.window.appInstance = creation->hInstance;
    shell.preferences.appInstance = creation->hInstance;
    shell.window.ReportList =
        CreateWindowExA(0, "LISTBOX", nullptr, REPORT_LIST_STYLE, REPORT_LIST_X, REPORT_LIST_Y,
                        REPORT_LIST_WIDTH, REPORT_LIST_HEIGHT, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_REPORT_LIST)),
                        shell.window.appInstance, nullptr);
    return 0;
}

// The whole panel is painted through panelDC whatever the update region;
// BeginPaint and EndPaint only validate it.
LRESULT OnPaint(Shell& shell, HWND window) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    PaintReportPanel(shell.window, shell.state.counters);
    EndPaint(window, &paint);
    shell.services.PanelRepainted();
    return 0;
}

// Exit, a close from outside and the window's end all end the tool: the
// message loop stops and WinMain saves the preferences. During a scan the
// request waits until the scan is over, so that its files are written whole
// and its messages are seen.
void RequestExit(Shell& shell) {
    if (shell.scanRunning) shell.exitAfterScan = true;
    else PostQuitMessage(0);
}

// The dialog first; on OK the scan runs to its end inside this command.
void StartExtraction(Shell& shell) {
    if (OpenPreferencesDialog(shell.preferences) == 0) {
        ShowMessage("Scanning games: aborted", MSG_INFORMATION);
        return;
    }
    shell.scanRunning = true;
    shell.services.BeginScan();
    ScanMailbox(shell.state, shell.services);
    shell.services.EndScan();
    shell.scanRunning = false;
    if (shell.exitAfterScan) {
        shell.exitAfterScan = false;
        PostQuitMessage(0);
    }
}

// The whole wParam is compared; every command answers 0. During a scan the
// menu is live (the scan answers the queue between messages, and its message
// boxes run their own loop), so the commands that would start a second scan
// or change the record under the running one are ignored then.
LRESULT OnCommand(Shell& shell, WPARAM wParam) {
    const bool changesRecord = wParam == CMD_SET_PREFERENCES || wParam == CMD_LOAD_PREFERENCES ||
                               wParam == CMD_START_EXTRACTION || wParam == CMD_SAVE_PREFERENCES;
    if (changesRecord && shell.scanRunning) return 0;
    switch (wParam) {
        case CMD_EXIT: RequestExit(shell); break;
        case CMD_SET_PREFERENCES: OpenPreferencesDialog(shell.preferences); break;
        case CMD_LOAD_PREFERENCES: LoadPreferencesCommand(shell.preferences); break;
        case CMD_START_EXTRACTION: StartExtraction(shell); break;
        case CMD_SAVE_PREFERENCES: SavePreferencesCommand(shell.preferences); break;
        case CMD_ABOUT: ShowMessage(AUTHORSHIP_NOTE, MSG_WARNING); break;
        default: break;
    }
    return 0;
}

// A close from outside (Alt+F4, a task manager, the window being destroyed)
// ends the tool as Exit does. The window itself is left standing, as after
// Exit.
LRESULT OnClose(Shell& shell) {
    RequestExit(shell);
    return 0;
}

// The session may end, but not under a running scan: its PGN file, report
// list and LastScan.dat would be left half written.
LRESULT OnQueryEndSession(const Shell& shell) { return shell.scanRunning ? FALSE : TRUE; }

// The session ends without the loop running again: save now. (A session
// ended against the refusal above cuts a running scan short; the
// preferences are saved all the same.)
LRESULT OnEndSession(Shell& shell, WPARAM ending) {
    if (ending) ExitSave(shell);
    return 0;
}

}  // namespace

extern "C" LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Shell* shell = activeShell;
    if (shell == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    if (shell->window.mainWindow == nullptr) shell->window.mainWindow = window;
    switch (message) {
        case WM_CREATE: return OnCreate(*shell, window, lParam);
        case WM_PAINT: return OnPaint(*shell, window);
        case WM_COMMAND: return OnCommand(*shell, wParam);
        case WM_CLOSE:
        case WM_DESTROY: return OnClose(*shell);
        case WM_QUERYENDSESSION: return OnQueryEndSession(*shell);
        case WM_ENDSESSION: return OnEndSession(*shell, wParam);
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

namespace {

// ---- the steps of WinMain ----

void ConnectPreferences(Shell& shell) {
    shell.preferences.state = &shell.state;
    shell.preferences.shell = &shell.services;
    shell.preferences.repaintPanel = [&shell] { PaintReportPanel(shell.window, shell.state.counters); };
}

void RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = WndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "MiaIcona");
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hbrBackground = CreateSolidBrush(FACE_COLOUR);
    windowClass.lpszMenuName = "MioMenu";
    windowClass.lpszClassName = WINDOW_CLASS;
    RegisterClassA(&windowClass);
}

// The main window, not yet shown, with its own device context and the
// panel's colours. WndProc captures mainWindow and makes the ReportList
// during the creation.
void CreateMainWindow(ShellWindow& window, HINSTANCE instance) {
    CreateWindowExA(0, WINDOW_CLASS, WINDOW_TITLE, WS_OVERLAPPED, WINDOW_X, WINDOW_Y, WINDOW_WIDTH,
                    WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
    window.panelDC = GetDC(window.mainWindow);
    window.palette = MakePalette();
}

// The start-up load in the folder Quendal starts in (its path cut to 253
// characters).
void LoadStartFolder(QuendalState& state) {
    char currentDirectory[PREF_TEXT_SIZE] = {};
    CurrentDirectory(currentDirectory, START_DIRECTORY_LENGTH);
    StartupLoad(state, currentDirectory);
}

// The fixed-pitch font of the panel and the list, selected into panelDC; its
// height spaces the counter lines.
void SelectReportFont(ShellWindow& window) {
    window.reportFont = CreateFontA(-10, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                    OUT_CHARACTER_PRECIS, CLIP_STROKE_PRECIS, DEFAULT_QUALITY,
                                    FF_MODERN | DEFAULT_PITCH, "Courier");
    window.previousFont = SelectObject(window.panelDC, window.reportFont);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(window.panelDC, &metrics);
    window.lineHeight = metrics.tmHeight;
}

void ShowMainWindow(const ShellWindow& window, const ScanCounters& counters) {
    PaintReportPanel(window, counters);
    ShowWindow(window.mainWindow, SW_SHOW);  // the show command given to WinMain is not used
    SendMessageA(window.ReportList, WM_SETFONT, reinterpret_cast<WPARAM>(window.reportFont), 1);
}

// Until the Exit command (or a failure of GetMessageA, which answers -1);
// gives the exit code.
int RunMessageLoop() {
    MSG message = {};
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return got == 0 ? static_cast<int>(message.wParam) : 0;
}

// The font given back, the exit save, the dialog's brushes released.
void EndShell(Shell& shell) {
    SelectObject(shell.window.panelDC, shell.window.previousFont);
    DeleteObject(shell.window.reportFont);
    ExitSave(shell);
    ReleasePreferencesHost(shell.preferences);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int) {
    QuendalState state;
    Shell shell(state);
    ConnectPreferences(shell);
    activeShell = &shell;

    if (previousInstance == nullptr) RegisterWindowClass(instance);
    CreateMainWindow(shell.window, instance);
    LoadStartFolder(state);
    SelectReportFont(shell.window);
    ShowMainWindow(shell.window, state.counters);

    const int exitCode = RunMessageLoop();
    EndShell(shell);
    activeShell = nullptr;
    return exitCode;
}
