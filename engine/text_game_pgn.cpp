// Turns a chess server's plain-text game (its move table) into a PGN game,
// allocating nothing of its own: the moves are views of the text, kept in a
// fixed array (only a game of more than MOVES_HELD moves spills into a
// vector), every other word is read where it stands, and the game is written
// straight into the caller's string. Every answer is that of the plain form
// (engine/text_game_plain.cpp), which the tests hold it to.
//
// The look for another mail in the text (an envelope line, a mail header, a
// Subject, a players' line that names other players) skips the rows of the
// move table: a row is numbers, moves and clock times only, so it can hold
// none of them.
#include "engine/text_game_pgn.h"

#include <cstring>
#include <vector>

#include "engine/calendar.h"
#include "engine/text.h"
#include "engine/text_game_lines.h"

#if defined(QUENDAL_PLAIN_SEARCH)
// The reference build converts with the plain form itself.
bool ConvertTextGame(const char* begin, const char* end, bool stripRecentTags, std::string& out) {
    return ConvertTextGamePlain(begin, end, stripRecentTags, out);
}
#else
namespace {

using namespace text_game;

constexpr size_t MOVES_HELD = 1024;  // moves kept without an allocation
constexpr size_t DATE_SIZE = 11;     // "YYYY.MM.DD" and the NUL

// The moves of the table, in order. The held moves are plain pairs of
// pointer and length, left unset until added: an array of views would be
// cleared whole (16 KiB) for every game converted.
class MoveList {
public:
    void Add(Text move) {
        if (count_ < MOVES_HELD) {
            held_[count_] = HeldMove{move.data(), move.size()};
        } else {
            more_.push_back(move);
        }
        ++count_;
    }
    size_t Count() const { return count_; }
    Text operator[](size_t i) const {
        return i < MOVES_HELD ? Text(held_[i].data, held_[i].size) : more_[i - MOVES_HELD];
    }

private:
    struct HeldMove {
        const char* data;
        size_t size;
    };
    HeldMove held_[MOVES_HELD];
    std::vector<Text> more_;
    size_t count_ = 0;
};

// "{end text} result", or the result alone; the end text's words are read
// from comment when the game is written.
struct EndLine {
    Text comment;
    bool hasComment = false;
    Text result;
};

bool ReadEndLine(Text line, EndLine& endLine) {
    Text rest = TrimLeft(line);
    if (!rest.empty() && rest.front() == '{') {
        size_t close = rest.find('}');
        if (close == Text::npos) return false;
        endLine.comment = rest.substr(1, close - 1);
        endLine.hasComment = true;
        rest.remove_prefix(close + 1);
    }
    endLine.result = NextWord(rest);
    return IsResultToken(endLine.result) && NextWord(rest).empty();
}

// The rows, numbered from 1 without a gap (only the last may hold White's
// move alone), then the end line with the result, after blank lines if any.
// rowsEnd is where the line after the last row begins. False when a row is
// broken or the end line is missing.
bool ReadRows(LineCursor& cursor, MoveList& moves, EndLine& endLine, size_t& rowsEnd) {
    long expected = 1;
    bool whiteAlone = false;
    Text line;
    bool haveLine = false;
    rowsEnd = cursor.pos;
    while ((haveLine = cursor.Next(line))) {
        Text white, black;
        const RowKind kind = ReadRow(line, expected, white, black);
        if (kind == RowKind::NotRow) break;
        if (kind == RowKind::Broken || whiteAlone) return false;
        moves.Add(white);
        if (kind == RowKind::Full) {
            moves.Add(black);
        } else {
            whiteAlone = true;
        }
        ++expected;
        rowsEnd = cursor.pos;
    }
    while (haveLine && IsBlankLine(line)) haveLine = cursor.Next(line);
    return haveLine && ReadEndLine(line, endLine);
}

// Whether a line that is no row of the table shows more than the game: the
// envelope line or a header of another mail, a Subject, or a players' line
// that names other players.
bool LineHoldsMore(Text line, Text white, Text black) {
    for (const char* header : MAIL_HEADERS) {
        if (StartsWithFold(line, header)) return true;
    }
    if (FindFold(line, "subject:") != Text::npos) return true;
    return FindFold(line, " vs. ") != Text::npos && !NamesThePlayers(line, white, black);
}

// The text around the rows [rowsStart, rowsEnd), line by line.
bool HoldsMoreThanTheGame(Text text, size_t rowsStart, size_t rowsEnd, Text white, Text black) {
    LineCursor before{text.substr(0, rowsStart)};
    LineCursor after{text};
    after.pos = rowsEnd;
    Text line;
    while (before.Next(line)) {
        if (LineHoldsMore(line, white, black)) return true;
    }
    while (after.Next(line)) {
        if (LineHoldsMore(line, white, black)) return true;
    }
    return false;
}

void PutTwoDigits(char* at, long value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
}

// "YYYY.MM.DD" from a four-digit year and a valid month and day.
void PutDate(char (&date)[DATE_SIZE], Text year, long month, long day) {
    std::memcpy(date, year.data(), 4);
    date[4] = '.';
    PutTwoDigits(date + 5, month);
    date[7] = '.';
    PutTwoDigits(date + 8, day);
    date[10] = '\0';
}

// 1999.09.28 (or with - or / between the numbers).
bool ReadNumericDate(Text word, char (&date)[DATE_SIZE]) {
    if (word.size() != 10 || !IsDigits(word.substr(0, 4)) || !IsDigits(word.substr(5, 2)) ||
        !IsDigits(word.substr(8, 2)))
        return false;
    char sep = word[4];
    if ((sep != '.' && sep != '-' && sep != '/') || word[7] != sep) return false;
    long month = (word[5] - '0') * 10 + (word[6] - '0');
    long day = (word[8] - '0') * 10 + (word[9] - '0');
    if (!ValidDate(month, day)) return false;
    PutDate(date, word.substr(0, 4), month, day);
    return true;
}

// The words of a date, without the commas after them; a word of commas
// alone is no word.
Text NextDateWord(Text& rest) {
    for (Text w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
        while (!w.empty() && w.back() == ',') w.remove_suffix(1);
        if (!w.empty()) return w;
    }
    return Text();
}

// Sun Mar 23, 3:28 CST 1997: an optional weekday, the month, the day, and the
// first four-digit word after them as the year.
bool ReadWordDate(Text text, char (&date)[DATE_SIZE]) {
    Text rest = text;
    Text first = NextDateWord(rest);
    bool weekday = false;
    if (!first.empty()) {
        for (const char* name : WEEKDAY_ABBREVS) {
            if (EqualsFold(first, name)) {
                weekday = true;
                break;
            }
        }
    }
    const Text monthWord = weekday ? NextDateWord(rest) : first;
    const Text dayWord = NextDateWord(rest);
    if (monthWord.empty() || dayWord.empty()) return false;
    long month = 0;
    for (long m = 0; m < 12; ++m) {
        if (EqualsFold(monthWord, MONTH_ABBREVS[m])) month = m + 1;
    }
    long day = 0;
    if (month == 0 || dayWord.size() > 2 || !ReadSmallNumber(dayWord, day) || !ValidDate(month, day)) return false;
    for (Text y = NextDateWord(rest); !y.empty(); y = NextDateWord(rest)) {
        if (y.size() == 4 && IsDigits(y)) {
            PutDate(date, y, month, day);
            return true;
        }
    }
    return false;
}

void GameDate(Text dateText, char (&date)[DATE_SIZE]) {
    Text rest = dateText;
    if (ReadNumericDate(NextWord(rest), date) || ReadWordDate(dateText, date)) return;
    std::memcpy(date, "????.??.??", DATE_SIZE);
}

// What the line after the players' line says of the match.
struct MatchLine {
    bool named = false;  // it names the match: Event is eventWords, in lower case, and "match"
    Text eventWords;     // the words before the word "match"
    Text variant;        // their last word when it names a variant, else empty
    bool clock = false;  // the clock was read
    long minutes = 0, seconds = 0;
};

bool IsVariantWord(Text word) {
    for (const char* variant : VARIANT_KINDS) {
        const size_t n = std::strlen(variant);
        if (word.size() >= n && EqualsFold(word.substr(0, n), variant)) return true;
    }
    return false;
}

// "Rated Blitz match, initial time: 3 minutes, increment: 0 seconds."
void ReadMatchLine(Text line, MatchLine& match) {
    Text rest = line;
    Text last;
    for (Text w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
        Text bare = w;
        while (!bare.empty() && (bare.back() == ',' || bare.back() == '.' || bare.back() == ':'))
            bare.remove_suffix(1);
        if (EqualsFold(bare, "match")) {
            match.named = true;
            match.eventWords = line.substr(0, static_cast<size_t>(w.data() - line.data()));
            if (!last.empty() && IsVariantWord(last)) match.variant = last;
            break;
        }
        last = w;
    }
    match.clock = ReadClockPart(line, "initial time:", "min", match.minutes) &&
                  ReadClockPart(line, "increment:", "sec", match.seconds);
}

// Appends the decimal digits of value (not negative).
void PutNumber(std::string& pgn, long value) {
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) pgn += digits[--n];
}

// The tag pairs are written one after another; a value too long for a PGN
// string ends the writing.
class TagWriter {
public:
    explicit TagWriter(std::string& pgn) : pgn_(pgn) {}

    // [name "value"] with " and \ escaped.
    void Tag(const char* name, Text value) {
        size_t escaped = value.size();
        for (char c : value) escaped += (c == '"' || c == '\\') ? 1 : 0;
        if (!Open(name, escaped)) return;
        for (char c : value) {
            if (c == '"' || c == '\\') pgn_ += '\\';
            pgn_ += c;
        }
        Close();
    }

    // The Event of a named match: its words in lower case, one blank
    // after each, then "match".
    void EventTag(Text words) {
        size_t length = 5;
        Text rest = words;
        for (Text w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
            length += w.size() + 1;
            for (char c : w) length += (c == '"' || c == '\\') ? 1 : 0;
        }
        if (!Open("Event", length)) return;
        rest = words;
        for (Text w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
            for (char c : w) {
                if (c == '"' || c == '\\') pgn_ += '\\';
                pgn_ += static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
            }
            pgn_ += ' ';
        }
        pgn_ += "match";
        Close();
    }

    // A value written in lower case (the variant: no quote or backslash can
    // begin a variant's name, but the rest of the word may hold them).
    void LowerTag(const char* name, Text value) {
        size_t escaped = value.size();
        for (char c : value) escaped += (c == '"' || c == '\\') ? 1 : 0;
        if (!Open(name, escaped)) return;
        for (char c : value) {
            if (c == '"' || c == '\\') pgn_ += '\\';
            pgn_ += static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
        }
        Close();
    }

    // TimeControl: "-" without any time, else seconds "+" increment.
    void TimeControlTag(long minutes, long seconds) {
        if (!Open("TimeControl", 1)) return;
        if (minutes == 0 && seconds == 0) {
            pgn_ += '-';
        } else {
            PutNumber(pgn_, minutes * 60);
            pgn_ += '+';
            PutNumber(pgn_, seconds);
        }
        Close();
    }

    bool Fits() const { return fits_; }

private:
    bool Open(const char* name, size_t valueLength) {
        if (!fits_) return false;
        if (valueLength > MAX_TAG_VALUE) {
            fits_ = false;
            return false;
        }
        pgn_ += '[';
        pgn_ += name;
        pgn_ += " \"";
        return true;
    }
    void Close() { pgn_ += "\"]\r\n"; }

    std::string& pgn_;
    bool fits_ = true;
};

// The seven standard tags, the ratings that are numbers, then Variant and
// TimeControl unless stripRecentTags; the empty line after them. False when
// the players' line does not agree with the table or a value is too long.
bool WriteTags(const TableSetting& setting, const EndLine& endLine, bool stripRecentTags, std::string& pgn) {
    Text white = setting.headerWhite, black = setting.headerBlack, whiteRating, blackRating;
    char date[DATE_SIZE] = "????.??.??";
    if (setting.havePlayers) {
        PlayersLine players;
        if (!ReadPlayersLine(setting.playersText, players) || !StartsWithFold(players.white, setting.headerWhite) ||
            !StartsWithFold(players.black, setting.headerBlack))
            return false;
        white = players.white;
        black = players.black;
        whiteRating = players.whiteRating;
        blackRating = players.blackRating;
        GameDate(players.dateText, date);
    }
    MatchLine match;
    if (setting.haveMatch) ReadMatchLine(setting.matchText, match);

    TagWriter tags(pgn);
    if (match.named) {
        tags.EventTag(match.eventWords);
    } else {
        tags.Tag("Event", "?");
    }
    tags.Tag("Site", "?");
    tags.Tag("Date", date);
    tags.Tag("Round", "-");
    tags.Tag("White", white);
    tags.Tag("Black", black);
    tags.Tag("Result", endLine.result);
    if (IsRatingNumber(whiteRating)) tags.Tag("WhiteElo", whiteRating);
    if (IsRatingNumber(blackRating)) tags.Tag("BlackElo", blackRating);
    if (!stripRecentTags && !match.variant.empty()) tags.LowerTag("Variant", match.variant);
    if (!stripRecentTags && match.clock) tags.TimeControlTag(match.minutes, match.seconds);
    if (!tags.Fits()) return false;
    pgn += "\r\n";
    return true;
}

// A token of at most MAX_MOVETEXT_LINE characters built in place: longer
// ones are cut, and then never written (Add refuses them).
class Token {
public:
    void Put(char c) {
        if (n_ < sizeof bytes_) bytes_[n_] = c;
        ++n_;
    }
    void Put(Text t) {
        for (char c : t) Put(c);
    }
    Text View() const { return n_ <= sizeof bytes_ ? Text(bytes_, n_) : Text(overlong_, sizeof overlong_); }

private:
    char bytes_[MAX_MOVETEXT_LINE];
    size_t n_ = 0;
    static constexpr char overlong_[MAX_MOVETEXT_LINE + 1] = {};  // stands for a token that is too long
};

// The moves with their numbers, the end text as a comment (whole on one
// line when it fits in one, else broken between its words) and the result.
// False when a token is longer than a movetext line.
bool WriteMoves(const MoveList& moves, const EndLine& endLine, std::string& pgn) {
    MovetextWriter movetext(pgn);
    for (size_t i = 0; i < moves.Count(); ++i) {
        if (i % 2 == 0) {
            char number[24];
            size_t n = 0;
            for (size_t v = i / 2 + 1; v != 0; v /= 10) number[n++] = static_cast<char>('0' + v % 10);
            Token token;
            while (n > 0) token.Put(number[--n]);
            token.Put('.');
            if (!movetext.Add(token.View())) return false;
        }
        if (!movetext.Add(moves[i])) return false;
    }
    if (endLine.hasComment) {
        size_t words = 0, length = 2;  // the braces
        Text rest = endLine.comment;
        for (Text w = NextWord(rest); !w.empty(); w = NextWord(rest)) length += w.size() + (words++ == 0 ? 0 : 1);
        rest = endLine.comment;
        if (length <= MAX_MOVETEXT_LINE || words < 2) {
            Token comment;
            comment.Put('{');
            size_t i = 0;
            for (Text w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
                if (i++ > 0) comment.Put(' ');
                comment.Put(w);
            }
            comment.Put('}');
            if (!movetext.Add(comment.View())) return false;
        } else {
            size_t i = 0;
            for (Text w = NextWord(rest); !w.empty(); w = NextWord(rest), ++i) {
                Token token;
                if (i == 0) token.Put('{');
                token.Put(w);
                if (i + 1 == words) token.Put('}');
                if (!movetext.Add(token.View())) return false;
            }
        }
    }
    return movetext.Add(endLine.result);
}

bool Convert(Text text, bool stripRecentTags, std::string& pgn) {
    // The move table's rule line begins with "--": a text without two dashes
    // in a row holds no table, and is turned down before it is read line by
    // line.
    if (text.find("--") == Text::npos) return false;

    LineCursor cursor{text};
    TableSetting setting;
    if (!FindTable(cursor, setting)) return false;
    const size_t rowsStart = cursor.pos;
    MoveList moves;
    EndLine endLine;
    size_t rowsEnd = 0;
    if (!ReadRows(cursor, moves, endLine, rowsEnd)) return false;
    // Converting must never drop text that a reader would miss.
    if (HoldsAnotherTable(cursor) ||
        HoldsMoreThanTheGame(text, rowsStart, rowsEnd, setting.headerWhite, setting.headerBlack)) {
        return false;
    }
    return WriteTags(setting, endLine, stripRecentTags, pgn) && WriteMoves(moves, endLine, pgn);
}

}  // namespace

bool ConvertTextGame(const char* begin, const char* end, bool stripRecentTags, std::string& out) {
    if (begin == nullptr || end == nullptr || end < begin) return false;
    // The game is written after what out holds, which it then replaces; a
    // text that cannot be converted leaves out as it was.
    const size_t kept = out.size();
    if (!Convert(Text(begin, static_cast<size_t>(end - begin)), stripRecentTags, out)) {
        out.resize(kept);
        return false;
    }
    out.erase(0, kept);
    return true;
}
#endif
