// How a chess server's plain-text game reads: its lines, words and tokens
// (moves, clock times, results), the move table's header, rule and rows,
// and the players' line, and how the moves are laid out in PGN lines.
// Shared by the conversion (engine/text_game_pgn.cpp)
// and its plain reference form (engine/text_game_plain.cpp). Everything works
// on std::string_view pieces of the text, so no byte outside it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text.h"

namespace text_game {

using Text = std::string_view;

constexpr size_t MAX_MOVETEXT_LINE = 79;  // movetext lines stay under 80 columns
constexpr size_t MAX_TAG_VALUE = 255;     // the longest string a PGN reader must accept
constexpr size_t MAX_NUMBER_DIGITS = 6;   // move numbers, minutes and seconds

inline const char* const VARIANT_KINDS[] = {"wild",   "bughouse", "crazyhouse", "suicide",
                                            "losers", "atomic",   "giveaway"};

// Space, tab, CR, LF and the other control bytes separate words.
inline bool IsBlank(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool EqualsFold(Text a, Text b) { return a.size() == b.size() && EqualsFolded(a.data(), b.data(), a.size()); }

inline bool StartsWithFold(Text text, Text prefix) {
    return text.size() >= prefix.size() && EqualsFold(text.substr(0, prefix.size()), prefix);
}

inline size_t FindFold(Text text, Text pattern) {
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


inline Text TrimLeft(Text t) {
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    return t;
}

inline Text TrimRight(Text t) {
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    return t;
}

// The next run of non-blank bytes of rest; rest moves past it. Empty when
// only blanks are left.
inline Text NextWord(Text& rest) {
    rest = TrimLeft(rest);
    size_t n = 0;
    while (n < rest.size() && !IsBlank(rest[n])) ++n;
    Text word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
}

inline bool IsDigits(Text t) {
    if (t.empty()) return false;
    for (char c : t) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// A number of at most six digits, and nothing else.
inline bool ReadSmallNumber(Text t, long& value) {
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

inline bool IsBlankLine(Text line) { return TrimLeft(line).empty(); }

inline bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
inline bool IsRank(char c) { return c >= '1' && c <= '8'; }
inline bool IsPieceLetter(char c) { return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N'; }

// A move as the server writes it: SAN piece and pawn moves, castling,
// promotions (K too, for the variants that allow it), drops such as P@e4 for
// crazyhouse and bughouse, each with an optional + or # after it. Only the
// form is checked, not whether the move is legal.
inline bool IsMoveToken(Text t) {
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
inline bool IsClockToken(Text t) {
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

inline bool IsResultToken(Text t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

// "Move", White's name and Black's name, nothing else.
inline bool ReadMoveHeader(Text line, Text& white, Text& black) {
    Text rest = line;
    if (!EqualsFold(NextWord(rest), "Move")) return false;
    white = NextWord(rest);
    black = NextWord(rest);
    return !white.empty() && !black.empty() && NextWord(rest).empty();
}

// The rule of dashes under the header.
inline bool IsRuleLine(Text line) {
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
inline RowKind ReadRow(Text line, long expected, Text& white, Text& black) {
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


struct PlayersLine {
    Text white, whiteRating, black, blackRating;
    Text dateText;  // what follows "---", if anything
};

// "White (rating) vs. Black (rating) --- date". The White name is the word
// just before " vs. " (or before White's rating), so words in front of it,
// such as "Game 12:", do not become part of it.
inline bool ReadPlayersLine(Text line, PlayersLine& players) {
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
inline bool NamesThePlayers(Text line, Text white, Text black) {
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
inline const char* const MAIL_HEADERS[] = {"From ", "From:", "Date:", "Return-path:", "Received:",
                                    "Message-ID:"};


// A rating is written as an Elo only when it is a plain positive number.
inline bool IsRatingNumber(Text rating) {
    return IsDigits(rating) && rating.size() <= 5 && rating[0] != '0';
}


inline bool ValidDate(long month, long day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }


// The number after label and the unit word after that number.
inline bool ReadClockPart(Text line, Text label, Text unit, long& value) {
    size_t at = FindFold(line, label);
    if (at == Text::npos) return false;
    Text rest = line.substr(at + label.size());
    return ReadSmallNumber(NextWord(rest), value) && StartsWithFold(NextWord(rest), unit);
}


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
inline bool TableStartsAt(Text line, LineCursor& cursor, Text& white, Text& black) {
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
inline bool FindTable(LineCursor& cursor, TableSetting& setting) {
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


// Whether the rest of the text after the end line holds a second table,
// which converting the first one only would lose.
inline bool HoldsAnotherTable(LineCursor cursor) {
    Text line, white, black;
    while (cursor.Next(line)) {
        if (TableStartsAt(line, cursor, white, black)) return true;
    }
    return false;
}

// Lays out movetext tokens in lines of at most 79 characters, appended to
// the PGN text being written.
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
        pgn_.append(token.data(), token.size());
        return true;
    }

private:
    std::string& pgn_;
    size_t lineStart_;
};

}  // namespace text_game
