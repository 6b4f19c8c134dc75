// The companion's ShellServices: the report list is kept until the scan is
// over and then printed; messages and counters go to standard error.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/shell_services.h"
#include "engine/state.h"
#include "platform/native_files.h"

// The report list of a large in-box has one line per game: hundreds of
// thousands of them. So that they do not add to the in-box in memory, the
// appended lines are kept in an unnamed temporary file, which a thread of
// its own writes while the scan goes on, and read back from it; the few
// inserted lines (the head) stay in memory. Without a temporary file every
// line stays in memory.
class ReportLines {
public:
    ReportLines() = default;
    ReportLines(const ReportLines&) = delete;
    ReportLines& operator=(const ReportLines&) = delete;
    ~ReportLines();

    void Clear();
    void Append(const char* line);
    void Insert(size_t index, const char* line);  // index at most Count()
    size_t Count() const { return entries_.size(); }
    // Line index into text (at most size - 1 characters, always ended).
    void Fetch(size_t index, char* text, size_t size);
    // The whole of line index.
    void Fetch(size_t index, std::string& text);
    // Every line to out, each followed by '\n', stopping at the first write
    // that fails.
    void Print(std::FILE* out);
    // The same print on a thread of its own, from now on, so that it goes on
    // while the caller writes its last files; the lines may be fetched
    // meanwhile, and a change to them waits until the print is over. Where
    // no thread can be had, the lines are printed here and now.
    void PrintAhead(std::FILE* out);
    // Waits for the print PrintAhead started, if one is going on.
    void WaitForPrint();

private:
    // An entry: bit 63 set, the index of a line in kept_; else the line's
    // offset in the file (bits 24-62) and its length (bits 0-23), without
    // the '\n' that follows it there.
    static constexpr uint64_t IN_MEMORY = 1ull << 63;
    static constexpr uint64_t LENGTH_MASK = (1ull << 24) - 1;
    static constexpr size_t BLOCK = 64 * 1024;  // write buffer and read cache

    uint64_t Keep(const char* line);
    bool OpenFile();
    void WriteBlock(const std::vector<char>& block, uint64_t at);
    void RunWriter();
    void AskWriterToEnd();
    void StopWriter();
    void FlushWrites();
    void Settle();  // every line appended is in the file or in unwritten_
    void SettleHere();
    // A pointer to length bytes at offset in the file, or null on a failed
    // read. It points into cache_: fetchLock_ is held until it is read.
    const char* Bytes(uint64_t offset, size_t length);
    uint64_t Send(std::FILE* out, uint64_t from, uint64_t to, bool& printed);
    void PrintLines(std::FILE* out);  // Print's work, on whichever thread prints

    // In blocks rather than one array, so that a list of a million lines
    // grows without holding the old array and its copy at once.
    std::deque<uint64_t> entries_;
    std::vector<std::string> kept_;
    std::FILE* file_ = nullptr;
    bool noFile_ = false;       // the temporary file could not be made
    uint64_t fileSize_ = 0;     // bytes written to the file and waiting in pending_, each line's '\n' too
    std::vector<char> pending_; // appended bytes not yet written
    std::vector<char> cache_;   // bytes read back, from cacheOffset_ on
    uint64_t cacheOffset_ = 0;
    // Blocks of lines whose write to the file failed (a full disk, say),
    // kept here instead, by their offset in the file; in offset order.
    std::vector<std::pair<uint64_t, std::vector<char>>> unwritten_;

    // Full blocks are written by a thread of their own while the scan goes
    // on, one at a time; lock_ guards what it shares (and unwritten_).
    std::thread writer_;
    bool noWriter_ = false;      // no thread could be started: blocks are written at once
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<char> written_;  // the block being written, at writtenAt_
    uint64_t writtenAt_ = 0;
    bool writing_ = false;       // the thread has written_ to write
    // The file's space asked for ahead, by whoever writes its blocks.
    SpaceAhead space_;
    bool stop_ = false;          // the thread is to end (set under lock_, cleared once it has ended)

    // The print that PrintAhead started, and the lock that keeps its fetches
    // and the caller's from sharing cache_ at once.
    std::thread printer_;
    std::mutex fetchLock_;
};

// Writes a message of the tool on standard error as the companion shows
// every message: "message: TEXT", each CR LF inside it as " | ".
void PrintMessage(const char* text);

class ConsoleServices : public ShellServices {
public:
    explicit ConsoleServices(bool liveCounters);

    void ReportListEmpty() override;
    void ReportListAppend(const char* line) override;
    void ReportListInsert(int index, const char* line) override;
    int ReportListCount() override;
    void ReportListLine(int index, char* buffer, size_t size) override;
    void ReportListRedraw() override {}
    // One call at a time, from whichever thread: nothing here is kept per thread.
    bool TakesCallsFromAnyThread() const override { return true; }
    void ShowMessage(const char* text, int style) override;
    void DrawCounters(const ScanCounters& counters) override;
    void ExitCommand() override {}
    int StartProgram(const char* commandText) override;
    // The list is whole: it is printed from now on, while the scan writes
    // its last files.
    void ReportListComplete() override;

    // After the scan: the report list to standard output, one line each
    // (stopping at the first that cannot be written), and the four counter
    // lines to standard error. A list that the scan said was whole has been
    // printed by then (PrintReport waits for it) and is not printed again.
    void PrintReport();
    void PrintCounters(const ScanCounters& counters);

private:
    void ClearLiveLine();

    ReportLines lines_;
    bool printedAhead_ = false;  // the list is printed, or being printed, since ReportListComplete
    bool live_;
    bool liveShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

