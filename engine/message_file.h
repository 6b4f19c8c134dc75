// Mail messages kept one to a file (the files of a Maildir folder, .eml
// files), written one after another into one in-box text in the Eudora form,
// so that the scan reads them as it reads a Eudora in-box.
//
// Each message becomes:
//   From ???@??? Www Mmm DD HH:MM:SS YYYY        its received time, local
//   Received: by quendal-scan (message file)     twice: the scan's date
//   Received: by quendal-scan (message file)     reading finds the envelope
//                                                line through them
//   the message's first From, Date, Subject, MIME-Version, Content-Type and
//   Content-Transfer-Encoding fields, in their order
//   the empty line and the body, CR LF line ends, and one more empty line.
// The message's own Received headers (and the others) are left out of the
// copy: with them the date reading would stop at the first of many Received
// headers, or find the envelope line beyond its 1500-byte window. The
// received time comes from the date of the first (latest) Received header,
// else from the Date header, in the local time of this computer; a message
// with neither gets an envelope line without a date. A file that has no CR at
// all has its LFs written as CR LF; a file whose headers are not a whole
// header block is written as it stands after the three lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"
#include "platform/clock.h"

// Appends the message whose file holds bytes [bytes, bytes + size) to inBox
// (a LoadedFile from AllocateLoadedFile), growing its buffer as needed and
// keeping at least reserve bytes behind the text. False, with inBox as it
// was, when the text and the reserve would no longer fit in 32 bits or no
// memory could be had.
bool AppendEudoraMessage(const char* bytes, size_t size, uint32_t reserve, LoadedFile& inBox);

// Reads an RFC 5322 date-time ("Mon, 5 Jan 1998 09:05:00 -0600", with the
// day name, the seconds and the zone optional, and the older zone names) as
// a local time of this computer. A time whose zone is missing or unknown is
// taken as it stands. False when it is not a date.
bool ParseMailDate(const char* text, BrokenDownTime& local);
