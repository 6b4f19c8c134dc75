// The end of a scan: the last-scan time, the report list file, and the final
// message or the start of the configured program.
#include <cstring>
#include <string>

#include "engine/scan.h"
#include "engine/text.h"

namespace {

constexpr size_t REPORT_FILE_BUFFER = 256 * 1024;  // report list bytes gathered per write

// Opens the report list file and locks it, waiting a moment for another
// scan whose list goes to the same file, so that two lists are never mixed.
// In create mode the file is emptied only once the lock is held; a file that
// cannot be opened for writing (a read-only one) is deleted and made anew,
// but never a directory. Gives the length the file had before this list
// (0 in create mode), or -1 when it cannot be written.
int64_t OpenReportFile(DataFile& file, const char* path, bool create) {
    bool opened = file.Open(path, true);
    if (!opened && create && !IsDirectory(path)) {
        RemoveFile(path);
        opened = file.Open(path, true);
    }
    if (!opened || !file.Lock()) return -1;
    // An empty list file is left as it is: emptied, it would be flushed to
    // the disk when it is closed, on some file systems (ext4).
    if (create && file.Length() != 0 && !file.SetLength(0)) return -1;
    return file.Length();
}

constexpr int HEAD_LINES = 2;  // the head line and the rule under it, above the game lines

// Writes the report list's lines, each with CR LF, and the two empty lines
// after them, from offset start on; false when a write did not reach the file.
// The game lines come from spool when it holds every one of them: they are
// the list's lines after the head's, up to the summary's.
bool WriteReportLines(DataFile& file, uint64_t start, ShellServices& shell, ReportSpool* spool) {
    const int count = shell.ReportListCount();
    const int spooled = spool != nullptr ? spool->Lines() : -1;
    const bool fromSpool = spooled > 0 && spooled <= count - HEAD_LINES;
    std::string bytes;
    bytes.reserve(REPORT_FILE_BUFFER);
    uint64_t at = start;
    auto put = [&](bool last) {
        if (!last && bytes.size() < REPORT_FILE_BUFFER) return true;
        const bool written = file.Write(at, bytes.data(), bytes.size());
        at += bytes.size();
        bytes.clear();
        return written;
    };
    char line[REPORT_LINE_BUFFER];
    for (int i = 0; i < count; ++i) {
        if (fromSpool && i == HEAD_LINES) {
            if (!put(true)) return false;
            const ReportSpool::Copy copied = spool->CopyTo(file, at);
            if (copied == ReportSpool::Copy::WRITE_FAILED) return false;
            if (copied == ReportSpool::Copy::READ_FAILED) {
                // The lines are fetched from the list after all, over what was written.
                return file.SetLength(start) && WriteReportLines(file, start, shell, nullptr);
            }
            i += spooled - 1;
            continue;
        }
        shell.ReportListLine(i, line, sizeof line);
        bytes += line;
        bytes += "\r\n";
        if (!put(false)) return false;
    }
    bytes += "\r\n\r\n";
    return put(true) && file.Commit();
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

// The report list file could not be saved: its message (format, with one
// %s for the file's path), and "NO FILE" as the path the final message names.
const char* ReportListNotSaved(QuendalState& state, ShellServices& shell, const char* format, char (&reportPath)[256]) {
    FormatText(state.textBuffer, sizeof state.textBuffer, format, reportPath);
    shell.ShowMessage(state.textBuffer, MSG_INFORMATION);
    CopyText(reportPath, sizeof reportPath, "NO FILE");
    state.fileNotSaved = true;
    return reportPath;
}

}  // namespace

const char* WriteReportList(QuendalState& state, ShellServices& shell, ReportSpool* spool) {
    static char reportPath[256];
    const Preferences prefs = TerminatedTexts(state.prefs);

    CopyText(reportPath, sizeof reportPath, prefs.pgnPath);
    ReplaceExtension(reportPath, ".LST");
    if (EqualsNoCase(reportPath, prefs.pgnPath)) ReplaceExtension(reportPath, ".LS");

    // The report list file must never be the in-box itself: deleting or
    // rewriting it would lose the user's mail. Nor may it be the PGN file,
    // which happens when the PGN path leaves no room for an extension.
    const bool isInBox = SameFile(reportPath, prefs.inBoxPath) != 0;
    const bool isPgn = EqualsNoCase(reportPath, prefs.pgnPath) != 0 ||
                       SameFile(reportPath, prefs.pgnPath) != 0;
    DataFile file;
    const int64_t start =
        isInBox || isPgn ? -1 : OpenReportFile(file, reportPath, prefs.openMode == OPEN_CREATE);
    if (start < 0) return ReportListNotSaved(state, shell, "Error while opening list report file: \"%s\".", reportPath);
    const bool written = WriteReportLines(file, static_cast<uint64_t>(start), shell, spool);
    if (spool != nullptr) spool->Close();
    if (!written) {
        // Taken back: the old lists stay exactly as they were, with no part
        // of this one after them.
        file.SetLength(static_cast<uint64_t>(start));
        return ReportListNotSaved(state, shell, "Error: I can't write list report file \"%s\": the disk may be full.",
                                  reportPath);
    }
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

void CompleteScan(QuendalState& state, ShellServices& shell, OutputFile& pgnFile, ReportSpool* spool) {
    if (state.counters.gamesFound == 0) {
        pgnFile.Close();
        shell.ShowMessage("Sorry, I've not founded any chess games.", MSG_INFORMATION);
        return;
    }
    SaveLastScan(state, shell);
    const Preferences prefs = TerminatedTexts(state.prefs);
    if (!prefs.runProgram) {
        char reportPath[256];
        CopyText(reportPath, sizeof reportPath, WriteReportList(state, shell, spool));
        pgnFile.Close();
        const char* verb = prefs.openMode == OPEN_CREATE ? "saved in" : "added to";
        FormatText(state.textBuffer, sizeof state.textBuffer,
                   "Import chess games terminated\r\n\r\nImported %d chess games and %s "
                   "\"%s\".\r\nGames report list %s \"%s\"",
                   static_cast<int>(state.counters.gamesFound), verb, prefs.pgnPath, verb,
                   reportPath);
        shell.ShowMessage(state.textBuffer, MSG_WARNING);
        return;
    }
    WriteReportList(state, shell, spool);
    pgnFile.Close();
    LaunchProgram(state, shell);
}
