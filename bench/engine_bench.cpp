// quendal-engine-bench: the scan engine alone, with nothing shown.
//
//   quendal-engine-bench INBOX PGN
//
// One ScanMailbox with the built-in preferences except the in-box, the PGN
// file, the nickname "anna" and plain-text games taken too (pgnOnly off),
// started in the current directory (its LastScan.dat is written there; a
// Quendal.prf there is not used). The report list is only counted and no message or
// counter is shown, so the time is the engine's own. Prints one line,
// "engine: SECONDS s", the wall time of ScanMailbox. Built natively and in
// the 32-bit Windows build, so that the two engines can be set side by side.
#include <chrono>
#include <cstdio>

#include "engine/scan.h"
#include "engine/state.h"
#include "platform/files.h"

namespace {

// Counts the report lines; shows, keeps and starts nothing.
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
    bool TakesCallsFromAnyThread() const override { return true; }
    void ShowMessage(const char*, int) override {}
    void DrawCounters(const ScanCounters&) override {}
    void ExitCommand() override {}
    int StartProgram(const char*) override { return 0; }

private:
    int lines_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quendal-engine-bench INBOX PGN\n");
        return 64;
    }
    QuendalState state;
    char cwd[256];
    CurrentDirectory(cwd, 254);
    StartupLoad(state, cwd);
    state.prefs = DefaultPreferences();
    CopyField(state.prefs.inBoxPath, argv[1]);
    CopyField(state.prefs.pgnPath, argv[2]);
    CopyField(state.prefs.nickname, "anna");
    state.prefs.pgnOnly = 0;

    SilentShell shell;
    const auto begun = std::chrono::steady_clock::now();
    const bool ran = ScanMailbox(state, shell);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;
    std::printf("engine: %.3f s\n", took.count());
    return ran ? 0 : 2;
}
