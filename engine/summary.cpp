// The user's statistics, the summary lines and the head line of the report.
#include <cstring>

#include "engine/calendar.h"
#include "engine/scan.h"
#include "engine/text.h"

namespace {

const char RULE_60[] = "------------------------------------------------------------";

struct KindPiece {
    int kindIndex;       // the GAME_KINDS entry counted
    const char* format;  // its piece in the game-kind line
};

// The order of the game-kind line, which is not the order of GAME_KINDS.
const KindPiece KIND_PIECES[] = {
    {4, "Standard=%d "}, {3, "Blitz=%d "}, {6, "Lightning=%d "}, {5, "Glicko=%d "},
    {0, "Wild=%d "},     {1, "BugHouse=%d "}, {2, "Bullet=%d "},
};

// Reads a decimal integer as "%d" would (ReadDecimal); values beyond 32
// bits are held at the limits.
bool ReadInt(const char*& p, int& value) {
    long long v = 0;
    if (!ReadDecimal(p, v)) return false;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

void FormatCounterLine(int k, const ScanCounters& counters, char* line, size_t size) {
    static const struct {
        const char* format;
        int32_t ScanCounters::*value;
    } LINES[COUNTER_LINE_COUNT] = {
        {"Email messages scanned.............. =%4d", &ScanCounters::messagesScanned},
        {"Chess Game founded ................. =%4d", &ScanCounters::gamesFound},
        {"Subject ok but not standard of search=%4d", &ScanCounters::subjectOnly},
        {"Not recognized email message headers =%4d", &ScanCounters::unrecognizedHeaders},
    };
    const int which = k < 0 ? 0 : k >= COUNTER_LINE_COUNT ? COUNTER_LINE_COUNT - 1 : k;
    FormatText(line, size, LINES[which].format, static_cast<int>(counters.*LINES[which].value));
}

const char* FormatGameDate(const char* date) {
    static char text[80];
    const char* p = date;
    int year = 0, month = 0, day = 0;
    bool read = ReadInt(p, year) && *p++ == '.' && ReadInt(p, month) && *p++ == '.' &&
                ReadInt(p, day);
    if (!read) {
        // An unknown or partly known date (????.??.??, 1998.??.??) is shown as
        // it stands.
        CopyText(text, sizeof text, date);
        return text;
    }
    if (month < 1 || month > 12) month = 13;
    FormatText(text, sizeof text, "%d %s %d", day, MONTH_NAMES[month], year);
    return text;
}

namespace {

// The results a game of the nickname's counts, by their text; PlayerStats
// fields for the nickname playing White and Black.
const struct {
    const char* text;
    int32_t PlayerStats::*asWhite;
    int32_t PlayerStats::*asBlack;
} RESULTS[] = {
    {"1-0", &PlayerStats::won, &PlayerStats::lost},
    {"0-1", &PlayerStats::lost, &PlayerStats::won},
    {"aborted", &PlayerStats::aborted, &PlayerStats::aborted},
    {"adjourned", &PlayerStats::adjourned, &PlayerStats::adjourned},
    {"1/2-1/2", &PlayerStats::drawn, &PlayerStats::drawn},
};

}  // namespace

GameTally TallyOf(const Preferences& prefs, const MessageScan& msg) {
    GameTally tally{0, -1, -1};
    if (prefs.nickname[0] != '\0') {
        if (EqualsNoCase(msg.whiteName, prefs.nickname)) tally.side = 1;
        if (EqualsNoCase(msg.blackName, prefs.nickname)) tally.side = 2;
        if (tally.side != 0) {
            // The texts differ in their first two bytes (folded), so one of
            // them at most is compared in full.
            const unsigned char first = FoldByte(static_cast<unsigned char>(msg.resultText[0]));
            for (size_t i = 0; i < sizeof RESULTS / sizeof RESULTS[0]; ++i) {
                if (first != static_cast<unsigned char>(RESULTS[i].text[0]) ||
                    FoldByte(static_cast<unsigned char>(msg.resultText[1])) !=
                        static_cast<unsigned char>(RESULTS[i].text[1])) {
                    continue;
                }
                if (EqualsNoCase(msg.resultText, RESULTS[i].text)) tally.result = static_cast<int8_t>(i);
            }
        }
    }
    if (msg.kindText[0] != '\0') {
        const unsigned char first = FoldByte(static_cast<unsigned char>(msg.kindText[0]));
        for (int i = 0; i < GAME_KIND_COUNT; ++i) {
            // Only a kind that begins with the same letter can be equal.
            if (first != FoldByte(static_cast<unsigned char>(GAME_KINDS[i][0]))) continue;
            if (EqualsNoCase(msg.kindText, GAME_KINDS[i])) {
                tally.kind = static_cast<int8_t>(i);
                break;
            }
        }
    }
    return tally;
}

void AddTally(QuendalState& state, ScanRun& run, const GameTally& tally) {
    if (tally.side != 0) {
        PlayerStats& stats = state.stats;
        stats.played++;
        if (tally.result >= 0) {
            (stats.*(tally.side == 1 ? RESULTS[tally.result].asWhite : RESULTS[tally.result].asBlack))++;
        }
    }
    if (tally.kind >= 0) run.KindCounts[tally.kind]++;
}

void TallyGame(const Preferences& prefs, QuendalState& state, ScanRun& run, const MessageScan& msg) {
    AddTally(state, run, TallyOf(prefs, msg));
}

void AppendSummary(const Preferences& prefs, QuendalState& state, const ScanRun& run,
                   ShellServices& shell) {
    if (prefs.nickname[0] == '\0') return;

    char line[REPORT_LINE_BUFFER];
    shell.ReportListAppend(RULE_60);

    char* kinds = state.textBuffer;
    const size_t kindsSize = sizeof state.textBuffer;
    CopyText(kinds, kindsSize, "Games kind: (");
    for (const KindPiece& piece : KIND_PIECES) {
        const int32_t count = run.KindCounts[piece.kindIndex];
        if (count == 0) continue;
        size_t used = std::strlen(kinds);
        FormatText(kinds + used, kindsSize - used, piece.format, static_cast<int>(count));
    }
    size_t used = std::strlen(kinds);
    FormatText(kinds + used, kindsSize - used, ")");
    shell.ReportListAppend(kinds);

    shell.ReportListAppend("");

    FormatText(line, sizeof line, "%s's games  ", prefs.nickname);
    UpperCaseText(line);
    shell.ReportListAppend(line);
    shell.ReportListAppend("-----------------");

    const PlayerStats& s = state.stats;
    const struct {
        const char* format;
        int32_t value;
    } counts[] = {
        {"Played games = %d", s.played},   {"Won games    = %d", s.won},
        {"Drawn games  = %d", s.drawn},    {"Lost games   = %d", s.lost},
        {"Adjourned    = %d", s.adjourned}, {"Aborted      = %d", s.aborted},
    };
    for (const auto& count : counts) {
        FormatText(line, sizeof line, count.format, static_cast<int>(count.value));
        shell.ReportListAppend(line);
    }
    shell.ReportListRedraw();
}

void InsertReportHead(const Preferences& prefs, QuendalState& state, const ScanRun& run,
                      ShellServices& shell) {
    if (run.firstGameDate[0] != '\0' && run.lastGameDate[0] != '\0') {
        if (EqualsNoCase(run.firstGameDate, run.lastGameDate)) {
            FormatText(state.scanStamp, sizeof state.scanStamp, "played in date: %s",
                       FormatGameDate(run.firstGameDate));
        } else {
            char first[80];
            CopyText(first, sizeof first, FormatGameDate(run.firstGameDate));
            FormatText(state.scanStamp, sizeof state.scanStamp, "of period: [%s] - [%s]", first,
                       FormatGameDate(run.lastGameDate));
        }
    }
    FormatText(state.textBuffer, sizeof state.textBuffer, "%s's games %s", prefs.nickname,
               state.scanStamp);
    shell.ReportListInsert(0, state.textBuffer);
    shell.ReportListInsert(1, RULE_60);
    shell.ReportListRedraw();
}
