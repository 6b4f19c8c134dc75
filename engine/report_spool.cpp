// The game lines of the report list file, kept in a scratch file as they
// are listed.
#include "engine/report_spool.h"

#include <cstring>

#include "engine/shell_services.h"

namespace {

constexpr size_t COPY_BLOCK = 1u << 20;  // bytes copied into the report list file at a time

}  // namespace

void ReportSpool::Add(const char* line) {
    if (broken_) return;
    if (!scratch_.IsOpen() && !scratch_.OpenScratch()) {
        broken_ = true;
        return;
    }
    const size_t length = strnlen(line, REPORT_LINE_BUFFER - 1);
    if (staged_ + length + 2 > STAGE && !Pass()) return;
    std::memcpy(stage_ + staged_, line, length);
    stage_[staged_ + length] = '\r';
    stage_[staged_ + length + 1] = '\n';
    staged_ += length + 2;
    bytes_ += length + 2;
    ++lines_;
}

bool ReportSpool::Pass() {
    if (staged_ > 0 && !scratch_.Write(stage_, staged_)) broken_ = true;
    staged_ = 0;
    return !broken_;
}

int ReportSpool::Lines() {
    if (broken_) return -1;
    if (scratch_.IsOpen() && (!Pass() || !scratch_.Finish())) broken_ = true;
    return broken_ ? -1 : lines_;
}

ReportSpool::Copy ReportSpool::CopyTo(DataFile& file, uint64_t& at) {
    // Every byte is written, or the list is cut back to where it began.
    file.Reserve(at, bytes_);
    for (uint64_t from = 0; from < bytes_;) {
        const uint64_t left = bytes_ - from;
        const size_t want = left < COPY_BLOCK ? static_cast<size_t>(left) : COPY_BLOCK;
        const Copy copied = file.CopyFrom(scratch_, from, want, at);
        if (copied != Copy::DONE) return copied;
        at += want;
        from += want;
    }
    return Copy::DONE;
}
