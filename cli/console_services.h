// The companion's ShellServices: the report list is kept in memory and
// printed after the scan, messages and counters go to standard error.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/shell_services.h"
#include "engine/state.h"

class ConsoleServices : public ShellServices {
public:
    explicit ConsoleServices(bool liveCounters);

    void ReportListEmpty() override;
    void ReportListAppend(const char* line) override;
    void ReportListInsert(int index, const char* line) override;
    int ReportListCount() override;
    void ReportListLine(int index, char* buffer, size_t size) override;
    void ReportListRedraw() override {}
    void ShowMessage(const char* text, int style) override;
    void DrawCounters(const ScanCounters& counters) override;
    void ExitCommand() override {}
    int StartProgram(const char* commandText) override;

    // After the scan: the report list to standard output, one line each, and
    // the four counter lines to standard error.
    void PrintReport() const;
    void PrintCounters(const ScanCounters& counters);

private:
    void ClearLiveLine();

    std::vector<std::string> lines_;
    bool live_;
    bool liveShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// The four counter lines exactly as the report panel paints them.
std::string CounterLine(int k, const ScanCounters& counters);
