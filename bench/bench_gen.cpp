// bench-gen: writes a large Eudora in-box (CR LF line ends) for the scan
// benchmarks, in one of two shapes:
//
//   typical  every message has a Return-path header and one or two Received
//            headers; most messages are PGN game mails (tags, moves, move
//            time comments, the end text and the result), some are
//            plain-text game mails, some ordinary mail;
//   rare     the same mix, but no message has a Return-path header and a
//            quarter of them have no Received header either, so the
//            landmarks the scan looks for ahead are rare or absent;
//   encoded  the typical mix, with one PGN game mail in 25 as today's mail
//            systems deliver it: a base64 or quoted-printable body, a
//            multipart/alternative mail with a text and an HTML part, an
//            encoded Subject, or a deleted message Thunderbird has not yet
//            compacted away (X-Mozilla-Status 0009).
//
//   bench-gen SHAPE SIZE OUTPUT [SEED]   (SHAPE: typical, rare or encoded)
//
// SIZE is a byte count with an optional K, M or G (powers of 1024); the file
// ends with the first whole message that reaches it. The same arguments give
// the same file.
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/calendar.h"
#include "tests/mail_encoders.h"

namespace {

// splitmix64: small, fast and good enough for test data.
class Random {
public:
    // The same seed gives the same sequence, and with it the same file. Nothing else in the
    // generator is a source of chance.
    explicit Random(uint64_t seed) : state_(seed) {}
    // The state moves on by a fixed odd constant, so it passes through all 2^64 values before it
    // repeats. The shifts and multiplications only mix a copy of it; unsigned wrap-around is
    // intended.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A value from 0 to n - 1; n must not be 0. Each call uses up one draw, so adding, removing or
    // moving a call anywhere in the message code changes everything that follows in the file for a
    // given seed.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // True for p of the 100 equally likely rolls: Percent(25) holds for rolls 0 to 24, Percent(0)
    // never and Percent(100) always.
    bool Percent(uint32_t p) { return Below(100) < p; }
    // The array length is deduced from the argument, so a table can grow without a count to keep
    // in step. It takes real arrays only, not pointers.
    template <size_t N>
    const char* Pick(const char* const (&items)[N]) { return items[Below(N)]; }

private:
    uint64_t state_;
};

// The output: appended to in memory and written out in large blocks.
class Output {
public:
    // The reserve goes beyond the flush mark because EndMessage looks at the size only between
    // messages: the message that crosses the mark still has to fit without moving the whole
    // buffer. The file is borrowed; main opens and closes it.
    explicit Output(FILE* file) : file_(file) { buffer_.reserve(FLUSH_AT + 65536); }
    void Add(const char* text) { buffer_.append(text); }
    void Add(const std::string& text) { buffer_.append(text); }
    void Line(const char* text) {
        buffer_.append(text);
        buffer_.append("\r\n");
    }
    // The attribute has the compiler check the arguments against the format. The numbers are 2 and
    // 3 because the hidden object pointer counts as argument 1.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[1024];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        // vsnprintf returns the length the text would have had, not what it stored. A result of
        // 1024 or more means that 1023 characters and a NUL are in line, so the copy is capped
        // there and longer text is cut. A negative result adds nothing.
        if (n > 0) buffer_.append(line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
    }
    // Ends a message: writes the buffer out when it has grown large.
    bool EndMessage() {
        // Only the bytes added since the last call are counted. If the buffer held 5000 bytes at
        // the previous message and holds 6800 now, written_ grows by 1800. TakeFrom does not upset
        // this, as it cuts back only to a mark set within the current message, never below
        // pending_.
        written_ += buffer_.size() - pending_;
        pending_ = buffer_.size();
        if (buffer_.size() < FLUSH_AT) return true;
        return Flush();
    }
    // Writes and empties the buffer but leaves written_ alone, so it belongs after EndMessage:
    // bytes not yet counted there would reach the file without entering the total. The buffer is
    // emptied even when the write fails; the caller must stop on false.
    bool Flush() {
        bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
        buffer_.clear();
        pending_ = 0;
        return ok;
    }
    uint64_t written() const { return written_; }
    // Where the buffer ends now, and the bytes added since then, taken out.
    size_t Mark() const { return buffer_.size(); }
    // The mark stays good only while the buffer is not flushed. EndMessage is the one place that
    // flushes during generation, so a mark may be used up to the end of its own message.
    std::string TakeFrom(size_t mark) {
        std::string bytes = buffer_.substr(mark);
        buffer_.resize(mark);
        return bytes;
    }

private:
    // 8 MiB. It bounds the memory used whatever size of file is asked for, apart from the message
    // that crosses it.
    static constexpr size_t FLUSH_AT = 8u << 20;
    FILE* file_;
    std::string buffer_;
    // Back to 0 at each flush, since the emptied buffer holds nothing that was counted.
    size_t pending_ = 0;    // bytes of the buffer already counted
    uint64_t written_ = 0;  // bytes of whole messages so far
};

// ---- the material ----

const char* const HANDLES[] = {
    "Bruno", "Carla", "Dieter", "Elena", "Farid", "Greta", "Hugo", "Ivan", "Jolanda", "Kasimir",
    "Lotte", "Marek", "Nadia", "Oskar", "Petra", "Quentin", "Rosa", "Sandor", "Tamsin", "Ulrich",
    "Vera", "Wolfram", "Xenia", "Yusuf", "Zora", "knightowl", "pawnstorm", "Rookie77", "zugzwang",
    "DrNimzo", "caissa", "Tempo", "fianchetto", "gambiteer", "Endgamer", "TalFan", "BishopPair",
    "Petrosian2", "h2h4", "mateinone", "Schachfreund", "Lasker1900", "QueenTrap", "SmotheredMate",
    "PatzerPete", "Dragonslayer", "sicilianna", "Mikhail", "Ludmila", "Bogdan", "Ingrid",
};
// The name is also spelt out in the To and Received headers below, and bench/engine_bench.cpp sets
// it as the nickname, so a change has to be made in all of these places. It is not among HANDLES,
// so a game of this user always has two different names.
const char* const USER = "anna";

// Game scores: real games, each checked with pgn-extract.
const char* const SCORES[] = {
    "1. e4 e6 2. d4 d5 3. Nc3 Nf6 4. e5 Nfd7 5. f4 c5 6. Nf3 Nc6 7. Be3 cxd4 8. Nxd4 Bc5 9. Qd2 O-O "
    "10. O-O-O a6 11. h4 Nxd4 12. Bxd4 b5 13. Rh3 b4 14. Na4 Bxd4 15. Qxd4 Qa5 16. b3 Bb7 17. Rg3 Rfc8 "
    "18. Bd3 Rc6 19. Bxh7+ Kxh7 20. Qd3+ Kg8 21. Rxg7+ Kxg7 22. Qg3+ Kh7 23. Rd3",
    "1. e4 c6 2. d4 d5 3. Nc3 dxe4 4. Nxe4 Nf6 5. Qd3 e5 6. dxe5 Qa5+ 7. Bd2 Qxe5 8. O-O-O Nxe4 "
    "9. Qd8+ Kxd8 10. Bg5+ Kc7 11. Bd8#",
    "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 6. Rf1 Qxe4+ 7. Be2 Nf3#",
    "1. d4 e5 2. dxe5 Nc6 3. Nf3 Qe7 4. Bf4 Qb4+ 5. Bd2 Qxb2 6. Bc3 Bb4 7. Qd2 Bxc3 8. Qxc3 Qc1#",
    "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Nbd7 5. cxd5 exd5 6. Nxd5 Nxd5 7. Bxd8 Bb4+ 8. Qd2 Bxd2+ "
    "9. Kxd2 Kxd8",
    "1. d4 d5 2. c4 e5 3. dxe5 d4 4. e3 Bb4+ 5. Bd2 dxe3 6. Bxb4 exf2+ 7. Ke2 fxg1=N+ 8. Ke1 Qh4+ "
    "9. Kd2 Nc6 10. Bc3 Bg4",
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 "
    "10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 13. Nf1 Bf8 14. Ng3 g6 15. a4 c5 16. d5 c4 17. Bg5 h6 "
    "18. Be3 Nc5 19. Qd2 h5 20. Bg5 Be7 21. Bh6 Bf8 22. Bg5 Be7 23. Bh6 Bf8 24. Bg5",
    "1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 8. Nc3 c6 9. Bg5 b5 "
    "10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ Nxb8 "
    "17. Rd8#",
    "1. e4 e5 2. Nf3 Nc6 3. Nc3 Nf6 4. d4 exd4 5. Nxd4 Bb4 6. Nxc6 bxc6 7. Bd3 d5 8. exd5 cxd5 "
    "9. O-O O-O 10. Bg5 c6 11. Qf3 Be7 12. Rae1 h6 13. Bh4 Be6 14. Ne2 Nd7 15. Bxe7 Qxe7 16. Nd4 Qd6 "
    "17. Nxe6 fxe6 18. Qg4 Rf6",
    "1. e4 c6 2. d4 d5 3. e5 Bf5 4. Nf3 e6 5. Be2 c5 6. Be3 Qb6 7. Nc3 Nc6 8. O-O Nge7 9. dxc5 Qxb2 "
    "10. Nb5 Qb4 11. Nd6+ Kd7 12. Bd2 Qa4 13. Nxf7 Rg8 14. N7g5 Kc7 15. Bd3 Bxd3 16. cxd3 Nf5 "
    "17. Qe1 Be7 18. h3 Rgf8 19. Rc1 Kb8",
    "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4 9. Bxc4 Nd5 "
    "10. Bxe7 Qxe7 11. O-O Nxc3 12. Rxc3 e5 13. Qc2 exd4 14. exd4 Nb6 15. Bb3 Bg4 16. Re1 Qd6 "
    "17. Ne5 Bh5 18. Qe2 Rad8 19. Rg3 Bg6 20. Nxg6 hxg6 21. Rd3 Nd5",
    "1. e4 c5",
};
constexpr uint32_t SCORE_COUNT = sizeof SCORES / sizeof SCORES[0];

struct Ending {
    // Used as a printf format with a single string argument, so it may hold one %s or none, and
    // any other percent sign would have to be doubled. With no %s the name passed in is ignored.
    const char* endText;  // the comment before the result; %s: the loser's name
    const char* result;
    bool whiteLoses;      // the name in endText is White's (else Black's)
};

// PickEnding takes the two checkmate entries by position, 2 for a win by White and 3 for a win by
// Black. Add new endings after them, or change the positions there as well.
const Ending ENDINGS[] = {
    {"%s resigns", "1-0", false},
    {"%s resigns", "0-1", true},
    {"%s checkmated", "1-0", false},
    {"%s checkmated", "0-1", true},
    {"%s forfeits on time", "1-0", false},
    {"%s forfeits on time", "0-1", true},
    {"Game drawn by repetition", "1/2-1/2", false},
    {"Game drawn by mutual agreement", "1/2-1/2", false},
    {"Game drawn because both players ran out of time", "1/2-1/2", false},
    {"Game aborted by mutual agreement", "*", false},
    {"Game aborted on move 1", "*", false},
    {"Game adjourned by mutual agreement", "*", false},
};
constexpr uint32_t ENDING_COUNT = sizeof ENDINGS / sizeof ENDINGS[0];

struct Kind {
    const char* eventWords;  // in "fics rated %s game"
    const char* timeControl;
    const char* matchWord;   // in "Rated %s match" of a plain-text mail
    int minutes, increment;
    // The shares of the whole table add up to 100, which PickKind depends on.
    int share;               // in percent of the game mails
};

const Kind KINDS[] = {
    {"blitz", "180+0", "Blitz", 3, 0, 38},
    {"blitz", "300+2", "Blitz", 5, 2, 12},
    {"standard", "900+5", "Standard", 15, 5, 18},
    {"lightning", "60+0", "Lightning", 1, 0, 20},
    {"wild/fr", "180+0", "Wild", 3, 0, 6},
    {"bughouse", "120+0", "Bughouse", 2, 0, 3},
    {"crazyhouse", "180+0", "Crazyhouse", 3, 0, 3},
};

const char* const ORDINARY_SUBJECTS[] = {
    "Club night on Thursday", "Re: our game on Monday", "Your order has shipped",
    "Lunch on Friday?", "Photos from the weekend tournament", "Re: Re: team for the county league",
    "Minutes of the committee meeting", "Easter weekend", "Re: opening books for beginners",
    "Invoice 2291 for your membership", "Train times for Saturday", "Re: correspondence game move 23",
};

const char* const SENTENCES[] = {
    "Club night is on Thursday as usual, from seven in the back room.",
    "Bring clocks if you have them; we are short of sets again.",
    "The lightning ladder restarts this week, so come early for a board.",
    "I saw the rook lift one move too late, and in a fast game that is the same as not seeing it.",
    "Your order has left our warehouse today and should reach you within five working days.",
    "Round six of the county league was played last weekend.",
    "We won four to two and now lead the table by two points.",
    "Could you send me the scores of the last two rounds before Friday?",
    "The committee agreed to buy ten new sets and two digital clocks.",
    "Membership fees for next season stay as they are.",
    "Are you coming home for the holidays? Everybody asks about you.",
    "The train leaves at 8:15 and we change at the junction; tickets are on me.",
    "I have put the photos of the prize giving on the club's board.",
    "Thanks for the book tip, the chapter on rook endings is excellent.",
    "Let us meet at the cafe opposite the station, say half past twelve.",
    "Please find the invoice attached below; payment within thirty days.",
};


// A calendar moment, counted in seconds from 1997-01-01 00:00:00.
struct Moment {
    // The month runs from 1 to 12, so it is lowered by one to index the month names. The weekday
    // runs from 0, which is Sunday, and indexes the weekday names as it is.
    int year, month, day, hour, minute, second, weekday;
};

// Works in whole days and a rest within the day, with no time zone and no C library call, so the
// result does not depend on the machine's settings. The argument must not be negative, because %
// would then give a negative rest.
Moment MomentOf(int64_t seconds) {
    int64_t days = seconds / 86400 + 9862;  // days from 1970-01-01 to 1997-01-01
    int rest = static_cast<int>(seconds % 86400);
    Moment m;
    // Day 0 was a Thursday, which is 4 when Sunday is 0. For 1997-01-01, (9862 + 4) % 7 is 3, a
    // Wednesday.
    m.weekday = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday
    // Civil date from a day count (proleptic Gregorian).
    int64_t z = days + 719468;
    // The day count now starts at 0000-03-01, so that a leap day comes last in its year. An era is
    // 400 years, or 146097 days, after which the calendar repeats. For 1997-01-01 z is 729330,
    // which gives era 4 and day 144942 of that era.
    int64_t era = z / 146097;
    int64_t doe = z - era * 146097;
    // The year within the era: the corrections take out the leap days before dividing by 365. In
    // the example (144942 - 99 + 3 - 0) / 365 is 396.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Day of the year counted from 1 March: 144942 - (144540 + 99 - 3) is 306, the first of
    // January.
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0. The five months from March to July have 153 days together,
    // and the pattern of lengths repeats from August, so one linear formula fits them all. For day
    // 306 it gives 1532 / 153, or 10, which is January.
    int64_t mp = (5 * doy + 2) / 153;
    m.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, hence the added one: 396 + 4 *
    // 400 + 1 is 1997.
    m.year = static_cast<int>(yoe + era * 400 + (m.month <= 2 ? 1 : 0));
    m.hour = rest / 3600;
    m.minute = rest / 60 % 60;
    m.second = rest % 60;
    return m;
}

// ---- the messages ----

enum class Shape { TYPICAL, RARE, ENCODED };

// The forms of the encoded shape's game mails.
enum class Form { PLAIN, BASE64, QUOTED_PRINTABLE, MULTIPART, ENCODED_SUBJECT, EXPUNGED };


// Builds one message per call of Message, drawing all choices from rng and appending to out, which
// the caller owns and must keep alive. Message sets clock and serial first; Headers and the body
// writers then read them, so that the dates and ids of one mail agree.
struct Generator {
    Random rng;
    Shape shape;
    Output& out;
    // Starts one day in, so that the earlier times derived from it, 11 seconds before for sending
    // and 600 seconds before for the game, stay above zero from the first message on.
    int64_t clock = 86400;  // seconds since 1997-01-01 of the message in hand
    uint32_t serial = 0;  // message number, for ids

    // Writes the separator line, the headers and the blank line that ends them, so the caller can
    // start on the body at once. A null contentType leaves that header out. extraHeaders must be
    // whole lines, each with its own CR LF, or the blank line would not end the headers.
    void Headers(const char* sender, const char* fromLine, const char* subject,
                 const char* contentType, const char* extraHeaders = "") {
        const Moment m = MomentOf(clock);
        const Moment sent = MomentOf(clock - 11);
        // The sender must contain an @, as there is no check for a missing one. Both the fixed
        // senders and those built in OrdinaryMail have it.
        const char* host = std::strchr(sender, '@') + 1;
        // The mbox separator, with the delivery time in the order weekday, month, day, time, year.
        // No body below has a line starting with "From" and a space, so each such line really
        // begins a message.
        out.Format("From %s %s %s %02d %02d:%02d:%02d %d\r\n", sender, WEEKDAY_ABBREVS[m.weekday],
                   MONTH_ABBREVS[m.month - 1], m.day, m.hour, m.minute, m.second, m.year);
        // Drawn for every shape, giving 1 or 2. In the rare shape a further draw decides whether
        // the count drops to 0.
        int received = 1 + static_cast<int>(rng.Below(2));
        if (shape != Shape::RARE) {
            out.Format("Return-path: <%s>\r\n", sender);
        } else if (rng.Percent(25)) {
            received = 0;
        }
        // The hop nearest the reader comes first, as each mail server puts its Received header
        // above those already there. With two hops both blocks are written, with one only the
        // second.
        if (received == 2) {
            out.Format("Received: from mail.example.net (mail.example.net [192.0.2.25])\r\n"
                       "\tby pop.example.net (8.8.5/8.8.5) with ESMTP id q%07" PRIu32 "\r\n"
                       "\tfor <anna@mail.example.net>; %s, %d %s %d %02d:%02d:%02d -0600\r\n",
                       serial, WEEKDAY_ABBREVS[m.weekday], m.day, MONTH_ABBREVS[m.month - 1], m.year, m.hour,
                       m.minute, m.second);
        }
        if (received >= 1) {
            // The last part of the address is drawn from 10 to 209.
            out.Format("Received: from %s (%s [198.51.100.%u])\r\n"
                       "\tby mail.example.net (8.8.5/8.8.5) with SMTP id Q%07" PRIu32 "\r\n"
                       "\tfor <anna@mail.example.net>; %s, %d %s %d %02d:%02d:%02d -0600\r\n",
                       host, host, 10 + rng.Below(200), serial, WEEKDAY_ABBREVS[m.weekday], m.day,
                       MONTH_ABBREVS[m.month - 1], m.year, m.hour, m.minute, m.second);
        }
        // The Date header carries the sending time, 11 seconds before the delivery time in the
        // separator and the Received headers.
        out.Format("Date: %s, %d %s %d %02d:%02d:%02d -0600\r\n", WEEKDAY_ABBREVS[sent.weekday], sent.day,
                   MONTH_ABBREVS[sent.month - 1], sent.year, sent.hour, sent.minute, sent.second);
        out.Format("From: %s\r\n", fromLine);
        out.Format("Message-Id: <%d%02d%02d%02d%02d.Q%07" PRIu32 "@%s>\r\n", m.year, m.month, m.day,
                   m.hour, m.minute, serial, host);
        out.Add("To: anna@mail.example.net\r\n");
        out.Format("Subject: %s\r\n", subject);
        if (contentType != nullptr) out.Format("Content-Type: %s\r\n", contentType);
        out.Add(extraHeaders);
        out.Add("\r\n");
    }

    Form PickForm() {
        // Returns before any draw, so the other two shapes use up no random number here.
        if (shape != Shape::ENCODED) return Form::PLAIN;
        // Five of 125 equally likely values give a special form: each form comes once in 125 PGN
        // game mails, and all five together once in 25.
        switch (rng.Below(125)) {
            case 0: return Form::BASE64;
            case 1: return Form::QUOTED_PRINTABLE;
            case 2: return Form::MULTIPART;
            case 3: return Form::ENCODED_SUBJECT;
            case 4: return Form::EXPUNGED;
            default: return Form::PLAIN;
        }
    }

    // The body written since mark, in the form's encoding.
    void Encode(Form form, size_t mark) {
        // The body is written plainly first and then taken back out, so the code that writes a
        // game need not know about encodings. The mark must be set right after Headers, or headers
        // would be encoded too.
        const std::string body = out.TakeFrom(mark);
        if (form == Form::BASE64) {
            out.Add(Base64Lines(body));
        } else if (form == Form::QUOTED_PRINTABLE) {
            out.Add(QuotedPrintable(body));
        } else if (form == Form::MULTIPART) {
            // The delimiter must match the boundary given in the Content-Type header by
            // PgnGameMail. Quoted-printable text has only hex digits or a line end after an equals
            // sign, so "=_part" cannot turn up in the encoded game.
            out.Add("This is a multi-part message in MIME format.\r\n--=_part\r\n"
                    "Content-Type: text/plain; charset=us-ascii\r\n"
                    "Content-Transfer-Encoding: quoted-printable\r\n\r\n");
            out.Add(QuotedPrintable(body));
            out.Add("--=_part\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n"
                    "<html><body><pre>the game</pre></body></html>\r\n--=_part--\r\n\r\n");
        } else {
            // The plain, encoded-subject and expunged forms differ only in their headers, so the
            // body goes back as it was.
            out.Add(body);
        }
    }

    // Walks the table and takes each share off the roll until the rest falls inside one. A roll of
    // 55 becomes 17 after the first entry and 5 after the second, which is below 18, so the
    // standard kind is chosen.
    const Kind& PickKind() {
        uint32_t roll = rng.Below(100);
        for (const Kind& k : KINDS) {
            if (roll < static_cast<uint32_t>(k.share)) return k;
            roll -= static_cast<uint32_t>(k.share);
        }
        // Not reached while the shares add up to 100; it keeps the function defined if an edit
        // makes them add up to less.
        return KINDS[0];
    }

    // Players: the user in most games, against a handle of the list.
    void Players(const char*& white, const char*& black) {
        const char* other = rng.Pick(HANDLES);
        const char* self = rng.Percent(80) ? USER : rng.Pick(HANDLES);
        if (rng.Percent(50)) {
            white = self;
            black = other;
        } else {
            white = other;
            black = self;
        }
    }

    // Moves wrapped near 70 columns, with a move time comment after each
    // move when timed is set.
    void Movetext(const char* score, bool timed, const std::string& endText, const char* result) {
        std::string line;
        // Adds a word to the line, or first writes the line out when the word and its space would
        // take it past 70 columns. Whatever is passed in one call stays on one line, which keeps
        // comments with spaces in them whole; one longer than 70 gets a line to itself.
        auto word = [&](const std::string& w) {
            if (!line.empty() && line.size() + 1 + w.size() > 70) {
                out.Line(line.c_str());
                line.clear();
            }
            if (!line.empty()) line += ' ';
            line += w;
        };
        const char* p = score;
        while (*p != '\0') {
            const char* e = std::strchr(p, ' ');
            if (e == nullptr) e = p + std::strlen(p);
            std::string w(p, static_cast<size_t>(e - p));
            word(w);
            // A word ending in a full stop is a move number, which takes no time and gets no
            // comment.
            if (timed && w.back() != '.') {
                char comment[32];
                // For example {[%emt 3.045]}: seconds from 0 to 11 and three digits of
                // thousandths.
                std::snprintf(comment, sizeof comment, "{[%%emt %u.%03u]}", rng.Below(12), rng.Below(1000));
                word(comment);
            }
            // Steps over the space, or stays on the closing NUL so that the loop ends.
            p = *e == ' ' ? e + 1 : e;
        }
        word("{" + endText + "}");
        word(result);
        // The line always holds at least the result here, so this never writes an empty line.
        out.Line(line.c_str());
    }

    // How a game ends: a score that ends in mate ends with that mate, any
    // other one as chance has it (mate excluded).
    const Ending& PickEnding(const char* score) {
        const size_t n = std::strlen(score);
        if (n > 0 && score[n - 1] == '#') {
            size_t halfMoves = 0;
            for (const char* p = score; *p != '\0'; ++p) {
                // Counts the words that do not start with a digit, that is, the moves without
                // their numbers. Castling is written with the letter O, so it counts as a move.
                if ((p == score || p[-1] == ' ') && !(*p >= '0' && *p <= '9')) ++halfMoves;
            }
            // A score ending in 11. Bd8# has 21 half-moves, an odd number, so White mated and the
            // result is 1-0. One ending in 7. Be2 Nf3# has 14, so Black did.
            return ENDINGS[halfMoves % 2 == 1 ? 2 : 3];  // the side that moved last mated
        }
        // Draws again until the ending is no checkmate. Ten of the twelve qualify, so it seldom
        // takes more than one or two rounds.
        for (;;) {
            const Ending& e = ENDINGS[rng.Below(ENDING_COUNT)];
            if (std::strstr(e.endText, "checkmated") == nullptr) return e;
        }
    }

    std::string EndText(const Ending& ending, const char* white, const char* black) {
        char text[128];
        std::snprintf(text, sizeof text, ending.endText, ending.whiteLoses ? white : black);
        return text;
    }

    void PgnGameMail() {
        const char* white;
        const char* black;
        Players(white, black);
        const Kind& kind = PickKind();
        const char* score = SCORES[rng.Below(SCORE_COUNT)];
        const Ending& ending = PickEnding(score);
        char subject[160];
        if (rng.Percent(90)) {
            std::snprintf(subject, sizeof subject, "FICS game report %s vs %s", white, black);
        } else {
            std::snprintf(subject, sizeof subject, "FICS history game: %s %u", USER, rng.Below(100));
        }
        // The form has to be settled before Headers runs, since it decides the transfer encoding,
        // the content type, the status header and how the subject is written. Encode applies the
        // same form to the body at the end.
        const Form form = PickForm();
        const char* contentType = rng.Percent(80) ? "text/plain" : nullptr;
        const char* extra = "";
        if (form == Form::BASE64) extra = "Content-Transfer-Encoding: base64\r\n";
        if (form == Form::QUOTED_PRINTABLE) extra = "Content-Transfer-Encoding: quoted-printable\r\n";
        if (form == Form::EXPUNGED) extra = "X-Mozilla-Status: 0009\r\n";
        if (form == Form::MULTIPART) {
            contentType = "multipart/alternative; boundary=\"=_part\"";
            extra = "MIME-Version: 1.0\r\n";
        }
        std::string shownSubject = subject;
        if (form == Form::ENCODED_SUBJECT) {
            shownSubject = "=?us-ascii?Q?";
            // The Q encoding writes a space as an underscore. The other characters of these
            // subjects are letters, digits and a colon, which may stand as they are: "FICS game
            // report Bruno vs anna" becomes =?us-ascii?Q?FICS_game_report_Bruno_vs_anna?=.
            for (const char* p = subject; *p != '\0'; ++p) shownSubject += *p == ' ' ? '_' : *p;
            shownSubject += "?=";
        }
        Headers("fics@freechess.org", "fics@freechess.org (Free Internet Chess Server)",
                shownSubject.c_str(), contentType, extra);
        const size_t mark = out.Mark();
        // The game began ten minutes before the mail arrived, so near midnight its Date tag can be
        // a day earlier than the mail's.
        const Moment m = MomentOf(clock - 600);
        out.Format("[Event \"fics %s %s game\"]\r\n", rng.Percent(85) ? "rated" : "unrated",
                   kind.eventWords);
        out.Add("[Site \"FICS, San Jose, California USA\"]\r\n");
        out.Format("[Date \"%d.%02d.%02d\"]\r\n[Time \"%02d:%02d:%02d\"]\r\n", m.year, m.month,
                   m.day, m.hour, m.minute, m.second);
        out.Add("[Round \"-\"]\r\n");
        out.Format("[White \"%s\"]\r\n[Black \"%s\"]\r\n", white, black);
        out.Format("[WhiteElo \"%u\"]\r\n[BlackElo \"%u\"]\r\n", 1400 + rng.Below(800),
                   1400 + rng.Below(800));
        out.Format("[TimeControl \"%s\"]\r\n[Mode \"ICS\"]\r\n", kind.timeControl);
        // The blank line after the last tag separates the tags from the moves. The same ending
        // supplies this tag and the result after the moves, so the two agree.
        out.Format("[Result \"%s\"]\r\n\r\n", ending.result);
        Movetext(score, rng.Percent(40), EndText(ending, white, black), ending.result);
        out.Add("\r\n");
        Encode(form, mark);
    }

    void PlainGameMail() {
        const char* white;
        const char* black;
        Players(white, black);
        const Kind& kind = PickKind();
        const char* score = SCORES[rng.Below(SCORE_COUNT)];
        const Ending& ending = PickEnding(score);
        char subject[160];
        std::snprintf(subject, sizeof subject, "FICS game report %s vs %s", white, black);
        Headers("fics@freechess.org", "fics@freechess.org (Free Internet Chess Server)", subject,
                rng.Percent(60) ? "text/plain" : nullptr);
        const Moment m = MomentOf(clock - 600);
        char whiteRating[16], blackRating[16];
        std::snprintf(whiteRating, sizeof whiteRating, "(%u)", 1400 + rng.Below(800));
        if (rng.Percent(15)) {
            std::snprintf(blackRating, sizeof blackRating, "(UNR)");
        } else {
            std::snprintf(blackRating, sizeof blackRating, "(%u)", 1400 + rng.Below(800));
        }
        // The hour is on a twelve-hour clock without am or pm: 0 and 12 both show as 12, and 13 as
        // 1.
        out.Format("%s %s vs. %s %s --- %s %s %02d, %d:%02d CST %d\r\n", white, whiteRating, black,
                   blackRating, WEEKDAY_ABBREVS[m.weekday], MONTH_ABBREVS[m.month - 1], m.day,
                   m.hour % 12 == 0 ? 12 : m.hour % 12, m.minute, m.year);
        out.Format("%s %s match, initial time: %d minutes, increment: %d seconds.\r\n\r\n",
                   rng.Percent(85) ? "Rated" : "Unrated", kind.matchWord, kind.minutes,
                   kind.increment);
        // The first name starts in column 7 and the second in column 26. That matches the rows
        // below, where White's cell takes 25 characters: 6 for the number, 8 for the move, 6 for a
        // time such as (0:03) and 5 spaces.
        out.Format("Move  %-19s%s\r\n", white, black);
        out.Add("----  ----------------   ----------------\r\n");
        // The moves of the score, two to a row, with the time each took.
        const char* p = score;
        int number = 0;
        bool whiteToMove = true;
        std::string row;
        while (*p != '\0') {
            const char* e = std::strchr(p, ' ');
            if (e == nullptr) e = p + std::strlen(p);
            std::string w(p, static_cast<size_t>(e - p));
            p = *e == ' ' ? e + 1 : e;
            // Move numbers are skipped and counted afresh in number, so p must already have moved
            // on before this line.
            if (w.back() == '.') continue;
            // Under 6 seconds a move for one-minute games, under 25 for the others, so the minutes
            // shown are always 0 and the column width holds.
            unsigned seconds = rng.Below(kind.minutes <= 1 ? 6 : 25);
            char cell[48];
            if (whiteToMove) {
                ++number;
                std::snprintf(cell, sizeof cell, "%3d.  %-8s(%u:%02u)     ", number, w.c_str(),
                              seconds / 60, seconds % 60);
                row = cell;
            } else {
                std::snprintf(cell, sizeof cell, "%-8s(%u:%02u)", w.c_str(), seconds / 60, seconds % 60);
                row += cell;
                out.Line(row.c_str());
                row.clear();
            }
            whiteToMove = !whiteToMove;
        }
        // A score that ends with White's move, such as 23. Rd3, leaves half a row. It is written
        // here without the spaces meant to lead to Black's column.
        if (!row.empty()) {
            while (!row.empty() && row.back() == ' ') row.pop_back();
            out.Line(row.c_str());
        }
        out.Format("      {%s} %s\r\n\r\n", EndText(ending, white, black).c_str(), ending.result);
    }

    void OrdinaryMail() {
        if (rng.Percent(8)) {
            // A server newsletter in HTML: its Subject matches, its type does not.
            Headers("news@freechess.org", "FICS news <news@freechess.org>",
                    "FICS news: server maintenance this weekend", "text/html");
            out.Add("<html><body>\r\n<h2>Server maintenance</h2>\r\n");
            out.Add("<p>The server is down for two hours on Saturday night. Adjourned games\r\n"
                    "are kept.</p>\r\n</body></html>\r\n\r\n");
            return;
        }
        const char* subject = rng.Pick(ORDINARY_SUBJECTS);
        const char* name = rng.Pick(HANDLES);
        char sender[64], fromLine[128];
        // The handles contain no spaces or special characters, so each can serve as a mail address
        // as well as a display name.
        std::snprintf(sender, sizeof sender, "%s@mail.example.com", name);
        std::snprintf(fromLine, sizeof fromLine, "%s <%s>", name, sender);
        Headers(sender, fromLine, subject, rng.Percent(50) ? "text/plain; charset=us-ascii" : nullptr);
        out.Add("Hello,\r\n\r\n");
        const uint32_t paragraphs = 1 + rng.Below(4);
        for (uint32_t i = 0; i < paragraphs; ++i) {
            // Kept across the sentences of a paragraph, so that they run on in the same lines, and
            // started afresh for the next paragraph.
            std::string line;
            const uint32_t sentences = 2 + rng.Below(5);
            for (uint32_t s = 0; s < sentences; ++s) {
                const char* sentence = rng.Pick(SENTENCES);
                // Words, wrapped near 72 columns.
                const char* p = sentence;
                while (*p != '\0') {
                    const char* e = std::strchr(p, ' ');
                    if (e == nullptr) e = p + std::strlen(p);
                    const size_t n = static_cast<size_t>(e - p);
                    if (!line.empty() && line.size() + 1 + n > 72) {
                        out.Line(line.c_str());
                        line.clear();
                    }
                    if (!line.empty()) line += ' ';
                    line.append(p, n);
                    p = *e == ' ' ? e + 1 : e;
                }
            }
            out.Line(line.c_str());
            out.Add("\r\n");
        }
        out.Format("%s\r\n\r\n", name);
    }

    bool Message() {
        ++serial;
        // Between 60 and 959 seconds pass from one mail to the next, so delivery times strictly
        // increase through the file.
        clock += 60 + rng.Below(900);
        const uint32_t roll = rng.Below(100);
        // Out of 100 mails about 72 are PGN games, 12 plain-text games and 16 ordinary mail.
        if (roll < 72) {
            PgnGameMail();
        } else if (roll < 84) {
            PlainGameMail();
        } else {
            OrdinaryMail();
        }
        // False only when a due flush could not write everything; main then stops.
        return out.EndMessage();
    }
};

// Leaves size untouched unless the whole text is valid, so 100M gives 104857600, while 10MB, a
// bare M and 0 are refused.
bool ParseSize(const char* text, uint64_t& size) {
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would look
    // like an error.
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text) return false;
    uint64_t unit = 1;
    if (*end == 'K' || *end == 'k') unit = 1ull << 10;
    if (*end == 'M' || *end == 'm') unit = 1ull << 20;
    if (*end == 'G' || *end == 'g') unit = 1ull << 30;
    // Steps over the suffix if there was one; anything still left makes the text invalid.
    if (unit != 1) ++end;
    if (*end != '\0' || value == 0) return false;
    size = value * unit;
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench-gen typical|rare|encoded SIZE OUTPUT [SEED]\n"
                 "  SIZE: bytes, or a number with K, M or G (1024-based), e.g. 100M or 1G\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) return Usage();
    Shape shape;
    if (std::strcmp(argv[1], "typical") == 0) {
        shape = Shape::TYPICAL;
    } else if (std::strcmp(argv[1], "rare") == 0) {
        shape = Shape::RARE;
    } else if (std::strcmp(argv[1], "encoded") == 0) {
        shape = Shape::ENCODED;
    } else {
        return Usage();
    }
    uint64_t size = 0;
    if (!ParseSize(argv[2], size)) return Usage();
    uint64_t seed = 1997;
    if (argc == 5) seed = std::strtoull(argv[4], nullptr, 10);

    // Binary mode, as the text already has its CR LF pairs and a text-mode stream on Windows would
    // turn each LF into another pair.
    FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "bench-gen: cannot create %s: %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    Output out(file);
    // Filled in member order: rng, shape, out. clock and serial keep their defaults. The rare
    // shape starts from a different state, while typical and encoded share one for the same seed
    // and part only once PickForm draws.
    Generator gen{Random(seed * 2654435761u + (shape == Shape::RARE ? 1 : 0)), shape, out};
    bool ok = true;
    while (ok && out.written() < size) ok = gen.Message();
    // Writes what is left below the flush mark; a small file is written here alone. written()
    // already includes these bytes.
    ok = ok && out.Flush();
    // fclose stands first so that it runs even after a failure. Its result counts because stdio
    // may write its last block only then, and a full disk can show up there.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) {
        std::fprintf(stderr, "bench-gen: writing %s failed\n", argv[3]);
        return 1;
    }
    std::printf("bench-gen: %s, %" PRIu64 " bytes, %" PRIu32 " messages\n", argv[3], out.written(),
                gen.serial);
    return 0;
}
