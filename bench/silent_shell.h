// The shell of the engine program (quendal-engine-bench): it counts the
// report lines and shows, keeps and starts nothing, so that a scan's time is
// the engine's own. The 32-bit whole-scan test scans with it too, so that
// both write their report list files alike.
#pragma once

#include <cstddef>

#include "engine/shell_services.h"

class SilentShell : public ShellServices {
public:
    void ReportListEmpty() override { lines_ = 0; }
    void ReportListAppend(const char*) override { ++lines_; }
    void ReportListInsert(int, const char*) override { ++lines_; }
    int ReportListCount() override { return lines_; }
    void ReportListLine(int, char* buffer, size_t size) override {
        if (size > 0) buffer[0] = '\0';
    }
    void ReportListRedraw() override {}
    void ShowMessage(const char*, int) override {}
    void DrawCounters(const ScanCounters&) override {}
    void ExitCommand() override {}
    int StartProgram(const char*) override { return 0; }

private:
    int lines_ = 0;
};
