// The companion's console services.
#include "cli/console_services.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/text.h"

extern char** environ;

namespace {

// The minimum time between two live counter lines: about ten a second.
constexpr auto LIVE_INTERVAL = std::chrono::milliseconds(100);

}  // namespace

std::string CounterLine(int k, const ScanCounters& counters) {
    char line[128];
    switch (k) {
        case 0:
            FormatText(line, sizeof line, "Email messages scanned.............. =%4d",
                       static_cast<int>(counters.messagesScanned));
            break;
        case 1:
            FormatText(line, sizeof line, "Chess Game founded ................. =%4d",
                       static_cast<int>(counters.gamesFound));
            break;
        case 2:
            FormatText(line, sizeof line, "Subject ok but not standard of search=%4d",
                       static_cast<int>(counters.subjectOnly));
            break;
        default:
            FormatText(line, sizeof line, "Not recognized email message headers =%4d",
                       static_cast<int>(counters.unrecognizedHeaders));
            break;
    }
    return line;
}

ConsoleServices::ConsoleServices(bool liveCounters) : live_(liveCounters) {}

void ConsoleServices::ReportListEmpty() { lines_.clear(); }

void ConsoleServices::ReportListAppend(const char* line) { lines_.emplace_back(line); }

void ConsoleServices::ReportListInsert(int index, const char* line) {
    if (index < 0 || index > static_cast<int>(lines_.size())) index = static_cast<int>(lines_.size());
    lines_.insert(lines_.begin() + index, line);
}

int ConsoleServices::ReportListCount() { return static_cast<int>(lines_.size()); }

void ConsoleServices::ReportListLine(int index, char* buffer, size_t size) {
    if (size == 0) return;
    buffer[0] = '\0';
    if (index < 0 || index >= static_cast<int>(lines_.size())) return;
    CopyText(buffer, size, lines_[static_cast<size_t>(index)].c_str());
}

void ConsoleServices::ClearLiveLine() {
    if (liveShown_) {
        std::fputs("\r\033[K", stderr);
        liveShown_ = false;
    }
}

void ConsoleServices::ShowMessage(const char* text, int /*style*/) {
    ClearLiveLine();
    std::string line = "message: ";
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '\r' && p[1] == '\n') {
            line += " | ";
            ++p;
        } else {
            line += *p;
        }
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

void ConsoleServices::DrawCounters(const ScanCounters& counters) {
    if (!live_) return;
    const auto now = std::chrono::steady_clock::now();
    if (liveShown_ && now - lastDraw_ < LIVE_INTERVAL) return;
    lastDraw_ = now;
    std::fprintf(stderr, "\rscanned %d, games %d, subject only %d, not recognized %d\033[K",
                 static_cast<int>(counters.messagesScanned), static_cast<int>(counters.gamesFound),
                 static_cast<int>(counters.subjectOnly),
                 static_cast<int>(counters.unrecognizedHeaders));
    liveShown_ = true;
}

void ConsoleServices::PrintReport() const {
    for (const std::string& line : lines_) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

void ConsoleServices::PrintCounters(const ScanCounters& counters) {
    ClearLiveLine();
    for (int k = 0; k < 4; ++k) std::fprintf(stderr, "%s\n", CounterLine(k, counters).c_str());
}

int ConsoleServices::StartProgram(const char* commandText) {
    // The command text is split at blanks into the program and its
    // arguments; no shell sees it.
    std::vector<std::string> words;
    std::string word;
    for (const char* p = commandText;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    if (words.empty()) return 2;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);

    pid_t pid;
    int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    switch (error) {
        case 0:
            return 33;  // started; the companion does not wait for it
        case ENOMEM:
            return 0;
        case ENOENT:
        case ENOTDIR:
            return 2;
        case EACCES:
        case ENOEXEC:
        case EPERM:
            return 11;
        default:
            return 2;
    }
}
