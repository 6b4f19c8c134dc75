// The buffered half of OutputFile, the same on every system: the PGN writes
// are gathered in a buffer of 1 MiB (two small writes per game would
// otherwise cost two system calls each) and handed to the platform's half
// when it is full; a write too large for the buffer, or every write when no
// buffer could be had, goes straight to the file after what waits.
#include <cstdlib>
#include <cstring>

#include "platform/fault_seam.h"
#include "platform/files.h"
#include "platform/text_basics.h"

const char SCRATCH_FILE[] = "(scratch file)";

bool OutputFile::BeginOpen(const char* path) {
    Close();
    failed_ = false;
    finished_ = false;
    scratch_ = path == SCRATCH_FILE;  // OpenScratch names the file by this very text
    CopyText(path_, sizeof path_, path);
    return !InjectedFault(FileService::OPEN, path_, 0).fail;
}

void OutputFile::StartBuffer() {
    buffer_ = static_cast<char*>(std::malloc(OUTPUT_BUFFER));  // none: unbuffered writes
    buffered_ = 0;
}

bool OutputFile::Write(const char* bytes, size_t count) {
    if (!IsOpen() || finished_ || failed_) return false;
    if (buffer_ != nullptr && count < OUTPUT_BUFFER) {
        if (count > OUTPUT_BUFFER - buffered_) Flush();
        if (failed_) return false;
        std::memcpy(buffer_ + buffered_, bytes, count);
        buffered_ += count;
        return true;
    }
    Flush();
    if (!failed_ && !WriteThrough(bytes, count)) failed_ = true;
    return !failed_;
}

void OutputFile::Flush() {
    if (IsOpen() && buffered_ > 0 && !failed_ && !HandOver(buffered_)) failed_ = true;
    buffered_ = 0;
}

bool OutputFile::Finish() {
    if (!IsOpen()) return false;
    if (finished_) return !failed_;
    Flush();
    EndWrites();
    finished_ = true;
    return !failed_;
}
