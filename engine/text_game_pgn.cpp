// Turns a chess server's plain-text game (its move table) into a PGN game.
// Everything works on std::string_view pieces of [begin, end), so no byte
// outside that range is ever looked at.
#include "engine/text_game_pgn.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/calendar.h"
#include "engine/text.h"

namespace {

using Text = std::string_view;

constexpr size_t MAX_MOVETEXT_LINE = 79;  // movetext lines stay under 80 columns
constexpr size_t MAX_TAG_VALUE = 255;     // the longest string a PGN reader must accept
constexpr size_t MAX_NUMBER_DIGITS = 6;   // move numbers, minutes and seconds
// Room made at once for the word lists and the moves of a game, so that the
// usual game fills them without a reallocation (allocating costs far more in
// the Windows build's C library than the conversion itself).
constexpr size_t WORDS_AT_ONCE = 16;
constexpr size_t MOVES_AT_ONCE = 256;
constexpr size_t GAME_AT_ONCE = 16 * 1024;

const char* const VARIANT_KINDS[] = {"wild",   "bughouse", "crazyhouse", "suicide",
                                     "losers", "atomic",   "giveaway"};

// Space, tab, CR, LF and the other control bytes separate words.
bool IsBlank(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EqualsFold(Text a, Text b) { return a.size() == b.size() && EqualsFolded(a.data(), b.data(), a.size()); }

bool StartsWithFold(Text text, Text prefix) {
    return text.size() >= prefix.size() && EqualsFold(text.substr(0, prefix.size()), prefix);
}

size_t FindFold(Text text, Text pattern) {
    if (pattern.size() > text.size()) return Text::npos;
    if (pattern.empty()) return 0;
    // Only the positions whose byte folds to the pattern's first are compared.
    const unsigned char first = FoldByte(static_cast<unsigned char>(pattern[0]));
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        if (FoldByte(static_cast<unsigned char>(text[i])) == first &&
            EqualsFold(text.substr(i, pattern.size()), pattern))
            return i;
    }
    return Text::npos;
}

std::string LowerCase(Text text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
    return lower;
}

Text TrimLeft(Text t) {
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    return t;
}

Text TrimRight(Text t) {
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    return t;
}

// The next run of non-blank bytes of rest; rest moves past it. Empty when
// only blanks are left.
Text NextWord(Text& rest) {
    rest = TrimLeft(rest);
    size_t n = 0;
    while (n < rest.size() && !IsBlank(rest[n])) ++n;
    Text word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
}

bool IsDigits(Text t) {
    if (t.empty()) return false;
    for (char c : t) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// A number of at most six digits, and nothing else.
bool ReadSmallNumber(Text t, long& value) {
    if (t.empty() || t.size() > MAX_NUMBER_DIGITS) return false;
    const char* p = t.data();
    uint64_t read = 0;
    if (ReadDigits(p, t.data() + t.size(), MAX_NUMBER_DIGITS, read) != t.size()) return false;
    value = static_cast<long>(read);
    return true;
}

// Walks the text line by line. A line is given without its LF and without a
// CR before that LF; the last line may lack its LF.
struct LineCursor {
    Text text;
    size_t pos = 0;

    bool Next(Text& line) {
        if (pos >= text.size()) return false;
        size_t lf = text.find('\n', pos);
        size_t stop = lf == Text::npos ? text.size() : lf;
        line = text.substr(pos, stop - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = lf == Text::npos ? text.size() : lf + 1;
        return true;
    }
};

bool IsBlankLine(Text line) { return TrimLeft(line).empty(); }

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }
bool IsPieceLetter(char c) { return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N'; }

// A move as the server writes it: SAN piece and pawn moves, castling,
// promotions (K too, for the variants that allow it), drops such as P@e4 for
// crazyhouse and bughouse, each with an optional + or # after it. Only the
// form is checked, not whether the move is legal.
bool IsMoveToken(Text t) {
    if (!t.empty() && (t.back() == '+' || t.back() == '#')) t.remove_suffix(1);
    if (t == "O-O" || t == "O-O-O") return true;
    if (t.size() == 4 && t[1] == '@') {
        char piece = t[0];
        return (piece == 'P' || (IsPieceLetter(piece) && piece != 'K')) && IsFile(t[2]) && IsRank(t[3]);
    }
    if (t.empty()) return false;
    if (IsPieceLetter(t[0])) {
        Text body = t.substr(1);
        if (body.size() < 2 || !IsFile(body[body.size() - 2]) || !IsRank(body.back())) return false;
        body.remove_suffix(2);
        if (!body.empty() && body.back() == 'x') body.remove_suffix(1);
        if (!body.empty() && IsFile(body.front())) body.remove_prefix(1);
        if (!body.empty() && IsRank(body.front())) body.remove_prefix(1);
        return body.empty();
    }
    bool promotes = false;
    if (t.size() >= 2 && t[t.size() - 2] == '=') {
        if (!IsPieceLetter(t.back())) return false;
        promotes = true;
        t.remove_suffix(2);
    }
    char target = 0;
    if (t.size() == 2 && IsFile(t[0]) && IsRank(t[1])) {
        target = t[1];
    } else if (t.size() == 4 && IsFile(t[0]) && t[1] == 'x' && IsFile(t[2]) && IsRank(t[3]) &&
               (t[0] - t[2] == 1 || t[2] - t[0] == 1)) {
        target = t[3];
    } else {
        return false;
    }
    // A pawn that reaches the last rank promotes, and only there.
    return promotes == (target == '1' || target == '8');
}

// A clock time in parentheses, such as (0:04) or (1:02.345).
bool IsClockToken(Text t) {
    if (t.size() < 3 || t.front() != '(' || t.back() != ')') return false;
    bool digit = false;
    for (char c : t.substr(1, t.size() - 2)) {
        if (IsDigit(c)) {
            digit = true;
        } else if (c != ':' && c != '.') {
            return false;
        }
    }
    return digit;
}

bool IsResultToken(Text t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

// "Move", White's name and Black's name, nothing else.
bool ReadMoveHeader(Text line, Text& white, Text& black) {
    Text rest = line;
    if (!EqualsFold(NextWord(rest), "Move")) return false;
    white = NextWord(rest);
    black = NextWord(rest);
    return !white.empty() && !black.empty() && NextWord(rest).empty();
}

// The rule of dashes under the header.
bool IsRuleLine(Text line) {
    Text t = TrimLeft(TrimRight(line));
    if (t.size() < 2 || t[0] != '-' || t[1] != '-') return false;
    for (char c : t) {
        if (c != '-' && !IsBlank(c)) return false;
    }
    return true;
}

enum class RowKind {
    NotRow,     // the line does not begin with a move number: the rows have ended
    Broken,     // a numbered line that is not the expected row of moves
    Full,       // White's and Black's move
    WhiteOnly,  // White's move alone
};

// A row: its number and a full stop, White's move with an optional clock
// time, then optionally Black's move with an optional clock time.
RowKind ReadRow(Text line, long expected, Text& white, Text& black) {
    Text rest = line;
    Text number = NextWord(rest);
    if (number.empty() || !IsDigit(number[0]) || IsResultToken(number)) return RowKind::NotRow;
    long value = 0;
    if (number.back() != '.' || !ReadSmallNumber(number.substr(0, number.size() - 1), value) ||
        value != expected)
        return RowKind::Broken;
    white = NextWord(rest);
    if (!IsMoveToken(white)) return RowKind::Broken;
    Text word = NextWord(rest);
    if (IsClockToken(word)) word = NextWord(rest);
    if (word.empty()) return RowKind::WhiteOnly;
    if (!IsMoveToken(word)) return RowKind::Broken;
    black = word;
    word = NextWord(rest);
    if (IsClockToken(word)) word = NextWord(rest);
    return word.empty() ? RowKind::Full : RowKind::Broken;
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

struct PlayersLine {
    Text white, whiteRating, black, blackRating;
    Text dateText;  // what follows "---", if anything
};

// "White (rating) vs. Black (rating) --- date". The White name is the word
// just before " vs. " (or before White's rating), so words in front of it,
// such as "Game 12:", do not become part of it.
bool ReadPlayersLine(Text line, PlayersLine& players) {
    size_t vs = FindFold(line, " vs. ");
    if (vs == Text::npos) return false;
    Text left = TrimRight(line.substr(0, vs));
    if (!left.empty() && left.back() == ')') {
        size_t open = left.rfind('(');
        if (open == Text::npos) return false;
        players.whiteRating = left.substr(open + 1, left.size() - open - 2);
        left = TrimRight(left.substr(0, open));
    }
    size_t start = left.size();
    while (start > 0 && !IsBlank(left[start - 1])) --start;
    players.white = left.substr(start);

    Text right = TrimLeft(line.substr(vs + 5));
    size_t n = 0;
    while (n < right.size() && !IsBlank(right[n]) && right[n] != '(') ++n;
    players.black = right.substr(0, n);
    right = TrimLeft(right.substr(n));
    if (!right.empty() && right.front() == '(') {
        size_t close = right.find(')');
        if (close == Text::npos) return false;
        players.blackRating = right.substr(1, close - 1);
        right = TrimLeft(right.substr(close + 1));
    }
    if (right.substr(0, 3) == "---") players.dateText = TrimLeft(TrimRight(right.substr(3)));
    return !players.white.empty() && !players.black.empty();
}

// Whether a line holding " vs. " names the table's players: the word just
// before " vs. " (without White's rating in parentheses and without an
// opening parenthesis) must begin with White's name, the word after it (up
// to a blank or a parenthesis) with Black's. "Game 12 (Anna vs. Bruno)"
// names Anna and Bruno.
bool NamesThePlayers(Text line, Text white, Text black) {
    size_t vs = FindFold(line, " vs. ");
    Text left = TrimRight(line.substr(0, vs));
    if (!left.empty() && left.back() == ')') {
        size_t open = left.rfind('(');
        if (open != Text::npos) left = TrimRight(left.substr(0, open));
    }
    size_t start = left.size();
    while (start > 0 && !IsBlank(left[start - 1])) --start;
    Text before = left.substr(start);
    while (!before.empty() && before.front() == '(') before.remove_prefix(1);
    Text right = TrimLeft(line.substr(vs + 5));
    size_t n = 0;
    while (n < right.size() && !IsBlank(right[n]) && right[n] != '(' && right[n] != ')') ++n;
    return StartsWithFold(before, white) && StartsWithFold(right.substr(0, n), black);
}

// The lines that begin a mail: its envelope line and the headers that
// every mail client writes at its top.
const char* const MAIL_HEADERS[] = {"From ", "From:", "Date:", "Return-path:", "Received:",
                                    "Message-ID:"};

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

// A rating is written as an Elo only when it is a plain positive number.
bool IsRatingNumber(Text rating) {
    return IsDigits(rating) && rating.size() <= 5 && rating[0] != '0';
}

std::string TwoDigits(long value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

bool ValidDate(long month, long day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }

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

// The number after label and the unit word after that number.
bool ReadClockPart(Text line, Text label, Text unit, long& value) {
    size_t at = FindFold(line, label);
    if (at == Text::npos) return false;
    Text rest = line.substr(at + label.size());
    return ReadSmallNumber(NextWord(rest), value) && StartsWithFold(NextWord(rest), unit);
}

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

// Lays out movetext tokens in lines of at most 79 characters.
class MovetextWriter {
public:
    explicit MovetextWriter(std::string& pgn) : pgn_(pgn), lineStart_(pgn.size()) {}

    bool Add(Text token) {
        if (token.size() > MAX_MOVETEXT_LINE) return false;
        size_t lineLength = pgn_.size() - lineStart_;
        if (lineLength > 0) {
            if (lineLength + 1 + token.size() > MAX_MOVETEXT_LINE) {
                pgn_ += "\r\n";
                lineStart_ = pgn_.size();
            } else {
                pgn_ += ' ';
            }
        }
        pgn_ += token;
        return true;
    }

private:
    std::string& pgn_;
    size_t lineStart_;
};

// ---- the four steps of the conversion ----

// What the text says around its move table.
struct TableSetting {
    Text headerWhite, headerBlack;  // the names of the table's "Move" header
    Text playersText;               // the nearest " vs. " line before the table
    Text matchText;                 // the line after it, which names the match
    bool havePlayers = false;
    bool haveMatch = false;
};

// A "Move" header with its rule of dashes on the next line: cursor moves
// past the rule when there is one.
bool TableStartsAt(Text line, LineCursor& cursor, Text& white, Text& black) {
    if (!ReadMoveHeader(line, white, black)) return false;
    LineCursor peek = cursor;
    Text rule;
    if (!peek.Next(rule) || !IsRuleLine(rule)) return false;
    cursor = peek;
    return true;
}

// Finds the header and its rule; the nearest " vs. " line before them is
// the players' line, and the line after it names the match. cursor ends
// just after the rule. False when the text holds no table.
bool FindTable(LineCursor& cursor, TableSetting& setting) {
    Text line;
    bool afterPlayers = false;
    while (cursor.Next(line)) {
        if (TableStartsAt(line, cursor, setting.headerWhite, setting.headerBlack)) return true;
        if (afterPlayers) {
            setting.matchText = line;
            setting.haveMatch = true;
        }
        afterPlayers = false;
        if (FindFold(line, " vs. ") != Text::npos) {
            setting.playersText = line;
            setting.havePlayers = true;
            setting.haveMatch = false;
            afterPlayers = true;
        }
    }
    return false;
}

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

// Whether the rest of the text after the end line holds a second table,
// which converting the first one only would lose.
bool HoldsAnotherTable(LineCursor cursor) {
    Text line, white, black;
    while (cursor.Next(line)) {
        if (TableStartsAt(line, cursor, white, black)) return true;
    }
    return false;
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

bool ConvertTextGame(const char* begin, const char* end, bool stripRecentTags, std::string& out) {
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
