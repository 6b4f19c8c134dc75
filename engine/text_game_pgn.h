// A chess server mails a finished game as plain text: a players' line, a line
// naming the match, and a move table (a "Move" header with both names, a rule
// of dashes, one numbered row per move pair, and the end text in braces with
// the result). PGN readers cannot read that table, so a plain-text game mail
// that holds one is written to the PGN file as a PGN game built from it.
//
// The PGN game holds the tags Event, Site, Date, Round, White, Black and
// Result in that order, then WhiteElo and BlackElo when the rating is a
// number, then Variant (for a wild, bughouse, crazyhouse, suicide, losers,
// atomic or giveaway match) and TimeControl, which are left out when
// stripRecentTags is set. An empty line follows, then the movetext: the moves
// with their numbers and without clock times, the end text as a comment and
// the result, in lines of at most 79 characters. Every line ends with CR LF
// except the last one.
#pragma once

#include <string>

// Builds a PGN game from the plain-text game text [begin, end) of a mail when
// it holds a readable move table; false (and out untouched) otherwise.
// stripRecentTags leaves out the TimeControl tag (and the Variant tag). On
// success out is replaced by the game, which ends with the last line of the
// movetext (end text comment and result) WITHOUT a line end, exactly as the
// game text of a PGN mail ends just after its result: the caller writes the
// usual CR LF CR LF after it as after every game, which ends that line and
// leaves one empty line before the next game.
//
// The table is refused (false) when a row is out of order or holds anything
// but moves and clock times, when the end line with the result is missing,
// when the players' line does not agree with the table's names, or when the
// text holds more than the one game: a second move table, another players'
// line that names other players, or another mail (an envelope line, a mail
// header or a Subject), which converting the table would drop.
// Nothing outside [begin, end) is ever read; the text need not be
// NUL-terminated. It allocates nothing of its own: a caller that converts
// many games passes the same string each time, emptied, and its room is
// reused.
bool ConvertTextGame(const char* begin, const char* end, bool stripRecentTags, std::string& out);

// The same conversion in its plain form, which keeps its words and moves in
// strings and vectors and searches the whole text for signs of another mail:
// the reference that ConvertTextGame must agree with byte for byte, used by
// the reference build and the tests.
bool ConvertTextGamePlain(const char* begin, const char* end, bool stripRecentTags, std::string& out);
