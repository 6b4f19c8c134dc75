// Plain-text game mails: the players' line around " vs. " and the result
// keywords.
#include <cstring>

#include "engine/game_text.h"
#include "engine/scan.h"
#include "engine/text.h"
#include "engine/word_search.h"

namespace {

const PreparedPattern VERSUS(" vs. ");

struct ResultKeyword {
    const char* keyword;  // searched in the game text, letter case ignored
    const char* result;   // what resultText becomes
};

const ResultKeyword RESULT_KEYWORDS[] = {
    {"1-0", "1-0"},           {"0-1", "0-1"},           {"1/2", "1/2-1/2"},
    {"Draw", "1/2-1/2"},      {"Adjourned", "Adjourned"}, {"Aborted", "Aborted"},
};
constexpr size_t KEYWORD_COUNT = sizeof RESULT_KEYWORDS / sizeof RESULT_KEYWORDS[0];

// The keywords, all looked for in one pass over the game text.
const WordSearch& KeywordSearch() {
    static const char* texts[KEYWORD_COUNT];
    static const WordSearch search = [] {
        for (size_t i = 0; i < KEYWORD_COUNT; ++i) texts[i] = RESULT_KEYWORDS[i].keyword;
        return WordSearch(texts, KEYWORD_COUNT);
    }();
    return search;
}

// Copies a player's name from p into the game line at column and into name:
// the bytes up to the first space or '(' (and, for the Black name, a line
// end), bounded by both fields and the text's end. Returns where it stopped.
const char* CopyName(const char* p, char* gameLine, int column, char* name, size_t nameSize,
                     bool endAtLineEnd, int& lineEnd) {
    size_t n = 0;
    int at = column;
    while (*p != '\0' && *p != ' ' && *p != '(' && !(endAtLineEnd && (*p == '\r' || *p == '\n'))) {
        if (at < static_cast<int>(GAME_LINE_SIZE) - 1) gameLine[at++] = *p;
        if (n < nameSize - 1) name[n++] = *p;
        ++p;
    }
    name[n] = '\0';
    lineEnd = at;
    return p;
}

// Copies "(...)" from open through the next ')' into the game line at
// position at, without terminator, bounded by the line, the text's end and
// the line end: a '(' without its ')' never carries a line break into the
// report line.
void CopyRating(const char* open, char* gameLine, int at) {
    const char* p = open;
    while (*p != '\0' && *p != '\r' && *p != '\n' && at < static_cast<int>(GAME_LINE_SIZE) - 1) {
        gameLine[at++] = *p;
        if (*p == ')') break;
        ++p;
    }
}

}  // namespace

void ReadPlainHeader(MessageScan& msg) {
    bool plainHeaderFound = false;

    const char* vsEnd = SearchGameText(msg, VERSUS);
    if (vsEnd == nullptr) {
        WriteColumn(msg.GameLine, 0, "Unknown", true);
        WriteColumn(msg.GameLine, BLACK_COLUMN, "Unkonown", true);
    } else {
        const char* lineStart = vsEnd;
        while (lineStart > msg.bodyStart && *lineStart != '\r' && *lineStart != '\n') --lineStart;
        if (*lineStart == '\r' || *lineStart == '\n') ++lineStart;
        while (*lineStart == ' ') ++lineStart;

        int whiteEnd = 0;
        const char* p = CopyName(lineStart, msg.GameLine, 0, msg.whiteName, sizeof msg.whiteName,
                                 false, whiteEnd);
        if (whiteEnd < static_cast<int>(GAME_LINE_SIZE)) msg.GameLine[whiteEnd] = '\0';

        while (p <= vsEnd && *p != '(' && *p != '\0') ++p;
        if (p <= vsEnd && *p == '(') {
            int32_t rate = LeadingNumber(p + 1);
            if (rate != 0) msg.whiteRate = rate;
            CopyRating(p, msg.GameLine, whiteEnd);
        }

        const char* q = vsEnd;
        while (*q == ' ') ++q;
        int blackEnd = BLACK_COLUMN;
        q = CopyName(q, msg.GameLine, BLACK_COLUMN, msg.blackName, sizeof msg.blackName, true, blackEnd);
        while (*q != '\0' && *q != '(' && *q != '\r' && *q != '\n') ++q;
        if (*q == '(') {
            int32_t rate = LeadingNumber(q + 1);
            if (rate != 0) msg.blackRate = rate;
            CopyRating(q, msg.GameLine, blackEnd);
        }
        plainHeaderFound = true;
    }

    if (msg.kindText[0] == '\0') CopyText(msg.kindText, sizeof msg.kindText, "Standard");
    WriteColumn(msg.GameLine, KIND_COLUMN, msg.kindText, true);

    // The first keyword in table order that occurs in the game text.
    const int keyword = KeywordSearch().FirstWordInside(msg.bodyStart, msg.gameEnd);
    const bool found = keyword >= 0;
    if (found) CopyText(msg.resultText, sizeof msg.resultText, RESULT_KEYWORDS[keyword].result);
    if (found) {
        WriteColumn(msg.GameLine, RESULT_COLUMN, msg.resultText, true);
        plainHeaderFound = true;
    } else {
        WriteColumn(msg.GameLine, RESULT_COLUMN, "Unknown", true);
    }

    if (!plainHeaderFound) msg.accepted = 0;
}
