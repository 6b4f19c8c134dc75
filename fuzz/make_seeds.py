#!/usr/bin/env python3
"""Writes the seed inputs of the five fuzz targets into OUT/seeds-<target>/.

The in-boxes come from the test fixtures (tests/fixtures/**, the end-to-end
fixtures, samples/*.mbx) and from a few small hostile mails written here; each
is put behind the control bytes of several preference settings (see
fuzz/scan_check.h for their layout). Preference files, LastScan.dat files and
text inputs are built here. The regression inputs kept in
tests/fixtures/hostile/ (named <target>-*.bin) are added to their target's
seeds.

usage: make_seeds.py ROOT OUT
"""
import os
import shutil
import struct
import sys

ROOT, OUT = sys.argv[1], sys.argv[2]


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("latin-1")


ENVELOPE = ("From mailer@freechess.org Mon Jan 05 09:05:00 1998\n"
            "Return-path: <mailer@freechess.org>\n"
            "Received: from freechess.org by mail.example.org\n")

# Small mails written for the edges the scan must survive.
HOSTILE_MAILS = {
    "unfinished": crlf(ENVELOPE + "Subject: FICS game\n\n"
                       "[White \"anna\"]\n[Black \"bruno\"]\n[Result \"*\"]\n\n"
                       "1. e4 {Game aborted by mutual agreement} *\n" +
                       ENVELOPE + "Subject: FICS game\n\n"
                       "[White \"carl\"]\n[Result \"*\"]\n\n1. d4 } no opening brace *\n"),
    "netscape": crlf("From - Mon Jan 05 09:05:00 1998\n"
                     "Received: from freechess.org\nSubject: FICS game\n"
                     "Content-Type: text/html\n\n<p>[White \"anna\"]</p>\n"
                     "From - Tue Jan 06 10:00:00 1998\nReceived: x\nSubject: FICS again\n"
                     "Content-Type:text/plain\n\n[White \"x\"][Result \"1-0\"] 1-0\n"),
    "plain": crlf(ENVELOPE + "Subject: FICS history\n\n"
                  "Game 12: anna (1850) vs. bruno (UNR) --- rated wild\n"
                  "Move  anna  bruno\n1.  e4  e5\n{bruno resigns} 1-0\n" +
                  ENVELOPE + "Subject: FICS history\n\n  carl (1700 vs. dora\n"
                  "withdraw\n"),
    "edges": (crlf(ENVELOPE + "Subject: FICS\n\n[Result]\n[White \"a\n[TimeControl \"-\"]\n"
                   "[Date \"????.??.??\"]\n[Foo \"unclosed\n") + b"\x00\x00 subject: FICS \x00"
              + crlf("\n\n[White \"z\"") + b"\r\nSubject: " + b"F" * 300),
    "lf-only": (ENVELOPE + "Subject: FICS game\n\n[White \"anna\"]\n[Black \"bruno\"]\n"
                "[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n").encode("latin-1"),
    "empty": b"",
}


def fixture_files():
    found = []
    for top in ("tests/fixtures", "tests/e2e/fixtures"):
        for base, _, names in os.walk(os.path.join(ROOT, top)):
            if os.path.basename(base) == "hostile":
                continue
            for name in sorted(names):
                if name.endswith((".mbx", ".txt", ".pgn")):
                    found.append(os.path.join(base, name))
    samples = os.path.join(ROOT, "samples")
    if os.path.isdir(samples):
        found += [os.path.join(samples, n) for n in sorted(os.listdir(samples)) if n.endswith(".mbx")]
    return found


def text_field(text):
    data = text.encode("latin-1")
    return bytes([len(data)]) + data


def scan_header(kind, mode, flags, date_mode, min_rate, paths, subject, nickname, time36=b""):
    return (bytes([kind, mode, flags, date_mode]) + struct.pack("<h", min_rate) + bytes([paths]) +
            text_field(subject) + text_field(nickname) + time36)


def broken_down(sec, minute, hour, mday, mon, year1900, wday=0, yday=0, dst=0):
    return struct.pack("<9i", sec, minute, hour, mday, mon, year1900, wday, yday, dst)


SCAN_HEADERS = [
    scan_header(1, 1, 2 | 4, 1, 0, 0, "FICS", "Unknown"),
    scan_header(1, 1, 0, 0, 0, 0, "", "anna"),
    scan_header(1, 2, 128 | 4 | 1, 0, 0, 0, "", "greta"),
    scan_header(2, 1, 8, 1, 1800, 0, "", "anna"),
    scan_header(3, 1, 1 | 64, 1, 0, 0, "", "anna", broken_down(0, 0, 9, 1, 0, 97)),
    scan_header(1, 3, 16 | 32 | 128, 1, 0, 0x15, "fics", ""),
]


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def scan_seeds(out):
    inboxes = {os.path.basename(p): open(p, "rb").read() for p in fixture_files()}
    inboxes.update({name + ".mbx": data for name, data in HOSTILE_MAILS.items()})
    for name, data in sorted(inboxes.items()):
        for i, header in enumerate(SCAN_HEADERS):
            write(out, "%s.%d" % (name, i), header + data)
    # Every path case once, on a small in-box with games.
    mails = HOSTILE_MAILS["lf-only"]
    for paths in range(12):
        write(out, "paths.%d" % paths, scan_header(1, 1 + paths % 2, 128, 1, 0, paths, "", "anna") + mails)


def preference_record(**fields):
    texts = {"inBoxPath": "IN.MBX", "pgnPath": "games.pgn", "subjectText": "FICS",
             "nickname": "Unknown", "commandLine": "", "programPath": ""}
    numbers = {"minOpponentRate": 0, "pgnOnly": 1, "stripRecentTags": 1, "runProgram": 0,
               "exitAfterRun": 1, "skipAborted": 0}
    kinds = {"mailKind": 1, "openMode": 1, "dateFilter": 0, "dateMode": 1}
    for key, value in fields.items():
        for table in (texts, numbers, kinds):
            if key in table:
                table[key] = value
    record = b""
    for key in ("inBoxPath", "pgnPath", "subjectText", "nickname", "commandLine", "programPath"):
        value = texts[key]
        value = value if isinstance(value, bytes) else value.encode("latin-1") + b"\x00"
        record += value.ljust(256, b"\x00")[:256]
    record += struct.pack("<i5i", numbers["minOpponentRate"], numbers["pgnOnly"],
                          numbers["stripRecentTags"], numbers["runProgram"],
                          numbers["exitAfterRun"], numbers["skipAborted"])
    record += bytes([kinds["mailKind"], kinds["openMode"], kinds["dateFilter"], kinds["dateMode"]])
    assert len(record) == 1564
    return record


def prefs_seeds(out):
    default = preference_record()
    seeds = {
        "default": default,
        "empty": b"",
        "short": default[:300],
        "long": default + b"\xee" * 500,
        "all-ff": b"\xff" * 1564,
        "no-nul-texts": b"A" * 1536 + struct.pack("<6i", -1, 2, 3, 4, 5, 6) + b"\x00\xff\x07\xfe",
        "launch": preference_record(runProgram=1, programPath="chessbase",
                                    commandLine="%s %s %s %s %d %n %%s %"),
        "append-dates": preference_record(openMode=2, dateFilter=1, dateMode=0, pgnOnly=0,
                                          nickname="anna", minOpponentRate=1800),
        "kinds-out-of-range": preference_record(mailKind=0, openMode=7, dateFilter=1, dateMode=9),
        "in-box-is-registry": preference_record(inBoxPath="LastScan.dat"),
        "pgn-lst": preference_record(pgnPath="games.lst", pgnOnly=0),
        "pgn-no-dot": preference_record(pgnPath="games", nickname=""),
        "long-paths": preference_record(pgnPath="g" * 250 + ".pgn", inBoxPath="i" * 255,
                                        nickname="n" * 255, subjectText=b"F" * 256),
    }
    for name, data in seeds.items():
        write(out, name, data)


def last_scan_file(count, records, tail=b""):
    data = struct.pack("<i", count)
    for time36, path in records:
        path = path if isinstance(path, bytes) else path.encode("latin-1") + b"\x00"
        data += (time36 + path).ljust(292, b"\x00")[:292]
    return data + tail


def last_scan_seeds(out):
    t = broken_down(20, 33, 11, 5, 0, 98, 1, 4)
    inbox = "c:\\eudora\\IN.MBX"
    files = {
        "none": b"",
        "three-bytes": b"\x01\x00\x00",
        "count-0": last_scan_file(0, []),
        "one": last_scan_file(1, [(t, inbox)]),
        "three": last_scan_file(3, [(t, "a.mbx"), (t, inbox.upper()), (t, "b.mbx")]),
        "negative": last_scan_file(-1, [(t, inbox)]),
        "huge": last_scan_file(0x7FFFFFFF, [(t, "a.mbx")]),
        "truncated": last_scan_file(2, [(t, "a.mbx")], (t + b"b.mbx")[:100]),
        "no-nul-path": last_scan_file(1, [(t, b"P" * 256)]),
        "smaller-count": last_scan_file(1, [(t, "a.mbx"), (t, inbox)]),
    }
    paths = {"in-box": text_field(inbox), "empty": text_field(""), "no-nul": b"\xff" + b"P" * 256}
    for name, data in files.items():
        for path_name, path in paths.items():
            for saves in (0, 3):
                write(out, "%s.%s.%d" % (name, path_name, saves), bytes([saves]) + path + data)


def text_seeds(out):
    texts = [open(p, "rb").read()[:3000] for p in fixture_files()[:6]]
    texts += [data[:3000] for data in HOSTILE_MAILS.values()]
    patterns = [b"subject:", b"[Result", b"received:", b"\r\n\r\n", b"1.", b"", b".LST"]
    n = 0
    # The plain-text game reader, on every text game of the fixtures.
    for path in fixture_files():
        if path.endswith(".txt"):
            write(out, "op7.%s" % os.path.basename(path), bytes([7, 0, 0, 0, 0, 0, 0]) + open(path, "rb").read())
    for op in range(9):
        for i, text in enumerate(texts):
            pattern = patterns[(op + i) % len(patterns)]
            start = (i * 37) % (len(text) + 1)
            bound = 0xFFFF if i % 3 == 0 else (start + 400) & 0xFFFF
            header = bytes([op]) + struct.pack("<HH", start, bound) + bytes([i * 29 % 256, len(pattern)])
            write(out, "op%d.%d" % (op, n), header + pattern + text)
            n += 1


def mime_seeds(out):
    """fuzz_mime: in-box texts (mode 0, each mail kind) and mail bodies for
    the four decoding round trips (modes 1 to 4); see fuzz/mime_check.h."""
    for path in fixture_files():
        if path.endswith(".mbx"):
            data = open(path, "rb").read()[:20000]
            for kind in (1, 2, 3):
                write(out, "text.%d.%s" % (kind, os.path.basename(path)), bytes([0, kind]) + data)
    bodies = [crlf("[White \"J\u00fcrgen\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. e8=Q 1-0\n"),
              crlf("From the start\n--=_b\n\n= =3D \t\nx"), b"", b"\x00\r\r\n\xff" * 40]
    for i, body in enumerate(bodies):
        for mode in (1, 2, 3, 4):
            for option in (0, 1):
                write(out, "round.%d.%d.%d" % (mode, option, i), bytes([mode, option]) + body)


def hostile_regressions(out, prefix):
    directory = os.path.join(ROOT, "tests", "fixtures", "hostile")
    if not os.path.isdir(directory):
        return
    for name in sorted(os.listdir(directory)):
        if name.startswith(prefix + "-"):
            shutil.copyfile(os.path.join(directory, name), os.path.join(out, name))


for target, make, prefix in (("fuzz_scan", scan_seeds, "scan"), ("fuzz_prefs", prefs_seeds, "prefs"),
                             ("fuzz_last_scan", last_scan_seeds, "last_scan"),
                             ("fuzz_text", text_seeds, "text"), ("fuzz_mime", mime_seeds, "mime")):
    directory = os.path.join(OUT, "seeds-" + target)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    make(directory)
    hostile_regressions(directory, prefix)
