// Two messages of a scan about the in-box itself rather than its mails: a
// file that is a binary mail store, which the scan cannot read at all, and a
// date filter that found no readable received date, which mostly means the
// wrong mail kind.
#pragma once

#include <cstdint>

#include "engine/shell_services.h"
#include "engine/state.h"

// The binary mail store whose signature the first bytes of a file carry, or
// null: Outlook .pst/.ost ("!BDN"), Outlook .msg (an OLE compound file) and
// Outlook Express .dbx.
struct BinaryStore {
    const unsigned char* signature;
    uint32_t length;
    const char* message;  // "Error: ..." with one %s for the file's path
};
const BinaryStore* BinaryStoreOf(const char* bytes, uint32_t size);

// When the loaded in-box is a binary store: shows its message (naming the
// format and how to export mbox from it) and gives true; the scan must not
// start then.
bool RefuseBinaryStore(const char* bytes, uint32_t size, const char* path, QuendalState& state,
                       ShellServices& shell);

// After a scan with the date filter on: when game mails reached the filter
// (datesSought) and not one had a readable received date (datesRead), a
// message says so and points at the mail kind.
void HintAtUnreadDates(int32_t datesSought, int32_t datesRead, QuendalState& state,
                       ShellServices& shell);
