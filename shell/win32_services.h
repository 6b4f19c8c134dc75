// The shell services of the Windows program: the report list is the main
// window's list box, messages are message boxes, the counters are painted
// into the panel, the Exit command is the menu command 1 and programs start
// with WinExec.
#pragma once

#include "engine/shell_services.h"
#include "shell/shell_window.h"

class Win32Services final : public ShellServices {
public:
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

private:
    ShellWindow& window_;
};
