// The shell services of the Windows program: the report list is the main
// window's list box, messages are message boxes, the counters are painted
// into the panel, the Exit command is the menu command 1 and programs start
// with WinExec.
//
// While a scan runs (between BeginScan and EndScan) the window is kept at a
// human rate instead of at the scan's: the list box does not paint while
// lines are added, and the list and the counters are shown at most every
// PAINT_INTERVAL, and always as they stand before a message box and at the
// scan's end. Between two of the scan's messages the thread's message queue
// is looked at every LOOK_INTERVAL, so the window answers the system (paints,
// a close, the menu) all through a long scan.
#pragma once

#include <windows.h>

#include "engine/shell_services.h"
#include "engine/state.h"
#include "shell/shell_window.h"

class Win32Services final : public ShellServices {
public:
    static constexpr DWORD PAINT_INTERVAL = 100;  // ms between two showings during a scan
    static constexpr DWORD LOOK_INTERVAL = 40;    // ms between two looks at the message queue

    explicit Win32Services(ShellWindow& window) : window_(window) {}

    void ReportListEmpty() override;
    void ReportListAppend(const char* line) override;
    void ReportListInsert(int index, const char* line) override;
    int ReportListCount() override;
    void ReportListLine(int index, char* buffer, size_t size) override;
    void ReportListRedraw() override;
    void ShowMessage(const char* text, int style) override;
    void DrawCounters(const ScanCounters& counters) override;
    void ExitCommand() override;
    int StartProgram(const char* commandText) override;

    // Called by the shell around ScanMailbox. EndScan shows the list and the
    // counters as the scan left them, gives the list box its own painting
    // back, and posts again a quit request that the scan's looks at the
    // queue took out of it.
    void BeginScan();
    void EndScan();

    // The panel has been painted over the list box's place (WM_PAINT):
    // during a scan the list box, which may be held, is shown whole at once.
    void PanelRepainted();

private:
    void HoldListPainting(int changed);
    bool PageChanged();
    void Grow(int count);       // list box room for the lines still to come
    void Heartbeat();           // by the clock: show what waits, look at the queue
    void ShowNow(bool whole);   // the list and the counters as they stand, at once
    void AnswerQueue();

    ShellWindow& window_;
    bool scanning_ = false;         // between BeginScan and EndScan
    bool listHeld_ = false;         // WM_SETREDRAW FALSE sent to the list box, not yet undone
    bool countersWaiting_ = false;  // counters_ is newer than what the panel shows
    bool quitSeen_ = false;         // AnswerQueue took a WM_QUIT out of the queue
    WPARAM quitCode_ = 0;           // its exit code
    ScanCounters counters_{};       // the last counters the scan gave
    DWORD shownAt_ = 0;             // GetTickCount of the last showing
    DWORD lookedAt_ = 0;            // GetTickCount of the last look at the queue
    int firstChanged_ = 0;          // the first line added since the list box was held
    LRESULT topWhenHeld_ = 0;       // its top line then
    int lines_ = 0;                 // lines in the list box, as the additions answered
    int room_ = 0;                  // lines the list box has room for (LB_INITSTORAGE)
};
