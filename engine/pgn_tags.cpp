// PGN tag extraction and the 60-column game line.
#include <cstring>

#include "engine/game_reading.h"
#include "engine/scan.h"
#include "engine/text.h"

namespace {

const PreparedPattern COMMENT_CLOSE("}");
const PreparedPattern ABORT("abort");

// What searching a tag in the game text gives, from the forward search's
// answer: the match counts only when it ends at or before gameEnd.
const char* InsideGameText(const MessageScan& msg, const char* after) {
    return (after != nullptr && after <= msg.gameEnd) ? after : nullptr;
}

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
const char* UnfinishedResult(const MessageScan& msg) {
    char comment[TEXT_BUFFER_SIZE];
    const char* close = FindText(msg.gameEnd, COMMENT_CLOSE, SEARCH_BACKWARD, msg.bodyStart);
    if (close == nullptr) return "*";
    const char* open = close;
    while (open > msg.bodyStart && *open != '{') --open;
    // No '{' between bodyStart and the '}': the comment is taken as empty.
    size_t n = 0;
    if (*open == '{') {
        const char* p = open + 1;
        while (p[n] != '\0' && p[n] != '}' && n < sizeof comment - 1) {
            comment[n] = p[n];
            ++n;
        }
    }
    comment[n] = '\0';
    return FindText(comment, ABORT, SEARCH_FORWARD, nullptr) != nullptr ? "Aborted"
                                                                                    : "Adjourned";
}

// A rating as "(%d)" gives it, written by hand: printf costs more than the
// rest of the line. out has room for "(-2147483648)" and the NUL.
void FormatRating(char* out, int32_t rate) {
    char digits[12];
    size_t n = 0;
    // The magnitude as an unsigned value, so that the lowest int32 works too.
    uint32_t magnitude = rate < 0 ? 0u - static_cast<uint32_t>(rate) : static_cast<uint32_t>(rate);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t at = 0;
    out[at++] = '(';
    if (rate < 0) out[at++] = '-';
    while (n > 0) out[at++] = digits[--n];
    out[at++] = ')';
    out[at] = '\0';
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

namespace {

// The tags found in the game text: PGN_TAG_COUNT positions just after each
// tag's first match (see ReadPgnTags).
using FoundTags = const char* [PGN_TAG_COUNT];

// The White and Black columns: each name (White's "Unknown" when its value
// is empty, Black's when there is no Black tag) and its rating in
// parentheses (0 when there is no rating tag).
void ReadPlayers(MessageScan& msg, const FoundTags& tags, const char* white) {
    if (CopyTagValue(msg.whiteName, sizeof msg.whiteName, white) == 0) {
        CopyText(msg.whiteName, sizeof msg.whiteName, "Unknown");
    }
    WriteColumn(msg.GameLine, 0, msg.whiteName, true);

    const char* whiteElo = InsideGameText(msg, tags[TAG_WHITE_ELO]);
    msg.whiteRate = whiteElo != nullptr ? LeadingNumber(TagValue(whiteElo)) : 0;
    char rating[24];
    FormatRating(rating, msg.whiteRate);
    WriteColumn(msg.GameLine, static_cast<int>(std::strlen(msg.whiteName)), rating, false);

    const char* black = InsideGameText(msg, tags[TAG_BLACK]);
    if (black != nullptr) {
        CopyTagValue(msg.blackName, sizeof msg.blackName, black);
    } else {
        CopyText(msg.blackName, sizeof msg.blackName, "Unknown");
    }

    msg.blackRate = 0;
    const char* blackElo = InsideGameText(msg, tags[TAG_BLACK_ELO]);
    if (blackElo != nullptr) msg.blackRate = LeadingNumber(TagValue(blackElo));
    // blackName (at most 59 characters) and its rating always fit.
    char blackColumn[GAME_LINE_SIZE];
    const size_t nameLength = std::strlen(msg.blackName);
    std::memcpy(blackColumn, msg.blackName, nameLength);
    FormatRating(blackColumn + nameLength, msg.blackRate);
    WriteColumn(msg.GameLine, BLACK_COLUMN, blackColumn, true);
}

// The kind column: the kind word found in the text, else the kind of the
// TimeControl value, else "....".
void ReadKind(MessageScan& msg, const FoundTags& tags) {
    if (msg.kindText[0] == '\0') {
        const char* timeControl = InsideGameText(msg, tags[TAG_TIME_CONTROL]);
        CopyText(msg.kindText, sizeof msg.kindText,
                 timeControl != nullptr ? KindFromTimeControl(TagValue(timeControl)) : "....");
    }
    WriteColumn(msg.GameLine, KIND_COLUMN, msg.kindText, true);
}

// The game's date: the Date tag's value when it is exactly 10 characters.
// The tag counts when its match begins inside the game text.
void ReadDate(MessageScan& msg, const FoundTags& tags) {
    const char* date = tags[TAG_DATE];
    msg.gameDate[0] = '\0';
    if (date != nullptr) {
        char value[TAG_VALUE_SIZE];
        if (CopyTagValue(value, sizeof value, date) == 10) CopyText(msg.gameDate, sizeof msg.gameDate, value);
    }
}

// The result column: the Result tag's value ("Unknown" without one); an
// unfinished game's "*" becomes the end state its last comment names.
void ReadResult(MessageScan& msg, const FoundTags& tags) {
    const char* result = InsideGameText(msg, tags[TAG_RESULT]);
    char resultValue[TAG_VALUE_SIZE];
    if (result != nullptr) {
        CopyTagValue(resultValue, sizeof resultValue, result);
    } else {
        CopyText(resultValue, sizeof resultValue, "Unknown");
    }
    if (resultValue[0] == '*') CopyText(resultValue, sizeof resultValue, UnfinishedResult(msg));
    WriteColumn(msg.GameLine, RESULT_COLUMN, resultValue, true);
    CopyText(msg.resultText, sizeof msg.resultText, resultValue);
}

}  // namespace

void ReadPgnTags(const Preferences& prefs, MessageScan& msg, GameTextReading& reading) {
    std::memset(msg.GameLine, ' ', sizeof msg.GameLine);

    // Nothing changes the game text during this step, so every tag is
    // looked for at once: tags[t] is where the forward search from
    // bodyStart, trying starts before gameEnd, would end.
    SettleGameText(reading, msg.gameEnd);
    const FoundTags& tags = reading.tags;

    const char* white = InsideGameText(msg, tags[TAG_WHITE]);
    msg.hasWhiteTag = white != nullptr;
    if (!msg.hasWhiteTag && prefs.pgnOnly) msg.accepted = 0;

    // The first kind word in table order that occurs in the game text.
    msg.kindText[0] = '\0';
    if (msg.accepted && reading.kind >= 0) CopyText(msg.kindText, sizeof msg.kindText, GAME_KINDS[reading.kind]);
    if (!msg.accepted || !msg.hasWhiteTag) return;

    ReadPlayers(msg, tags, white);
    ReadKind(msg, tags);
    ReadDate(msg, tags);
    ReadResult(msg, tags);
}

void ReadPgnTags(const Preferences& prefs, MessageScan& msg) {
    GameTextReading reading;
    ReadGameText(msg.bodyStart, msg.gameEnd, msg.gameEnd, reading);
    ReadPgnTags(prefs, msg, reading);
}
