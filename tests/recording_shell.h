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
    int completions = 0;                       // ReportListComplete calls
    bool callsFromAnyThread = true;            // what TakesCallsFromAnyThread answers
    std::vector<std::string> linesAtComplete;  // the list as the last of them found it
    size_t messagesAtComplete = 0;             // messages shown before it
    int changesAfterComplete = 0;              // lines added or inserted after it, before an empty

    void ReportListEmpty() override {
        lines.clear();
        ++empties;
        complete_ = false;
    }
    void ReportListAppend(const char* line) override {
        if (complete_) ++changesAfterComplete;
        lines.emplace_back(line);
    }
    void ReportListInsert(int index, const char* line) override {
        if (complete_) ++changesAfterComplete;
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
    bool TakesCallsFromAnyThread() const override { return callsFromAnyThread; }
    void ReportListComplete() override {
        ++completions;
        linesAtComplete = lines;
        messagesAtComplete = messages.size();
        complete_ = true;
    }
    void ShowMessage(const char* text, int style) override { messages.push_back({text, style}); }
    void DrawCounters(const ScanCounters& counters) override { counterDraws.push_back(counters); }
    void ExitCommand() override { ++exitCommands; }
    int StartProgram(const char* commandText) override {
        programs.emplace_back(commandText);
        return programResult;
    }

private:
    bool complete_ = false;  // ReportListComplete was called since the last empty
};
