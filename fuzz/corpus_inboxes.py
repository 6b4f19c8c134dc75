#!/usr/bin/env python3
"""Turns fuzz inputs into in-box files and quendal-scan options, so that the
fast scan and the plain-search companion can be run on them side by side
(fuzz/same-scan.sh).

    corpus_inboxes.py OUT DIR...

Each DIR holds inputs of one fuzz target, told by its name:
  - fuzz_scan inputs (a directory whose name ends in "fuzz_scan"): the
    preference bytes of the input become options (mail kind, PGN only or any
    game, tag blanking, aborted games, minimum rating, Subject text and
    nickname where they are printable), the rest is the in-box;
  - fuzz_mime inputs (a name that ends in "fuzz_mime"): the bytes after the
    first two are the in-box, scanned for any game, with the second byte
    picking the mail kind.
Other directories are skipped. Every case becomes OUT/<n>/IN.MBX and
OUT/<n>/args (one option a line). Prints the number of cases.
"""
import os
import struct
import sys

MAIL_KINDS = {1: "eudora", 2: "microsoft", 3: "netscape"}


def text_field(data, at):
    """A length byte and the bytes, as the fuzz targets read them: gives the
    text (None for a whole field without a NUL) and where the next begins."""
    if at >= len(data):
        return b"", at
    length = data[at]
    at += 1
    if length == 0xFF:
        return None, at + 256
    return data[at:at + length], at + length


def printable(text):
    return text is not None and all(32 <= c < 127 for c in text)


def scan_case(data):
    if len(data) < 7:
        return None
    flags = data[2]
    subject, at = text_field(data, 7)
    nickname, at = text_field(data, at)
    if flags & 64:
        at += 36  # a LastScan.dat record's time fields
    inbox = data[at:]
    if not inbox:
        return None
    args = []
    kind = data[0] % 5
    if kind in MAIL_KINDS:
        args.append("--mail-kind=" + MAIL_KINDS[kind])
    args.append("--pgn-only" if flags & 2 else "--any-game")
    args.append("--strip-tags" if flags & 4 else "--keep-tags")
    if flags & 8:
        args.append("--skip-aborted")
    args.append("--min-rating=%d" % struct.unpack("<h", data[4:6])[0])
    if printable(subject):
        args.append("--subject=" + subject.decode())
    if printable(nickname) and nickname:
        args.append("--nickname=" + nickname.decode())
    return inbox, args


def mime_case(data):
    if len(data) < 3:
        return None
    return data[2:], ["--any-game", "--mail-kind=" + MAIL_KINDS[1 + data[1] % 3]]


def main():
    out, dirs = sys.argv[1], sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    count = 0
    for directory in dirs:
        name = os.path.basename(os.path.normpath(directory))
        read = scan_case if name.endswith("fuzz_scan") else mime_case if name.endswith("fuzz_mime") else None
        if read is None or not os.path.isdir(directory):
            continue
        for entry in sorted(os.listdir(directory)):
            with open(os.path.join(directory, entry), "rb") as f:
                case = read(f.read())
            if case is None:
                continue
            inbox, args = case
            where = os.path.join(out, "%06d" % count)
            os.makedirs(where)
            with open(os.path.join(where, "IN.MBX"), "wb") as f:
                f.write(inbox)
            with open(os.path.join(where, "args"), "w") as f:
                f.write("".join(a + "\n" for a in args))
            count += 1
    print(count)


if __name__ == "__main__":
    main()
