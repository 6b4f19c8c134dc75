// Searches inside a message's game text, shared by the readers of PGN tags,
// plain-text headers and the output step.
#pragma once

#include "engine/scan.h"
#include "engine/text.h"

// Searching pattern in the game text: a forward search from bodyStart that
// tries start positions before gameEnd; the first match counts only when it
// ends at or before gameEnd. The position just after the match, or null.
inline const char* SearchGameText(const MessageScan& msg, const PreparedPattern& pattern) {
    const char* after = FindText(msg.bodyStart, pattern, SEARCH_FORWARD, msg.gameEnd);
    if (after == nullptr || after > msg.gameEnd) return nullptr;
    return after;
}
