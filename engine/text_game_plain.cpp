// The plain form of the text-game conversion: the reference that the fast
// one (engine/text_game_pgn.cpp) must agree with byte for byte. It keeps its
// words, moves and tag values in strings and vectors of their own, and
// searches the whole text for what would show another mail.
#include "engine/text_game_pgn.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/calendar.h"
#include "engine/text.h"
#include "engine/text_game_lines.h"

namespace {

using namespace text_game;
// Room made at once for the word lists and the moves of a game, so that the
// usual game fills them without a reallocation (allocating costs far more in
// the Windows build's C library than the conversion itself).
constexpr size_t WORDS_AT_ONCE = 16;
constexpr size_t MOVES_AT_ONCE = 256;
constexpr size_t GAME_AT_ONCE = 16 * 1024;

std::string LowerCase(Text text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
    return lower;
}

struct EndLine {
    std::vector<Text> commentWords;  // the end text's words
    bool hasComment = false;
    Text result;
};

// "{end text} result", or the result alone.
bool ReadEndLine(Text line, EndLine& endLine) {
    Text rest = TrimLeft(line);
    if (!rest.empty() && rest.front() == '{') {
        size_t close = rest.find('}');
        if (close == Text::npos) return false;
        Text comment = rest.substr(1, close - 1);
        endLine.hasComment = true;
        endLine.commentWords.reserve(WORDS_AT_ONCE);
        for (Text word = NextWord(comment); !word.empty(); word = NextWord(comment))
            endLine.commentWords.push_back(word);
        rest.remove_prefix(close + 1);
    }
    endLine.result = NextWord(rest);
    return IsResultToken(endLine.result) && NextWord(rest).empty();
}

// Whether the text holds more than the one game of the table: another mail
// (its envelope line or headers, or a Subject anywhere, as the scan finds
// it) or a players' line that names other players. A game text runs on to
// the next separator that the scan finds, so it may hold whole mails that
// follow; converting only the table would drop them.
bool HoldsMoreThanTheGame(Text text, Text white, Text black) {
    if (FindFold(text, "subject:") != Text::npos) return true;
    LineCursor cursor{text};
    Text line;
    while (cursor.Next(line)) {
        for (const char* header : MAIL_HEADERS) {
            if (StartsWithFold(line, header)) return true;
        }
        if (FindFold(line, " vs. ") != Text::npos && !NamesThePlayers(line, white, black)) return true;
    }
    return false;
}

std::string TwoDigits(long value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// 1999.09.28 (or with - or / between the numbers).
bool ReadNumericDate(Text word, std::string& date) {
    if (word.size() != 10 || !IsDigits(word.substr(0, 4)) || !IsDigits(word.substr(5, 2)) ||
        !IsDigits(word.substr(8, 2)))
        return false;
    char sep = word[4];
    if ((sep != '.' && sep != '-' && sep != '/') || word[7] != sep) return false;
    long month = (word[5] - '0') * 10 + (word[6] - '0');
    long day = (word[8] - '0') * 10 + (word[9] - '0');
    if (!ValidDate(month, day)) return false;
    date = std::string(word.substr(0, 4)) + "." + TwoDigits(month) + "." + TwoDigits(day);
    return true;
}

// Sun Mar 23, 3:28 CST 1997: an optional weekday, the month, the day, and the
// first four-digit word after them as the year.
bool ReadWordDate(Text text, std::string& date) {
    std::vector<Text> words;
    words.reserve(WORDS_AT_ONCE);
    for (Text w = NextWord(text); !w.empty(); w = NextWord(text)) {
        while (!w.empty() && w.back() == ',') w.remove_suffix(1);
        if (!w.empty()) words.push_back(w);
    }
    size_t i = 0;
    if (i < words.size()) {
        for (const char* weekday : WEEKDAY_ABBREVS) {
            if (EqualsFold(words[i], weekday)) {
                ++i;
                break;
            }
        }
    }
    if (i + 1 >= words.size()) return false;
    long month = 0;
    for (long m = 0; m < 12; ++m) {
        if (EqualsFold(words[i], MONTH_ABBREVS[m])) month = m + 1;
    }
    long day = 0;
    if (month == 0 || words[i + 1].size() > 2 || !ReadSmallNumber(words[i + 1], day) ||
        !ValidDate(month, day))
        return false;
    for (size_t y = i + 2; y < words.size(); ++y) {
        if (words[y].size() == 4 && IsDigits(words[y])) {
            date = std::string(words[y]) + "." + TwoDigits(month) + "." + TwoDigits(day);
            return true;
        }
    }
    return false;
}

std::string GameDate(Text dateText) {
    std::string date;
    Text rest = dateText;
    if (ReadNumericDate(NextWord(rest), date) || ReadWordDate(dateText, date)) return date;
    return "????.??.??";
}

struct MatchLine {
    std::string event = "?";
    std::string variant;      // empty for games played by the usual rules
    std::string timeControl;  // empty when the clock cannot be read
};

// "Rated Blitz match, initial time: 3 minutes, increment: 0 seconds."
// Event: the words up to the word "match", in lower case and one space apart.
void ReadMatchLine(Text line, MatchLine& match) {
    std::vector<Text> words;
    words.reserve(WORDS_AT_ONCE);
    Text rest = line;
    for (Text w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
        Text bare = w;
        while (!bare.empty() && (bare.back() == ',' || bare.back() == '.' || bare.back() == ':'))
            bare.remove_suffix(1);
        if (EqualsFold(bare, "match")) {
            std::string event;
            for (Text before : words) event += LowerCase(before) + " ";
            match.event = event + "match";
            if (!words.empty()) {
                std::string kind = LowerCase(words.back());
                for (const char* variant : VARIANT_KINDS) {
                    if (kind.compare(0, Text(variant).size(), variant) == 0) match.variant = kind;
                }
            }
            break;
        }
        words.push_back(w);
    }
    long minutes = 0, seconds = 0;
    if (ReadClockPart(line, "initial time:", "min", minutes) &&
        ReadClockPart(line, "increment:", "sec", seconds)) {
        match.timeControl = (minutes == 0 && seconds == 0)
                                ? std::string("-")
                                : std::to_string(minutes * 60) + "+" + std::to_string(seconds);
    }
}

// Appends [name "value"] with " and \ escaped; false when the value is too
// long for a PGN string.
bool AppendTag(std::string& pgn, const char* name, Text value) {
    std::string escaped;
    for (char c : value) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    if (escaped.size() > MAX_TAG_VALUE) return false;
    pgn += '[';
    pgn += name;
    pgn += " \"";
    pgn += escaped;
    pgn += "\"]\r\n";
    return true;
}

// ---- the four steps of the conversion ----

// The rows, numbered from 1 without a gap (only the last may hold White's
// move alone), then the end line with the result, after blank lines if any.
// False when a row is broken or the end line is missing.
bool ReadRows(LineCursor& cursor, std::vector<Text>& moves, EndLine& endLine) {
    moves.reserve(MOVES_AT_ONCE);
    long expected = 1;
    bool whiteAlone = false;
    Text line;
    bool haveLine = false;
    while ((haveLine = cursor.Next(line))) {
        Text white, black;
        const RowKind kind = ReadRow(line, expected, white, black);
        if (kind == RowKind::NotRow) break;
        if (kind == RowKind::Broken || whiteAlone) return false;
        moves.push_back(white);
        if (kind == RowKind::Full) {
            moves.push_back(black);
        } else {
            whiteAlone = true;
        }
        ++expected;
    }
    while (haveLine && IsBlankLine(line)) haveLine = cursor.Next(line);
    return haveLine && ReadEndLine(line, endLine);
}

// The seven standard tags, the ratings that are numbers, then Variant and
// TimeControl unless stripRecentTags; the empty line after them. False when
// the players' line does not agree with the table or a value is too long.
bool WriteTags(const TableSetting& setting, const EndLine& endLine, bool stripRecentTags, std::string& pgn) {
    Text white = setting.headerWhite, black = setting.headerBlack, whiteRating, blackRating;
    std::string date = "????.??.??";
    if (setting.havePlayers) {
        PlayersLine players;
        if (!ReadPlayersLine(setting.playersText, players) || !StartsWithFold(players.white, setting.headerWhite) ||
            !StartsWithFold(players.black, setting.headerBlack))
            return false;
        white = players.white;
        black = players.black;
        whiteRating = players.whiteRating;
        blackRating = players.blackRating;
        date = GameDate(players.dateText);
    }
    MatchLine match;
    if (setting.haveMatch) ReadMatchLine(setting.matchText, match);

    bool fits = AppendTag(pgn, "Event", match.event) && AppendTag(pgn, "Site", "?") &&
                AppendTag(pgn, "Date", date) && AppendTag(pgn, "Round", "-") &&
                AppendTag(pgn, "White", white) && AppendTag(pgn, "Black", black) &&
                AppendTag(pgn, "Result", endLine.result);
    if (fits && IsRatingNumber(whiteRating)) fits = AppendTag(pgn, "WhiteElo", whiteRating);
    if (fits && IsRatingNumber(blackRating)) fits = AppendTag(pgn, "BlackElo", blackRating);
    if (fits && !stripRecentTags && !match.variant.empty()) fits = AppendTag(pgn, "Variant", match.variant);
    if (fits && !stripRecentTags && !match.timeControl.empty())
        fits = AppendTag(pgn, "TimeControl", match.timeControl);
    if (!fits) return false;
    pgn += "\r\n";
    return true;
}

// The moves with their numbers, the end text as a comment (whole on one
// line when it fits in one, else broken between its words) and the result.
// False when a token is longer than a movetext line.
bool WriteMoves(const std::vector<Text>& moves, const EndLine& endLine, std::string& pgn) {
    MovetextWriter movetext(pgn);
    for (size_t i = 0; i < moves.size(); ++i) {
        if (i % 2 == 0 && !movetext.Add(std::to_string(i / 2 + 1) + ".")) return false;
        if (!movetext.Add(moves[i])) return false;
    }
    if (endLine.hasComment) {
        const std::vector<Text>& words = endLine.commentWords;
        std::string comment = "{";
        for (size_t i = 0; i < words.size(); ++i) comment += (i == 0 ? "" : " ") + std::string(words[i]);
        comment += "}";
        if (comment.size() <= MAX_MOVETEXT_LINE || words.size() < 2) {
            if (!movetext.Add(comment)) return false;
        } else {
            for (size_t i = 0; i < words.size(); ++i) {
                std::string token = (i == 0 ? "{" : "") + std::string(words[i]) + (i + 1 == words.size() ? "}" : "");
                if (!movetext.Add(token)) return false;
            }
        }
    }
    return movetext.Add(endLine.result);
}

}  // namespace

bool ConvertTextGamePlain(const char* begin, const char* end, bool stripRecentTags, std::string& out) {
    if (begin == nullptr || end == nullptr || end < begin) return false;
    const Text text(begin, static_cast<size_t>(end - begin));
    // The move table's rule line begins with "--": a text without two dashes
    // in a row holds no table, and is turned down before it is read line by
    // line.
    if (text.find("--") == Text::npos) return false;

    LineCursor cursor{text};
    TableSetting setting;
    if (!FindTable(cursor, setting)) return false;
    std::vector<Text> moves;
    EndLine endLine;
    if (!ReadRows(cursor, moves, endLine)) return false;
    // Converting must never drop text that a reader would miss.
    if (HoldsAnotherTable(cursor) ||
        HoldsMoreThanTheGame(cursor.text, setting.headerWhite, setting.headerBlack)) {
        return false;
    }

    // Room for the usual game at once: its movetext is shorter than the
    // table it comes from.
    std::string pgn;
    pgn.reserve(std::min(text.size(), GAME_AT_ONCE) + 1024);
    if (!WriteTags(setting, endLine, stripRecentTags, pgn) || !WriteMoves(moves, endLine, pgn)) return false;
    out.swap(pgn);
    return true;
}
