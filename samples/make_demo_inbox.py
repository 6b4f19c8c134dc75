#!/usr/bin/env python3
"""Writes samples/demo-inbox.mbx, the demo in-box: a Eudora in-box with CR LF
line ends holding a month of game mails from a free Internet chess server
(PGN and plain-text reports, decisive, drawn, aborted and adjourned games)
with ordinary mail between them. The in-box owner plays as Anna.

    python3 samples/make_demo_inbox.py [OUTPUT]      write the in-box
    python3 samples/make_demo_inbox.py --check       write it, then have
        pgn-extract read every game of it (the PGN mails as they are, the
        plain-text games turned into PGN) and fail on any complaint

The output is the same on every run.
"""

import datetime
import os
import random
import subprocess
import sys
import tempfile

CRLF = "\r\n"
OWNER = "anna@mail.example.net"
SERVER = "fics@freechess.org"
SITE = "FICS, San Jose, California USA"

# Game scores, checked with pgn-extract. Each is SAN moves; the game records
# below say who played them and how the game ended.
SCORES = {
    "french": "1. e4 e6 2. d4 d5 3. Nc3 Nf6 4. e5 Nfd7 5. f4 c5 6. Nf3 Nc6 7. Be3 cxd4 "
              "8. Nxd4 Bc5 9. Qd2 O-O 10. O-O-O a6 11. h4 Nxd4 12. Bxd4 b5 13. Rh3 b4 "
              "14. Na4 Bxd4 15. Qxd4 Qa5 16. b3 Bb7 17. Rg3 Rfc8 18. Bd3 Rc6 19. Bxh7+ Kxh7 "
              "20. Qd3+ Kg8 21. Rxg7+ Kxg7 22. Qg3+ Kh7 23. Rd3",
    "caro_mate": "1. e4 c6 2. d4 d5 3. Nc3 dxe4 4. Nxe4 Nf6 5. Qd3 e5 6. dxe5 Qa5+ 7. Bd2 Qxe5 "
                 "8. O-O-O Nxe4 9. Qd8+ Kxd8 10. Bg5+ Kc7 11. Bd8#",
    "shilling": "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 6. Rf1 Qxe4+ 7. Be2 Nf3#",
    "englund": "1. d4 e5 2. dxe5 Nc6 3. Nf3 Qe7 4. Bf4 Qb4+ 5. Bd2 Qxb2 6. Bc3 Bb4 7. Qd2 Bxc3 "
               "8. Qxc3 Qc1#",
    "elephant": "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Nbd7 5. cxd5 exd5 6. Nxd5 Nxd5 7. Bxd8 Bb4+ "
                "8. Qd2 Bxd2+ 9. Kxd2 Kxd8",
    "albin": "1. d4 d5 2. c4 e5 3. dxe5 d4 4. e3 Bb4+ 5. Bd2 dxe3 6. Bxb4 exf2+ 7. Ke2 fxg1=N+ "
             "8. Ke1 Qh4+ 9. Kd2 Nc6 10. Bc3 Bg4",
    "breyer": "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O "
              "9. h3 Nb8 10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 13. Nf1 Bf8 14. Ng3 g6 15. a4 c5 "
              "16. d5 c4 17. Bg5 h6 18. Be3 Nc5 19. Qd2 h5 20. Bg5 Be7 21. Bh6 Bf8 22. Bg5 Be7 "
              "23. Bh6 Bf8 24. Bg5",
    "opera": "1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 "
             "8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 "
             "14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8#",
    "four_knights": "1. e4 e5 2. Nf3 Nc6 3. Nc3 Nf6 4. d4 exd4 5. Nxd4 Bb4 6. Nxc6 bxc6 7. Bd3 d5 "
                    "8. exd5 cxd5 9. O-O O-O 10. Bg5 c6 11. Qf3 Be7 12. Rae1 h6 13. Bh4 Be6 "
                    "14. Ne2 Nd7 15. Bxe7 Qxe7 16. Nd4 Qd6 17. Nxe6 fxe6 18. Qg4 Rf6",
    "advance_caro": "1. e4 c6 2. d4 d5 3. e5 Bf5 4. Nf3 e6 5. Be2 c5 6. Be3 Qb6 7. Nc3 Nc6 8. O-O Nge7 "
                    "9. dxc5 Qxb2 10. Nb5 Qb4 11. Nd6+ Kd7 12. Bd2 Qa4 13. Nxf7 Rg8 14. N7g5 Kc7 "
                    "15. Bd3 Bxd3 16. cxd3 Nf5 17. Qe1 Be7 18. h3 Rgf8 19. Rc1 Kb8",
    "qgd": "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4 "
           "9. Bxc4 Nd5 10. Bxe7 Qxe7 11. O-O Nxc3 12. Rxc3 e5 13. Qc2 exd4 14. exd4 Nb6 15. Bb3 Bg4 "
           "16. Re1 Qd6 17. Ne5 Bh5 18. Qe2 Rad8 19. Rg3 Bg6 20. Nxg6 hxg6 21. Rd3 Nd5",
    "sicilian_abort": "1. e4 c5",
    "wild_fr": "1. e4 e5 2. Ng3 Ng6 3. Nb3 Nb6 4. Bd3 Bd6 5. Nf5 Nf4 6. Nxd6 cxd6 7. g3 Nxd3 "
               "8. cxd3 d5 9. d4 dxe4 10. dxe5 Qxe5 11. d3 exd3 12. Qxe5",
}

WILD_FEN = "nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w - - 0 1"

# kind: (Event words, TimeControl, plain-text match word, initial minutes, increment)
KINDS = {
    "blitz": ("blitz", "180+0", "Blitz", 3, 0),
    "lightning": ("lightning", "60+0", "Lightning", 1, 0),
    "standard": ("standard", "900+5", "Standard", 15, 5),
    "wild": ("wild/fr", "180+0", "Wild", 3, 0),
}


def game(day, hour, minute, white, white_elo, black, black_elo, kind, score, end, result,
         form="pgn", subject=None, received_hops=2, content_type="text/plain"):
    return dict(when=datetime.datetime(1997, 3, day, hour, minute, 17 + day), white=white,
                white_elo=white_elo, black=black, black_elo=black_elo, kind=kind, score=score,
                end=end, result=result, form=form, subject=subject, hops=received_hops,
                content_type=content_type)


def note(day, hour, minute, sender, name, subject, body, content_type="text/plain",
         received_hops=2):
    return dict(when=datetime.datetime(1997, 3, day, hour, minute, 2 * day), sender=sender,
                name=name, subject=subject, body=body, content_type=content_type,
                hops=received_hops)


MESSAGES = [
    note(3, 8, 41, "greta.b@chessclub.example.org", "Greta Baumann", "Club night on Thursday",
         ["Hi all,", "",
          "club night is on Thursday as usual, from 7pm in the back room of the",
          "Rose & Crown. Bring clocks if you have them; we are short of sets again.",
          "",
          "The lightning ladder restarts this week, so come early if you want a",
          "seat on the first board. Dieter has promised to bring the new books.",
          "", "Greta", "--", "Riverside Chess Club, secretary"],
         content_type=None),
    game(3, 21, 14, "Anna", 1846, "Bruno", 1790, "blitz", "french", "Black resigns", "1-0"),
    game(4, 22, 2, "Carla", 1811, "Anna", 1853, "blitz", "shilling", "White checkmated", "0-1",
         received_hops=1),
    note(5, 7, 55, "bruno.k@mail.example.com", "Bruno Keller", "Re: our game on Monday",
         ["Anna,", "",
          "that rook lift to g3 was nasty. I saw Bxh7 one move too late, and in",
          "blitz that is the same as not seeing it at all. Rematch at the weekend?",
          "Maybe a slower one, 15 minutes each, so I have time to be afraid.",
          "", "Bruno", "",
          "> Good game yesterday! You should not castle into that attack ;-)"]),
    game(6, 20, 30, "Anna", 1860, "Dieter", 1902, "standard", "breyer",
         "Game drawn by repetition", "1/2-1/2"),
    game(8, 15, 12, "Anna", 1858, "Elena", 1897, "blitz", "sicilian_abort",
         "Game aborted by mutual agreement", "*"),
    note(9, 10, 5, "news@freechess.org", "FICS news", "FICS news: server move this weekend",
         ["<html><body>",
          "<h2>Server move this weekend</h2>",
          "<p>The server moves to new hardware on Saturday night. Adjourned games",
          "are kept; games in progress at 02:00 CST will be adjourned.</p>",
          "<p>Thank you for playing!</p>",
          "</body></html>"],
         content_type="text/html"),
    game(10, 19, 47, "Greta", 1932, "Anna", 1858, "standard", "qgd",
         "Game adjourned by mutual agreement", "*"),
    game(12, 23, 8, "Anna", 1851, "Farid", 1744, "lightning", "caro_mate", "Black checkmated",
         "1-0"),
    note(13, 9, 30, "orders@chessbooks.example.com", "Chess Books Direct", "Your order has shipped",
         ["Dear Anna Rossi,", "",
          "your order 10-4471 has left our warehouse today:", "",
          "  1 x  Endgame Strategy, paperback            $14.95",
          "  1 x  Tournament score book (50 games)      $6.50",
          "", "Shipping to: 12 Elm Street, Springfield", "",
          "It should reach you within five working days.", "",
          "Chess Books Direct"],
         content_type=None),
    game(15, 16, 21, "Hugo", 1799, "Anna", 1857, "blitz", "englund", "White checkmated", "0-1"),
    game(17, 11, 3, "Bruno", 1801, "Anna", 1862, "blitz", "elephant", "White resigns", "0-1",
         subject="FICS history game: Anna 12", content_type=None),
    game(18, 21, 36, "Anna", 1702, "Carla", 1688, "wild", "wild_fr", "Black resigns", "1-0"),
    note(20, 6, 12, "chess-news-request@lists.example.org", "chess-news digest",
         "chess-news digest V2 #41",
         ["chess-news digest        Thursday, March 20 1997      Volume 02 : Number 041", "",
          "Topics:", "  County league: results of round 6", "  Looking for a club near Leeds",
          "  Correspondence chess by e-mail: which server?", "",
          "----------------------------------------------------------------------", "",
          "Round 6 of the county league was played last weekend. Riverside beat",
          "Northgate 4-2 and now lead the table by two points.", "",
          "----------------------------------------------------------------------", "",
          "End of chess-news digest V2 #41"],
         content_type=None),
    game(21, 22, 50, "Anna", 1866, "Dieter", 1895, "blitz", "advance_caro", "Anna forfeits on time",
         "0-1", received_hops=1),
    game(23, 3, 37, "Anna", 1850, "Bruno", None, "blitz", "opera", "Black checkmated", "1-0",
         form="plain"),
    game(24, 18, 42, "Ivan", 1702, "Anna", 1862, "lightning", "albin", "White resigns", "0-1",
         form="plain", content_type=None),
    note(26, 12, 20, "mum@home.example.net", "Maria Rossi", "Easter weekend",
         ["Hello darling,", "",
          "are you coming home for Easter? Your father wants to know if you still",
          "play chess on the computer every night. He says he will beat you in the",
          "garden with the big set, like last summer.", "",
          "Love, Mum"]),
    game(27, 20, 15, "Anna", 1871, "Elena", 1905, "standard", "four_knights",
         "Game drawn by mutual agreement", "1/2-1/2", form="plain"),
]


def stamp(when):
    return when.strftime("%a %b %d %H:%M:%S %Y")


def rfc822(when):
    return "%s, %d %s -0600" % (when.strftime("%a"), when.day, when.strftime("%b %Y %H:%M:%S"))


def mail_id(rng, when):
    return "%s%s%05d" % ("ABCDEFGHIJKLMNOPQRSTUVWX"[when.hour], "AA", rng.randrange(100000))


def headers(rng, when, sender, from_line, subject, content_type, hops):
    ident = mail_id(rng, when)
    host = sender.split("@")[1]
    lines = ["From %s %s" % (sender, stamp(when)),
             "Return-path: <%s>" % sender]
    arrived = when - datetime.timedelta(seconds=2)
    if hops >= 2:
        lines += ["Received: from mail.example.net (mail.example.net [192.0.2.25])",
                  "\tby pop.example.net (8.8.5/8.8.5) with ESMTP id %s" % ident.lower(),
                  "\tfor <%s>; %s" % (OWNER, rfc822(when))]
    lines += ["Received: from %s (%s [198.51.100.%d])" % (host, host, 10 + len(host)),
              "\tby mail.example.net (8.8.5/8.8.5) with SMTP id %s" % ident,
              "\tfor <%s>; %s" % (OWNER, rfc822(arrived)),
              "Date: %s" % rfc822(arrived - datetime.timedelta(seconds=9)),
              "From: %s" % from_line,
              "Message-Id: <%s.%s@%s>" % (arrived.strftime("%Y%m%d%H%M%S"), ident, host),
              "To: %s" % OWNER,
              "Subject: %s" % subject]
    if content_type:
        lines.append("Content-Type: %s" % content_type)
    return lines


def wrap(words, width=70):
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    if line:
        lines.append(line)
    return lines


def moves_of(score):
    """The SAN moves of a score, without move numbers."""
    return [w for w in score.split() if not w[0].isdigit() or not w.endswith(".")]


def pgn_body(g, with_tags=True):
    words, kind_tc = KINDS[g["kind"]][0], KINDS[g["kind"]][1]
    when = g["when"] - datetime.timedelta(minutes=9)
    tags = [("Event", "fics rated %s game" % words),
            ("Site", SITE),
            ("Date", when.strftime("%Y.%m.%d")),
            ("Time", when.strftime("%H:%M:%S")),
            ("Round", "-"),
            ("White", g["white"]),
            ("Black", g["black"]),
            ("WhiteElo", str(g["white_elo"])),
            ("BlackElo", str(g["black_elo"] if g["black_elo"] else "-")),
            ("TimeControl", kind_tc),
            ("Mode", "ICS")]
    if g["kind"] == "wild":
        tags += [("Variant", "wild/fr"), ("SetUp", "1"), ("FEN", WILD_FEN)]
    tags.append(("Result", g["result"]))
    lines = ['[%s "%s"]' % tag for tag in tags] + [""]
    lines += wrap(SCORES[g["score"]].split() + ["{%s}" % g["end"], g["result"]])
    return lines


def plain_body(rng, g):
    kind = KINDS[g["kind"]]
    when = g["when"] - datetime.timedelta(minutes=9)
    def rated(elo):
        return "(%d)" % elo if elo else "(UNR)"
    hour12 = when.hour % 12 or 12
    lines = ["%s %s vs. %s %s --- %s, %d:%02d CST %d" % (
                g["white"], rated(g["white_elo"]), g["black"], rated(g["black_elo"]),
                when.strftime("%a %b %d"), hour12, when.minute, when.year),
             "Rated %s match, initial time: %d minutes, increment: %d seconds." % (
                kind[2], kind[3], kind[4]),
             "",
             "Move  %-19s%s" % (g["white"], g["black"]),
             "----  ----------------   ----------------"]
    moves = moves_of(SCORES[g["score"]])
    limit = 6 if kind[3] <= 1 else 20
    def clock():
        seconds = rng.randrange(1, limit)
        return "(%d:%02d)" % (seconds // 60, seconds % 60)
    for number in range(1, (len(moves) + 1) // 2 + 1):
        white = moves[2 * number - 2]
        row = "%3d.  %-8s%-11s" % (number, white, clock())
        if 2 * number - 1 < len(moves):
            row += "%-8s%s" % (moves[2 * number - 1], clock())
        lines.append(row.rstrip())
    lines += ["      {%s} %s" % (g["end"], g["result"])]
    return lines


def message_lines(rng, m):
    if "score" in m:
        subject = m["subject"] or "FICS game report %s vs %s" % (m["white"], m["black"])
        head = headers(rng, m["when"], SERVER, "%s (Free Internet Chess Server)" % SERVER, subject,
                       m["content_type"], m["hops"])
        body = pgn_body(m) if m["form"] == "pgn" else plain_body(rng, m)
    else:
        head = headers(rng, m["when"], m["sender"], "%s <%s>" % (m["name"], m["sender"]),
                       m["subject"], m["content_type"], m["hops"])
        body = m["body"]
    return head + [""] + body + [""]


def build():
    rng = random.Random(1997)
    text = "".join(line + CRLF for m in MESSAGES for line in message_lines(rng, m))
    check_received_windows(text)
    return text


def check_received_windows(text):
    """A message with one Received header must not lie within 700 bytes of the
    previous message's last one, or its receiving date would be read from the
    previous message."""
    lower = text.lower()
    starts = []
    at = lower.find(CRLF + "from ")
    while at >= 0:
        starts.append(at + 2)
        at = lower.find(CRLF + "from ", at + 2)
    starts.insert(0, 0)
    previous_last = None
    for i, begin in enumerate(starts):
        end = starts[i + 1] if i + 1 < len(starts) else len(text)
        body = lower.find(CRLF + CRLF, begin)
        received = [p for p in range(begin, body) if lower.startswith("received:", p)]
        if len(received) == 1 and previous_last is not None:
            assert received[0] - previous_last >= 700, "message %d: Received too close" % i
        if received:
            previous_last = received[-1]
        del end


def check(text):
    games = []
    for m in MESSAGES:
        if "score" not in m:
            continue
        lines = pgn_body(m)
        games.append(CRLF.join(lines) + CRLF)
    pgn_games = []
    for chunk in text.split(CRLF + "From "):
        body = chunk.split(CRLF + CRLF, 1)[1] if CRLF + CRLF in chunk else ""
        if body.startswith("[Event "):
            pgn_games.append(body)
    with tempfile.TemporaryDirectory() as work:
        failed = False
        for name, batch in (("PGN mails as cut from the in-box", pgn_games),
                            ("every game, plain-text ones turned into PGN", games)):
            path = os.path.join(work, name + ".pgn")
            with open(path, "w", newline="") as f:
                f.write(CRLF.join(batch))
            written = os.path.join(work, name + "-out.pgn")
            run = subprocess.run(["/usr/games/pgn-extract", path, "-o", written],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            complaints = [line for line in run.stdout.splitlines()
                          if "Line number" in line or "Failed" in line or "rror" in line]
            wanted = "%d games matched out of %d." % (len(batch), len(batch))
            with open(written) as f:
                copied = f.read().count("[Event ")
            good = (run.returncode == 0 and wanted in run.stdout and not complaints
                    and copied == len(batch))
            print("pgn-extract, %s: %s" % (name, wanted if good else run.stdout))
            failed = failed or not good
        return not failed


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    args = [a for a in argv if a != "--check"]
    output = args[0] if args else os.path.join(here, "demo-inbox.mbx")
    text = build()
    with open(output, "wb") as f:
        f.write(text.encode("latin-1"))
    print("wrote %s (%d bytes, %d messages)" % (output, len(text), len(MESSAGES)))
    if "--check" in argv and not check(text):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
