// PGN tag extraction and the 60-column game line.
#include <cstring>

#include "engine/game_text.h"
#include "engine/scan.h"
#include "engine/text.h"

namespace {

// The kind from a TimeControl value such as "180+2": the base time plus two
// thirds of the increment.
const char* KindFromTimeControl(const char* value) {
    long long base = LeadingNumber(value);
    long long increment = 0;
    const char* plus = std::strchr(value, '+');
    if (plus != nullptr) increment = LeadingNumber(plus);
    long long total = base + (2 * increment) / 3;
    if (total >= 900) return "Standard";
    if (total >= 180) return "Blitz";
    return "Lightning";
}

// The end state of an unfinished game, from the comment closest to gameEnd.
const char* UnfinishedResult(QuendalState& state, const MessageScan& msg) {
    const char* close = FindText(msg.gameEnd, "}", SEARCH_BACKWARD, msg.bodyStart);
    if (close == nullptr) return "*";
    const char* open = close;
    while (open > msg.bodyStart && *open != '{') --open;
    // No '{' between bodyStart and the '}': the comment is taken as empty.
    size_t n = 0;
    if (*open == '{') {
        const char* p = open + 1;
        while (p[n] != '\0' && p[n] != '}' && n < sizeof state.textBuffer - 1) {
            state.textBuffer[n] = p[n];
            ++n;
        }
    }
    state.textBuffer[n] = '\0';
    return FindText(state.textBuffer, "abort", SEARCH_FORWARD, nullptr) != nullptr ? "Aborted"
                                                                                    : "Adjourned";
}

}  // namespace

void WriteColumn(char* gameLine, int position, const char* text, bool terminator) {
    if (position < 0 || position >= static_cast<int>(GAME_LINE_SIZE)) return;
    size_t at = static_cast<size_t>(position);
    // Leave room for the terminator inside the line's 100 positions.
    const size_t last = GAME_LINE_SIZE - 1;
    for (size_t i = 0; text[i] != '\0' && at < last; ++i) gameLine[at++] = text[i];
    if (terminator) gameLine[at] = '\0';
}

void ReadPgnTags(const Preferences& prefs, QuendalState& state, MessageScan& msg) {
    std::memset(msg.GameLine, ' ', sizeof msg.GameLine);

    const char* white = SearchGameText(msg, "[White ");
    msg.hasWhiteTag = white != nullptr;
    if (!msg.hasWhiteTag && prefs.pgnOnly) msg.accepted = 0;

    msg.kindText[0] = '\0';
    if (msg.accepted) {
        for (const char* kind : GAME_KINDS) {
            if (SearchGameText(msg, kind) != nullptr) {
                CopyText(msg.kindText, sizeof msg.kindText, kind);
                break;
            }
        }
    }
    if (!msg.accepted || !msg.hasWhiteTag) return;

    const char* whiteValue = TagValue(white);
    CopyText(msg.whiteName, sizeof msg.whiteName, whiteValue[0] != '\0' ? whiteValue : "Unknown");
    WriteColumn(msg.GameLine, 0, msg.whiteName, true);

    const char* whiteElo = SearchGameText(msg, "[WhiteElo");
    msg.whiteRate = whiteElo != nullptr ? LeadingNumber(TagValue(whiteElo)) : 0;
    char rating[24];
    FormatText(rating, sizeof rating, "(%d)", static_cast<int>(msg.whiteRate));
    WriteColumn(msg.GameLine, static_cast<int>(std::strlen(msg.whiteName)), rating, false);

    const char* black = SearchGameText(msg, "[Black ");
    CopyText(msg.blackName, sizeof msg.blackName, black != nullptr ? TagValue(black) : "Unknown");

    msg.blackRate = 0;
    const char* blackElo = SearchGameText(msg, "[BlackElo");
    if (blackElo != nullptr) msg.blackRate = LeadingNumber(TagValue(blackElo));
    char blackColumn[GAME_LINE_SIZE];
    FormatText(blackColumn, sizeof blackColumn, "%s(%d)", msg.blackName,
               static_cast<int>(msg.blackRate));
    WriteColumn(msg.GameLine, 19, blackColumn, true);

    if (msg.kindText[0] == '\0') {
        const char* timeControl = SearchGameText(msg, "[TimeControl");
        CopyText(msg.kindText, sizeof msg.kindText,
                 timeControl != nullptr ? KindFromTimeControl(TagValue(timeControl)) : "....");
    }
    WriteColumn(msg.GameLine, 39, msg.kindText, true);

    // The Date tag counts when its match begins inside the game text.
    const char* date = FindText(msg.bodyStart, "[Date", SEARCH_FORWARD, msg.gameEnd);
    msg.gameDate[0] = '\0';
    if (date != nullptr) {
        const char* value = TagValue(date);
        if (std::strlen(value) == 10) CopyText(msg.gameDate, sizeof msg.gameDate, value);
    }

    const char* result = SearchGameText(msg, "[Result");
    char resultValue[TAG_VALUE_SIZE];
    CopyText(resultValue, sizeof resultValue, result != nullptr ? TagValue(result) : "Unknown");
    if (resultValue[0] == '*') CopyText(resultValue, sizeof resultValue, UnfinishedResult(state, msg));
    WriteColumn(msg.GameLine, 50, resultValue, true);
    CopyText(msg.resultText, sizeof msg.resultText, resultValue);
}
