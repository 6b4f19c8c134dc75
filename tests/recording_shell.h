// A ShellServices that records every report-list operation, message, counter
// display, Exit command and program start, for tests to assert on.
#pragma once

#include <string>
#include <vector>

#include "engine/shell_services.h"
#include "engine/state.h"

struct RecordedMessage {
    std::string text;
    int style;
};

class RecordingShell : public ShellServices {
public:
    std::vector<std::string> lines;          // the report list as it stands
    std::vector<RecordedMessage> messages;   // every message shown, in order
    std::vector<ScanCounters> counterDraws;  // every DrawCounters call
    std::vector<std::string> programs;       // every StartProgram command text
    int programResult = 33;                  // what StartProgram answers
    int exitCommands = 0;
    int redraws = 0;
    int empties = 0;

    void ReportListEmpty() override {
        lines.clear();
        ++empties;
    }
    void ReportListAppend(const char* line) override { lines.emplace_back(line); }
    void ReportListInsert(int index, const char* line) override {
        if (index < 0 || index > static_cast<int>(lines.size())) index = static_cast<int>(lines.size());
        lines.insert(lines.begin() + index, line);
    }
    int ReportListCount() override { return static_cast<int>(lines.size()); }
    void ReportListLine(int index, char* buffer, size_t size) override {
        if (size == 0) return;
        buffer[0] = '\0';
        if (index < 0 || index >= static_cast<int>(lines.size())) return;
        const std::string& line = lines[static_cast<size_t>(index)];
        size_t n = line.size() < size - 1 ? line.size() : size - 1;
        line.copy(buffer, n);
        buffer[n] = '\0';
    }
    void ReportListRedraw() override { ++redraws; }
    void ShowMessage(const char* text, int style) override { messages.push_back({text, style}); }
    void DrawCounters(const ScanCounters& counters) override { counterDraws.push_back(counters); }
    void ExitCommand() override { ++exitCommands; }
    int StartProgram(const char* commandText) override {
        programs.emplace_back(commandText);
        return programResult;
    }
};
