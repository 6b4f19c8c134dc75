// ReportSpool: the game lines of the report list file, kept as the scan
// lists them, so that the file is not built at the end by fetching every
// line back from the front end's list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

// Each game line goes, as the report list file holds it (cut to the 99
// characters of a fetched report line, then CR LF), into a scratch file,
// whose full buffers natively a thread of its own writes while the scan goes
// on. The file's head is known only at the end of the scan, so the lines
// wait there until WriteReportList copies them behind it in large blocks.
// When the spool cannot keep every line (no scratch file could be made, or
// a write to it failed) it says so, and the lines are fetched from the list
// as before: the report list file's bytes are the same either way.
class ReportSpool {
public:
    // Adds line as the list's next game line. The first one makes the
    // scratch file.
    void Add(const char* line);

    // Ends the adding: the number of lines added when every one of them is
    // in the scratch file, else -1. Called again, it gives the same answer.
    int Lines();

    // After Lines: the spooled bytes written to file from offset at on, at
    // advanced past them.
    // READ_FAILED: the scratch file could not be read back, and nothing is
    // known of the lines.
    using Copy = ScratchCopy;
    Copy CopyTo(DataFile& file, uint64_t& at);

    // Deletes the scratch file.
    void Close() { scratch_.Close(); }

private:
    static constexpr size_t STAGE = 16 * 1024;  // lines gathered before they go to the scratch file's buffer

    bool Pass();  // the staged lines handed to the scratch file

    OutputFile scratch_;
    char stage_[STAGE];   // the lines of the latest few games: a small buffer that stays in the cache
    size_t staged_ = 0;   // bytes waiting in stage_
    bool broken_ = false;  // a line did not reach the scratch file
    int lines_ = 0;        // game lines added
    uint64_t bytes_ = 0;   // bytes written to the scratch file
};
