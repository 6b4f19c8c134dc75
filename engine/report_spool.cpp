// The game lines of the report list file, kept in a scratch file as they
// are listed.
#include "engine/report_spool.h"

#include <cstring>
#include <vector>

#include "engine/shell_services.h"

namespace {

constexpr size_t COPY_BLOCK = 1u << 20;  // bytes read back and written at a time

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
    if (bytes_ == 0) return Copy::DONE;
    std::vector<char> block(bytes_ < COPY_BLOCK ? static_cast<size_t>(bytes_) : COPY_BLOCK);
    for (uint64_t from = 0; from < bytes_;) {
        const uint64_t left = bytes_ - from;
        const size_t want = left < block.size() ? static_cast<size_t>(left) : block.size();
        if (scratch_.ReadBack(from, block.data(), want) != want) return Copy::READ_FAILED;
        if (!file.Write(at, block.data(), want)) return Copy::WRITE_FAILED;
        at += want;
        from += want;
    }
    return Copy::DONE;
}
