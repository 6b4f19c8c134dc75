// The result and rating filters, tag blanking and the PGN output.
#include <cstring>

#include <string>

#include "engine/game_reading.h"
#include "engine/scan.h"
#include "engine/text_game_pgn.h"
#include "engine/text.h"
#include "platform/threads.h"

namespace {

const char* const KEPT_TAGS[] = {"Event", "Site",     "Date",     "Round",     "White", "Black",
                                 "Result", "Eco",     "WhiteElo", "BlackElo", "Annotator", "FEN"};
constexpr size_t KEPT_COUNT = sizeof KEPT_TAGS / sizeof KEPT_TAGS[0];

// The kept names by their first letter, folded, and their lengths: a tag
// name is compared in full only with the kept names that begin with its own
// first letter.
struct KeptByFirstLetter {
    uint16_t names[256] = {};  // bit i: KEPT_TAGS[i] begins with this letter
    size_t length[KEPT_COUNT];
    FoldedWord16 word[KEPT_COUNT];  // each name folded (none is longer than 16 bytes)
    KeptByFirstLetter() {
        for (size_t i = 0; i < KEPT_COUNT; ++i) {
            names[FoldByte(static_cast<unsigned char>(KEPT_TAGS[i][0]))] |= static_cast<uint16_t>(1u << i);
            length[i] = std::strlen(KEPT_TAGS[i]);
            word[i] = FoldedWord16(KEPT_TAGS[i], length[i]);
        }
    }
};
const KeptByFirstLetter KEPT;

// 1 when the tag name at name begins with one of KEPT_TAGS, letter case
// ignored; the bytes before end may be read (eight at a time where 16 of
// them are left).
bool IsKeptTag(const char* name, const char* end) {
    const bool wide = end - name >= 16;
    for (unsigned left = KEPT.names[FoldByte(static_cast<unsigned char>(name[0]))]; left != 0; left &= left - 1) {
        const unsigned i = static_cast<unsigned>(__builtin_ctz(left));
        if (wide ? KEPT.word[i].At(name) : EqualsFolded(name, KEPT_TAGS[i], KEPT.length[i])) return true;
    }
    return false;
}

// Finishing the line: every NUL among its 100 positions becomes a space, the
// gaps between the columns are spaces and the line ends at position 60.
void FinishGameLine(char* gameLine) {
    // Written without a branch: where the NULs lie differs from line to line.
    for (size_t i = 0; i < GAME_LINE_SIZE; ++i) {
        const char c = gameLine[i];
        gameLine[i] = c == '\0' ? ' ' : c;
    }
    gameLine[BLACK_COLUMN - 1] = ' ';
    gameLine[KIND_COLUMN - 1] = ' ';
    gameLine[RESULT_COLUMN - 1] = ' ';
    gameLine[GAME_LINE_WIDTH] = '\0';
}

void WidenDateRange(ScanRun& run, const char* gameDate) {
    if (gameDate[0] == '\0') return;
    if (run.firstGameDate[0] == '\0' || CompareUpper(gameDate, run.firstGameDate) < 0) {
        CopyText(run.firstGameDate, sizeof run.firstGameDate, gameDate);
    }
    if (run.lastGameDate[0] == '\0' || CompareUpper(gameDate, run.lastGameDate) > 0) {
        CopyText(run.lastGameDate, sizeof run.lastGameDate, gameDate);
    }
}

}  // namespace

void ApplyGameFilters(const Preferences& prefs, MessageScan& msg) {
    if (prefs.skipAborted && EqualsNoCase(msg.resultText, "aborted")) msg.accepted = 0;

    const int32_t minimum = prefs.minOpponentRate;
    if (minimum == 0 || msg.whiteRate < 0 || msg.blackRate < 0) return;
    const bool userWhite = EqualsNoCase(msg.whiteName, prefs.nickname) != 0;
    const bool userBlack = EqualsNoCase(msg.blackName, prefs.nickname) != 0;
    if (userWhite && msg.blackRate < minimum) msg.accepted = 0;
    if (userBlack && msg.whiteRate < minimum) msg.accepted = 0;
    if (!userWhite && !userBlack && (msg.whiteRate < minimum || msg.blackRate < minimum)) {
        msg.accepted = 0;
    }
}

namespace {

// Finds the tag pairs of the game text [start, gameEnd) whose names are not
// kept, and gives each stretch to blank to blank(open, end) in text order.
// Nothing it reads lies in a stretch given before, so the stretches may be
// blanked as they come or afterwards.
template <class Blank>
void FindStrippedTags(char* start, char* gameEnd, const GameTextReading& reading, Blank blank) {
    // The tag pairs end where the move text begins with its first move number.
    char* end = gameEnd;
    if (reading.firstMove != nullptr) end = const_cast<char*>(reading.firstMove) - 2;

    // The next '[' from cursor on: from the reading's brackets while they
    // last, then searched.
    size_t next = 0;
    auto nextBracket = [&](char* cursor) -> char* {
        while (next < reading.bracketCount && reading.brackets[next] < cursor) ++next;
        if (next < reading.bracketCount) return const_cast<char*>(reading.brackets[next]);
        if (reading.bracketsWhole) return nullptr;
        char* from = cursor;
        if (reading.bracketCount > 0 && reading.brackets[reading.bracketCount - 1] >= from) {
            from = const_cast<char*>(reading.brackets[reading.bracketCount - 1]) + 1;
        }
        return from < end ? FindByte(from, static_cast<size_t>(end - from), '[') : nullptr;
    };

    char* cursor = start;
    while (cursor < end) {
        char* open = nextBracket(cursor);
        if (open == nullptr || open >= end) return;
        char* name = open + 1;
        if (IsKeptTag(name, gameEnd)) {
            cursor = name;
            continue;
        }
        // Blank from the '[' through its ']', which may lie past the first
        // move number; a '[' whose ']' does not come before the end of the
        // game text is left as it stands, so the blanking never reaches the
        // next message.
        char* close = FindByte(open, static_cast<size_t>(gameEnd - open), ']');
        if (close == nullptr) {
            cursor = name;
            continue;
        }
        blank(open, close + 1);
        cursor = close + 1;
    }
}

void BlankStretch(char* begin, char* end, ScanLandmarks& landmarks) {
    std::memset(begin, ' ', static_cast<size_t>(end - begin));
    landmarks.Overwritten(begin, end);
}

}  // namespace

void StripRecentTags(char* start, char* gameEnd, ScanLandmarks& landmarks, const GameTextReading& reading) {
    FindStrippedTags(start, gameEnd, reading, [&](char* begin, char* end) { BlankStretch(begin, end, landmarks); });
}

void StripRecentTags(char* start, char* gameEnd, ScanLandmarks& landmarks) {
    GameTextReading reading;
    ReadWholeGameText(start, gameEnd, reading);
    StripRecentTags(start, gameEnd, landmarks, reading);
}

void PrepareGame(const Preferences& prefs, MessageScan& msg, const GameTextReading& reading, std::string& scratch,
                 GameOutputs& outputs, PreparedGame& game) {
    FinishGameLine(msg.GameLine);
    game.bodyStart = msg.bodyStart;
    game.gameEnd = msg.gameEnd;
    std::memcpy(game.gameLine, msg.GameLine, sizeof game.gameLine);
    CopyText(game.gameDate, sizeof game.gameDate, msg.gameDate);

    game.firstBlank = outputs.blanks.size();
    if (msg.hasWhiteTag && prefs.stripRecentTags) {
        FindStrippedTags(msg.bodyStart, msg.gameEnd, reading,
                         [&](char* begin, char* end) { outputs.blanks.push_back(BlankRange{begin, end}); });
    }
    game.blankCount = outputs.blanks.size() - game.firstBlank;

    // A plain-text game mail is a table, not PGN: when its move table reads
    // completely it is written as a PGN game built from it, otherwise as the
    // text stands, so that nothing is lost.
    scratch.clear();
    game.converted = !msg.hasWhiteTag &&
                     ConvertTextGame(msg.bodyStart, msg.gameEnd, prefs.stripRecentTags != 0, scratch);
    game.convertedAt = outputs.converted.size();
    game.convertedLength = game.converted ? scratch.size() : 0;
    if (game.converted) outputs.converted += scratch;
}

void WaitForReadingAhead(ScanRun& run) {
    if (run.readingAhead != nullptr) run.readingAhead->ClearBelow(run, nullptr);
}

void CommitGame(QuendalState& state, ScanRun& run, ScanLandmarks& landmarks, ShellServices& shell,
                const PreparedGame& game, const GameOutputs& outputs) {
    state.counters.gamesFound++;
    WidenDateRange(run, game.gameDate);

    if (run.readingAhead != nullptr) {
        const char* highest = nullptr;
        for (size_t i = game.firstBlank; i < game.firstBlank + game.blankCount; ++i) {
            if (highest == nullptr || outputs.blanks[i].end > highest) highest = outputs.blanks[i].end;
        }
        if (highest != nullptr && highest > run.readingFloor) run.readingAhead->ClearBelow(run, highest);
    }
    for (size_t i = game.firstBlank; i < game.firstBlank + game.blankCount; ++i) {
        const BlankRange& blank = outputs.blanks[i];
        BlankStretch(blank.begin, blank.end, landmarks);
        if (run.blankHigh == nullptr || blank.end > run.blankHigh) run.blankHigh = blank.end;
        if (run.blankHighAhead == nullptr || blank.end > run.blankHighAhead) run.blankHighAhead = blank.end;
    }

    if (game.converted) {
        run.pgnFile.Write(outputs.converted.data() + game.convertedAt, game.convertedLength);
    } else {
        run.pgnFile.Write(game.bodyStart, static_cast<size_t>(game.gameEnd - game.bodyStart));
    }
    run.pgnFile.Write("\r\n\r\n", 4);

    shell.ReportListAppend(game.gameLine);
    run.reportSpool.Add(game.gameLine);
    shell.ReportListRedraw();
}

void OutputGame(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                MessageScan& msg, ShellServices& shell, const GameTextReading& reading) {
    GameOutputs& outputs = run.gameOutputs;
    outputs.blanks.clear();
    outputs.converted.clear();
    PreparedGame game;
    PrepareGame(prefs, msg, reading, run.convertedGame, outputs, game);
    CommitGame(state, run, landmarks, shell, game, outputs);
}

void OutputGame(const Preferences& prefs, QuendalState& state, ScanRun& run, ScanLandmarks& landmarks,
                MessageScan& msg, ShellServices& shell) {
    GameTextReading reading;
    ReadWholeGameText(msg.bodyStart, msg.gameEnd, reading);
    OutputGame(prefs, state, run, landmarks, msg, shell, reading);
}
