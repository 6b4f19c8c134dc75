// In-boxes with bare LF line ends, as the mbox stores of Thunderbird, mutt and
// most Unix mail clients are written. The scan's landmarks are CR LF based
// (the empty line "\r\n\r\n" that ends a header block, the separator
// "\r\nFrom "), so such a file is read as if every LF were CR LF.
#pragma once

#include <cstdint>

#include "platform/files.h"

// Turns an in-box that holds no CR byte at all into the same text with every
// LF written as CR LF. file is the buffer of file.size + reserve bytes that
// LoadWholeFile gave; it is grown with GrowLoadedFile to the converted size
// + reserve and expanded in place from its end, so no second copy of the
// file is made. A file with even one CR, or with no LF, is left
// exactly as it was.
//
// OK: file.data and file.size now describe the text to scan (the reserve
// still follows it, uncleared). NO_MEMORY: the converted size + reserve does
// not fit in 32 bits, or the buffer could not be grown; the buffer has then
// been released and file is empty.
LoadStatus ExpandBareLineEnds(LoadedFile& file, uint32_t reserve);

// The number of LF bytes among the first size bytes of text.
uint32_t CountLineFeeds(const char* text, uint32_t size);

// True when a text of size bytes with lineFeeds LFs, each widened to CR LF,
// still fits in 32 bits together with reserve bytes behind it.
bool ExpandedSizeFits(uint32_t size, uint32_t lineFeeds, uint32_t reserve);
