// The in-boxes the companion reads besides mbox files: a Maildir folder (its
// cur/ and new/ files) and .eml files, each read as one in-box in the Eudora
// form (engine/message_file.h). The scan itself does not change: the state's
// in-box load is set to one that gathers the message files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/state.h"

// Looks at the in-boxes to scan: the --in-box values in the order given, or,
// when there are none, the record's in-box path. A folder is read as a
// Maildir; one or more files whose names end in ".eml" as message files,
// the record then naming the first (it is the path LastScan.dat keeps).
// Anything else is left to the scan's own load. Gives a problem for the
// usage message (several in-boxes that are not all .eml files, a PGN file
// that is one of the message files), or empty.
std::string ReadMessageFilesAsInBox(QuendalState& state, const std::vector<std::string>& inBoxes);

// The message files of a Maildir folder in delivery order: the files of cur/
// and new/ ordered by the time their names begin with, then by name (names
// without a time last); hidden files, tmp/ and messages flagged trashed ('T'
// after ":2,") left out. False when the folder has neither cur/ nor new/.
bool MaildirMessages(const std::string& folder, std::vector<std::string>& files);
