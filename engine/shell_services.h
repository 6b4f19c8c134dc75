// ShellServices: the one seam between the scanning engine and the user
// interface. The engine reaches the report list, the message box, the counter
// display, the Exit command and the program start only through it.
//
// Three front ends implement it: the Win32 shell (list box, message box,
// panel painting, WinExec), the console of quendal-scan, and the recorder
// that tests use to keep every operation for their assertions.
#pragma once

#include <cstddef>

struct ScanCounters;

// Message styles: the beep and the icon of a message box.
constexpr int MSG_WARNING = 0x30;      // exclamation sound and icon
constexpr int MSG_INFORMATION = 0x40;  // asterisk sound and the stop icon

constexpr size_t REPORT_LINE_BUFFER = 100;  // a fetched report line: 99 characters and the NUL

constexpr int COUNTER_LINE_COUNT = 4;        // the counter lines under the report list
constexpr size_t COUNTER_LINE_BUFFER = 64;   // one of them: a label and a value of 4 to 11 characters

// Counter line k (0 to 3: messages scanned, games found, Subject only,
// unrecognized headers) as every front end shows it, e.g.
// "Chess Game founded ................. =   2", cut to size - 1 characters.
void FormatCounterLine(int k, const ScanCounters& counters, char* line, size_t size);

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Empties the report list. The scan calls it once at its start, before
    // ReportListRedraw.
    virtual void ReportListEmpty() = 0;

    // Adds a line as the list's new last entry. The list never sorts.
    virtual void ReportListAppend(const char* line) = 0;

    // Inserts a line so that it becomes entry index (0 is the top).
    virtual void ReportListInsert(int index, const char* line) = 0;

    // The number of lines in the report list.
    virtual int ReportListCount() = 0;

    // Copies line index into buffer, cut to size - 1 characters and always
    // NUL-terminated; an index out of range gives the empty text.
    virtual void ReportListLine(int index, char* buffer, size_t size) = 0;

    // Shows the report list as it now stands. The scan calls it after every
    // line it adds, so a front end may show the list at a human rate instead
    // (the Win32 shell: at most about ten times a second), as long as the
    // list as it stands is on screen before the next ShowMessage and when
    // the scan has returned.
    virtual void ReportListRedraw() = 0;

    // The report list is whole: the scan neither adds nor inserts a line
    // until the next scan empties it, though it still fetches lines (for
    // the report list file). The scan calls it once the head is in, before
    // it writes its last files, so that a front end that prints the list
    // (the companion) can do so meanwhile. Front ends that show the list
    // as it grows need do nothing.
    virtual void ReportListComplete() {}

    // True when the scan may make its calls from more than one thread, one
    // call at a time and each after the one before, so that the message loop
    // on two processors can take each stretch of the in-box over on the
    // thread that read it. False by default: a front end whose calls must
    // come from the thread that started the scan (the window's list and
    // panel, which that thread paints) keeps them all there.
    virtual bool TakesCallsFromAnyThread() const { return false; }

    // Shows text in a modal message box in the given style (MSG_WARNING or
    // MSG_INFORMATION) and returns when the user has closed it. What the scan
    // has put in the report list and the counters is on screen before the
    // box appears.
    virtual void ShowMessage(const char* text, int style) = 0;

    // Shows the four counters. The scan calls it after clearing them and
    // after every message it has dealt with, so it must be cheap; like
    // ReportListRedraw it may be shown at a human rate, and the last counters
    // given are on screen before the next ShowMessage and when the scan has
    // returned. It is also the scan's beat between two messages: the Win32
    // shell answers its message queue from here, by the clock.
    virtual void DrawCounters(const ScanCounters& counters) = 0;

    // The Exit command of the main window: ends the tool once the scan that
    // sent it has returned. A front end without a main window ignores it.
    virtual void ExitCommand() = 0;

    // Starts commandText without waiting for it and returns a WinExec-style
    // result: 0 out of memory, 2 or 3 not found, 11 not executable, a value
    // above 31 for a start that was made.
    virtual int StartProgram(const char* commandText) = 0;
};
