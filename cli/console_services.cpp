// The companion's console services.
#include "cli/console_services.h"

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/text.h"
#include "platform/native_files.h"

extern char** environ;

namespace {

// The minimum time between two live counter lines: about ten a second.
constexpr auto LIVE_INTERVAL = std::chrono::milliseconds(100);

}  // namespace

ReportLines::~ReportLines() {
    WaitForPrint();
    StopWriter();
    if (file_ != nullptr) std::fclose(file_);
}

// Tells the writing thread to end once it has written what it was given,
// without waiting for it.
void ReportLines::AskWriterToEnd() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard<std::mutex> held(lock_);
        stop_ = true;
    }
    changed_.notify_all();
}

// Ends the writing thread and waits for it; the next full block starts
// another.
void ReportLines::StopWriter() {
    AskWriterToEnd();
    if (writer_.joinable()) writer_.join();
    stop_ = false;
}

void ReportLines::Clear() {
    WaitForPrint();
    pending_.clear();
    Settle();
    entries_.clear();
    kept_.clear();
    unwritten_.clear();
    cache_.clear();
    cacheOffset_ = 0;
    fileSize_ = 0;
    if (file_ != nullptr && ::ftruncate(fileno(file_), 0) != 0) {
        // The old bytes stay unread; a new file keeps the offsets simple.
        std::fclose(file_);
        file_ = nullptr;
    }
    if (file_ != nullptr) space_.Start(fileno(file_), 0);
}

uint64_t ReportLines::Keep(const char* line) {
    kept_.emplace_back(line);
    return IN_MEMORY | (kept_.size() - 1);
}

bool ReportLines::OpenFile() {
    if (file_ != nullptr) return true;
    if (noFile_) return false;
    file_ = std::tmpfile();  // removed by the system when it is closed
    if (file_ == nullptr) {
        noFile_ = true;
        return false;
    }
    pending_.reserve(BLOCK);
    space_.Start(fileno(file_), 0);
    return true;
}

void ReportLines::Append(const char* line) {
    WaitForPrint();
    const size_t length = std::strlen(line);
    if (length > LENGTH_MASK || !OpenFile()) {
        entries_.push_back(Keep(line));
        return;
    }
    // Each line is followed by the '\n' that standard output gives it, so
    // that lines appended one after another are printed straight from the
    // file.
    if (pending_.size() + length + 1 > BLOCK) FlushWrites();
    pending_.insert(pending_.end(), line, line + length);
    pending_.push_back('\n');
    entries_.push_back((fileSize_ << 24) | length);
    fileSize_ += length + 1;
}

void ReportLines::Insert(size_t index, const char* line) {
    WaitForPrint();
    if (index > entries_.size()) index = entries_.size();
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), Keep(line));
}

// Writes block to the file at offset at; a block that does not reach it
// whole is kept, and its lines are read from here. A block holds whole lines.
void ReportLines::WriteBlock(const std::vector<char>& block, uint64_t at) {
    // The file's space is asked for ahead of the writes, which go one after
    // another; the file goes when it is closed, and its space with it.
    space_.Before(block.size());
    const char* bytes = block.data();
    size_t count = block.size();
    while (count > 0) {
        ssize_t n = ::pwrite(fileno(file_), bytes, count, static_cast<off_t>(at + (block.size() - count)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    space_.After(count == 0, block.size());
    if (count == 0) return;
    std::lock_guard<std::mutex> held(lock_);
    unwritten_.emplace_back(at, block);
}

// The thread that writes the full blocks while the scan goes on.
void ReportLines::RunWriter() {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        changed_.wait(held, [this] { return writing_ || stop_; });
        if (!writing_) return;
        held.unlock();
        WriteBlock(written_, writtenAt_);
        held.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

// The full block goes to the writing thread, once it has written the one
// before; without that thread it is written here.
void ReportLines::FlushWrites() {
    if (pending_.empty()) return;
    const uint64_t at = fileSize_ - pending_.size();
    // A thread told to end may have ended already: it takes no block.
    if (stop_) StopWriter();
    if (!writer_.joinable() && !noWriter_) {
        try {
            writer_ = std::thread([this] { RunWriter(); });
        } catch (...) {
            noWriter_ = true;
        }
    }
    if (noWriter_) {
        WriteBlock(pending_, at);
        pending_.clear();
        return;
    }
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait(held, [this] { return !writing_; });
    written_.swap(pending_);
    writtenAt_ = at;
    writing_ = true;
    held.unlock();
    changed_.notify_all();
    pending_.clear();
    pending_.reserve(BLOCK);
}

void ReportLines::Settle() {
    FlushWrites();
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait(held, [this] { return !writing_; });
}

// The same, with the last block written on this thread: the writing thread
// is waited for only while it still writes the block before.
void ReportLines::SettleHere() {
    {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [this] { return !writing_; });
    }
    if (pending_.empty()) return;
    WriteBlock(pending_, fileSize_ - pending_.size());
    pending_.clear();
}

const char* ReportLines::Bytes(uint64_t offset, size_t length) {
    Settle();
    // A line of a block that never reached the file comes from memory (the
    // file holds nothing usable there, so that is looked at first).
    if (!unwritten_.empty()) {
        auto after = std::upper_bound(
            unwritten_.begin(), unwritten_.end(), offset,
            [](uint64_t at, const std::pair<uint64_t, std::vector<char>>& block) { return at < block.first; });
        if (after != unwritten_.begin()) {
            const auto& block = *(after - 1);
            if (offset + length <= block.first + block.second.size()) {
                return block.second.data() + (offset - block.first);
            }
        }
    }
    if (offset >= cacheOffset_ && offset + length <= cacheOffset_ + cache_.size()) {
        return cache_.data() + (offset - cacheOffset_);
    }
    // The lines are fetched in order, so the block that begins with this
    // line holds the next ones as well.
    cache_.resize(length > BLOCK ? length : BLOCK);
    size_t got = 0;
    while (got < cache_.size()) {
        ssize_t n = ::pread(fileno(file_), cache_.data() + got, cache_.size() - got,
                            static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    cache_.resize(got);
    cacheOffset_ = offset;
    return got >= length ? cache_.data() : nullptr;
}

void ReportLines::Fetch(size_t index, char* text, size_t size) {
    if (size == 0) return;
    text[0] = '\0';
    if (index >= entries_.size()) return;
    const uint64_t entry = entries_[index];
    if (entry & IN_MEMORY) {
        CopyText(text, size, kept_[static_cast<size_t>(entry & ~IN_MEMORY)].c_str());
        return;
    }
    const size_t length = static_cast<size_t>(entry & LENGTH_MASK);
    const size_t n = length < size - 1 ? length : size - 1;
    if (n == 0) return;
    std::lock_guard<std::mutex> fetching(fetchLock_);
    const char* bytes = Bytes(entry >> 24, n);
    if (bytes == nullptr) return;
    std::memcpy(text, bytes, n);
    text[n] = '\0';
}

void ReportLines::Fetch(size_t index, std::string& text) {
    text.clear();
    if (index >= entries_.size()) return;
    const uint64_t entry = entries_[index];
    if (entry & IN_MEMORY) {
        text = kept_[static_cast<size_t>(entry & ~IN_MEMORY)];
        return;
    }
    const size_t length = static_cast<size_t>(entry & LENGTH_MASK);
    if (length == 0) return;
    std::lock_guard<std::mutex> fetching(fetchLock_);
    const char* bytes = Bytes(entry >> 24, length);
    if (bytes != nullptr) text.assign(bytes, length);
}

// Sends the file's bytes [from, to) to out without copying them through
// here (sendfile: on Linux one copy in the kernel instead of a read and a
// write; 21 ms instead of 34 ms for the list of a 1 GB in-box). Gives
// where it stopped: to, or sooner where the system cannot send to out (a
// terminal, a file opened for appending) or a send failed; the rest then
// goes the usual way, which also finds a write that fails. printed is
// cleared when what waited in out's buffer could not be written.
uint64_t ReportLines::Send(std::FILE* out, uint64_t from, uint64_t to, bool& printed) {
    if (std::fflush(out) != 0) {
        printed = false;
        return from;
    }
    return from + SendBytes(fileno(file_), from, fileno(out), static_cast<size_t>(to - from));
}

// The lines are gathered into blocks, and a run of lines that follow one
// another in the file is copied from it as it stands: a call of the C
// library per line would cost more than the writing. A block of lines that
// never reached the file (or one that cannot be read back) is printed line
// by line, as Fetch gives them.
void ReportLines::Print(std::FILE* out) {
    WaitForPrint();
    PrintLines(out);
}

void ReportLines::PrintLines(std::FILE* out) {
    Settle();
    std::string block;
    bool printed = true;
    auto print = [&](const char* bytes, size_t count) {
        printed = printed && std::fwrite(bytes, 1, count, out) == count;
    };
    auto putBlock = [&](bool last) {
        if (!last && block.size() < BLOCK) return;
        print(block.data(), block.size());
        block.clear();
    };
    std::string line;
    std::vector<char> read;
    for (size_t i = 0; i < entries_.size() && printed;) {
        const uint64_t entry = entries_[i];
        if (entry & IN_MEMORY || !unwritten_.empty()) {
            Fetch(i++, line);
            block += line;
            block += '\n';
            putBlock(false);
            continue;
        }
        const uint64_t from = entry >> 24;
        uint64_t to = from;
        size_t next = i;
        while (next < entries_.size() && !(entries_[next] & IN_MEMORY) && entries_[next] >> 24 == to) {
            to += (entries_[next] & LENGTH_MASK) + 1;
            ++next;
        }
        putBlock(true);
        uint64_t at = printed ? Send(out, from, to, printed) : from;
        // A buffer of its own: the lines may be fetched (into cache_) while
        // this prints.
        if (at < to) read.resize(BLOCK);
        while (at < to && printed) {
            const size_t want = to - at < BLOCK ? static_cast<size_t>(to - at) : BLOCK;
            const ssize_t n = ::pread(fileno(file_), read.data(), want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            print(read.data(), static_cast<size_t>(n));
            at += static_cast<uint64_t>(n);
        }
        if (!printed) break;
        if (at == to) {
            i = next;
            continue;
        }
        // The file could not be read back: the rest of the run line by line,
        // from the part of a line not yet printed.
        while (i < next && (entries_[i] >> 24) + (entries_[i] & LENGTH_MASK) + 1 <= at) ++i;
        const uint64_t cut = at - (entries_[i] >> 24);
        Fetch(i++, line);
        if (cut < line.size()) block.assign(line, static_cast<size_t>(cut), std::string::npos);
        block += '\n';
        for (; i < next; ++i) {
            Fetch(i, line);
            block += line;
            block += '\n';
            putBlock(false);
        }
    }
    if (printed) putBlock(true);
    std::fflush(out);
}

void ReportLines::PrintAhead(std::FILE* out) {
    WaitForPrint();
    // Every line is in the file (or kept) before the thread starts, so that
    // neither it nor a fetch meanwhile has any writing left to start. The
    // last block is written here and the writing thread is told to end, so
    // that nothing waits for it to wake: at the program's end such a
    // wake-up waits for a processor that the print or the last files hold.
    SettleHere();
    AskWriterToEnd();
    try {
        printer_ = std::thread([this, out] { PrintLines(out); });
    } catch (...) {
        PrintLines(out);
    }
}

void ReportLines::WaitForPrint() {
    if (printer_.joinable()) printer_.join();
}

ConsoleServices::ConsoleServices(bool liveCounters) : live_(liveCounters) {}

void ConsoleServices::ReportListEmpty() {
    lines_.Clear();
    printedAhead_ = false;
}

void ConsoleServices::ReportListAppend(const char* line) { lines_.Append(line); }

void ConsoleServices::ReportListInsert(int index, const char* line) {
    if (index < 0 || index > static_cast<int>(lines_.Count())) index = static_cast<int>(lines_.Count());
    lines_.Insert(static_cast<size_t>(index), line);
}

int ConsoleServices::ReportListCount() { return static_cast<int>(lines_.Count()); }

void ConsoleServices::ReportListLine(int index, char* buffer, size_t size) {
    if (size == 0) return;
    buffer[0] = '\0';
    if (index < 0 || index >= static_cast<int>(lines_.Count())) return;
    lines_.Fetch(static_cast<size_t>(index), buffer, size);
}

void ConsoleServices::ClearLiveLine() {
    if (liveShown_) {
        std::fputs("\r\033[K", stderr);
        liveShown_ = false;
    }
}

void PrintMessage(const char* text) {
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

void ConsoleServices::ShowMessage(const char* text, int /*style*/) {
    ClearLiveLine();
    PrintMessage(text);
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

void ConsoleServices::ReportListComplete() {
    lines_.PrintAhead(stdout);
    printedAhead_ = true;
}

void ConsoleServices::PrintReport() {
    if (printedAhead_) {
        lines_.WaitForPrint();
        printedAhead_ = false;
        return;
    }
    lines_.Print(stdout);
}

void ConsoleServices::PrintCounters(const ScanCounters& counters) {
    ClearLiveLine();
    char line[COUNTER_LINE_BUFFER];
    for (int k = 0; k < COUNTER_LINE_COUNT; ++k) {
        FormatCounterLine(k, counters, line, sizeof line);
        std::fprintf(stderr, "%s\n", line);
    }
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
