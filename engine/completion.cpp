// The end of a scan: the last-scan time, the report list file, and the final
// message or the start of the configured program.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "engine/scan.h"
#include "engine/text.h"

namespace {

constexpr size_t REPORT_FILE_BUFFER = 256 * 1024;  // report list bytes gathered per write

// fopen with a stream buffer of REPORT_FILE_BUFFER bytes, so the report
// lines are not written one at a time. The buffer is set before anything
// else is done with the stream; the stream keeps its own when that fails.
std::FILE* OpenBuffered(const char* path, const char* mode) {
    std::FILE* file = std::fopen(path, mode);
    if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, REPORT_FILE_BUFFER);
    return file;
}

bool IsDirectory(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Copies commandLine with pgnPath put in place of each of its first three
// "%s". Every other '%' and any later "%s" are copied as they stand: the
// user's text is never used as a format. Cut at size - 1 characters.
void ExpandCommandLine(const char* commandLine, const char* pgnPath, char* out, size_t size) {
    size_t n = 0;
    int substituted = 0;
    auto put = [&](char c) {
        if (n < size - 1) out[n++] = c;
    };
    for (const char* p = commandLine; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's' && substituted < 3) {
            for (const char* q = pgnPath; *q != '\0'; ++q) put(*q);
            ++substituted;
            ++p;
        } else {
            put(*p);
        }
    }
    out[n] = '\0';
}

}  // namespace

const char* WriteReportList(QuendalState& state, ShellServices& shell) {
    static char reportPath[256];
    const Preferences prefs = TerminatedTexts(state.prefs);
    const int count = shell.ReportListCount();

    CopyText(reportPath, sizeof reportPath, prefs.pgnPath);
    ReplaceExtension(reportPath, ".LST");
    if (EqualsNoCase(reportPath, prefs.pgnPath)) ReplaceExtension(reportPath, ".LS");

    std::FILE* file = nullptr;
    // The report list file must never be the in-box itself: deleting or
    // rewriting it would lose the user's mail. Nor may it be the PGN file,
    // which happens when the PGN path leaves no room for an extension.
    const bool isInBox = SameFile(reportPath, prefs.inBoxPath) != 0;
    const bool isPgn = EqualsNoCase(reportPath, prefs.pgnPath) != 0 ||
                       SameFile(reportPath, prefs.pgnPath) != 0;
    if (!isInBox && !isPgn) {
        if (prefs.openMode == OPEN_CREATE) {
            // Only a file is deleted; a directory of that name stays, and the
            // open below then fails with the message.
            if (!IsDirectory(reportPath)) std::remove(reportPath);
            file = OpenBuffered(reportPath, "wb");
        } else {
            file = OpenBuffered(reportPath, "r+b");
            if (file != nullptr) {
                std::fseek(file, 0, SEEK_END);
            } else {
                file = OpenBuffered(reportPath, "wb");
            }
        }
    }
    if (file == nullptr) {
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Error while opening list report file: \"%s\".", reportPath);
        shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
        CopyText(reportPath, sizeof reportPath, "NO FILE");
        return reportPath;
    }

    char line[REPORT_LINE_BUFFER];
    for (int i = 0; i < count; ++i) {
        shell.ReportListLine(i, line, sizeof line);
        std::fputs(line, file);
        std::fputs("\r\n", file);
    }
    std::fputs("\r\n\r\n", file);
    std::fclose(file);
    return reportPath;
}

void LaunchProgram(QuendalState& state, ShellServices& shell) {
    const Preferences prefs = TerminatedTexts(state.prefs);
    ExpandCommandLine(prefs.commandLine, prefs.pgnPath, state.shortTextBuffer,
                      sizeof state.shortTextBuffer);
    FormatText(state.textBuffer, sizeof state.textBuffer, "%s %s", prefs.programPath,
               state.shortTextBuffer);

    const int result = shell.StartProgram(state.textBuffer);
    if (result == 0) {
        FormatText(state.shortTextBuffer, sizeof state.shortTextBuffer,
                   "Error: out of memory while executing: \"%s\"", state.textBuffer);
    } else if (result == 2 || result == 3) {
        FormatText(state.shortTextBuffer, sizeof state.shortTextBuffer,
                   "Error: not found file \"%s\".", prefs.programPath);
    } else if (result == 11) {
        FormatText(state.shortTextBuffer, sizeof state.shortTextBuffer,
                   "Error: \"%s\" is not executable file.", prefs.programPath);
    } else {
        if (prefs.exitAfterRun) shell.ExitCommand();
        return;
    }
    shell.ShowMessage(state.shortTextBuffer, MSG_INFORMATION);
}

void CompleteScan(QuendalState& state, ShellServices& shell) {
    if (state.counters.gamesFound == 0) {
        shell.ShowMessage("Sorry, I've not founded any chess games.", MSG_INFORMATION);
        return;
    }
    SaveLastScan(state, shell);
    const Preferences prefs = TerminatedTexts(state.prefs);
    if (!prefs.runProgram) {
        char reportPath[256];
        CopyText(reportPath, sizeof reportPath, WriteReportList(state, shell));
        const char* verb = prefs.openMode == OPEN_CREATE ? "saved in" : "added to";
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Import chess games terminated\r\n\r\nImported %d chess games and %s "
                   "\"%s\".\r\nGames report list %s \"%s\"",
                   static_cast<int>(state.counters.gamesFound), verb, prefs.pgnPath, verb,
                   reportPath);
        shell.ShowMessage(state.textBuffer, MSG_WARNING);
        return;
    }
    WriteReportList(state, shell);
    LaunchProgram(state, shell);
}
