#!/usr/bin/env python3
"""End-to-end tests of the real Quendal.exe under Wine, on a virtual display,
worked as a user would through its menu, its preferences dialog, the file
choosers and the message boxes (by the driver qdrive.exe), and checked by the
files it leaves behind and by screenshots of its window.

Usage: run_e2e.py QUENDAL_EXE HELPER_DIR [SCENARIO ...]
  HELPER_DIR holds qdrive.exe, argecho.exe and holdopen.exe (tests/e2e/build.sh
  makes them). The run's prefix, screenshots and log go to build/e2e, or to
  the directory the environment variable E2E_BUILD names. The scenarios on a
  large in-box take bench-gen and the companion quendal-scan from the native
  build, build/native or the directory QUENDAL_NATIVE names.
Prints one line per scenario and closes with "N passed, N failed"; the exit
status is non-zero when any scenario failed.
"""

import os
import re
import shutil
import sys
import time
import traceback

import subprocess

from harness import (DEFAULT_NUMBERS, Driver, Failure, World, check, check_equal,
                     decode_last_scan, decode_preferences, encode_last_scan,
                     encode_preferences, screenshot, seconds_of, stop_on_signals,
                     stop_process, time_stamp, wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FIXTURES = os.path.join(HERE, "fixtures")
RUN_LIMIT = 280          # seconds for the whole run
SCENARIO_LIMIT = 60      # seconds for one scenario
WAIT = 10000             # milliseconds: a window that should come at once
SCAN_WAIT = 30000        # milliseconds: a window that follows a scan

# Menu commands and dialog controls, by the ids of the resources.
CMD_EXIT, CMD_SET_PREFS, CMD_LOAD, CMD_START, CMD_SAVE, CMD_ABOUT = 1, 2, 3, 4, 5, 7
OK, ABORT = 1, 2
F_INBOX, F_PGN, F_PROGRAM, F_SUBJECT, F_NICK, F_COMMAND = 101, 103, 115, 110, 113, 116
F_LAST_SCAN, F_RATE = 122, 123
B_INBOX_BROWSE = 102
R_MICROSOFT, R_NETSCAPE, R_EUDORA, R_CREATE, R_APPEND, R_TODAY, R_SINCE = (
    105, 106, 107, 108, 109, 120, 121)
C_PGN_ONLY, C_STRIP, C_RUN, C_EXIT_AFTER, C_DATE_FILTER, C_SKIP_ABORTED = (
    114, 111, 117, 118, 119, 124)

VK_RETURN, VK_ESCAPE = 0x0D, 0x1B
ABORTED = "Scanning games: aborted"
FACE, LIGHT, MID, DARK = (152, 149, 149), (211, 202, 202), (191, 191, 191), (116, 112, 112)


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


class Scenario:
    """One scenario's start directory, driver and Quendal process."""

    def __init__(self, world, exe, helpers, name, deadline):
        self.world, self.exe, self.helpers, self.name = world, exe, helpers, name
        self.dir = world.drive_c("e2e", name)
        self.win_dir = "C:\\e2e\\" + name
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        # The default in-box lives in the prefix; no scenario may find one
        # left there by another.
        shutil.rmtree(world.drive_c("eudora"), ignore_errors=True)
        self.quendal = None
        self.driver = Driver(world, os.path.join(helpers, "qdrive.exe"), deadline)
        self.call("forget-chooser-dirs")

    # -- processes

    def call(self, *words, wait=15.0):
        return self.driver.call(*words, wait=wait)

    def start(self):
        """Starts Quendal.exe with the start directory as its current one."""
        check(self.quendal is None or self.quendal.poll() is not None,
              "Quendal is already running")
        self.quendal = subprocess.Popen(["wine", self.exe], cwd=self.dir, env=self.world.env,
                                        stdout=self.world.log, stderr=self.world.log)
        self.call("main", 30000, wait=35)

    def wait_exit(self, ms=WAIT):
        """Waits for Quendal to end; checks that WinMain returned 0."""
        code = self.call("exit-code", ms, wait=ms / 1000 + 5)[0]
        check(code in ("0", "gone"), f"Quendal ended with exit code {code}")
        self.quendal.wait(timeout=10)
        check_equal(self.quendal.returncode, 0, "exit status of the Quendal process")
        self.quendal = None

    def exit(self):
        self.call("post", CMD_EXIT)
        self.wait_exit()

    def close(self):
        self.driver.close()
        if self.quendal is not None:
            stop_process(self.quendal)

    # -- files of the start directory

    def path(self, name):
        """The file of that name in the start directory, whatever the case of
        its letters (Windows file names are case-blind; Quendal lower-cases
        paths in its dialog)."""
        for entry in os.listdir(self.dir):
            if entry.lower() == name.lower():
                return os.path.join(self.dir, entry)
        return None

    def read(self, name):
        path = self.path(name)
        check(path is not None, f"{name} was not written in {self.win_dir}")
        with open(path, "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def preferences(self, name="Quendal.prf"):
        return decode_preferences(self.read(name))

    # -- windows

    def dialog(self):
        return self.call("dialog", WAIT)[0]

    def field(self, control):
        return self.call("get", control)[0]

    def checked(self, control):
        return int(self.call("checked", control)[0])

    def message(self, ms=WAIT):
        """Waits for a message box, presses its OK, gives its text."""
        text = self.call("message", ms, wait=ms / 1000 + 5)[0]
        self.call("message-ok", WAIT)
        return text

    def report_list(self):
        words = self.call("list")
        count = int(words[0])
        check_equal(len(words) - 1, count, "lines fetched from the report list")
        return words[1:]

    def choose_file(self, title, name):
        self.call("chooser", title, WAIT)
        self.call("chooser-file", name)
        self.call("chooser-ok", WAIT)


def expect_dialog(s, fields=None, radios=None, boxes=None):
    """The dialog's fields, radio buttons and check boxes hold these values."""
    for control, text in (fields or {}).items():
        check_equal(s.field(control), text, f"dialog field {control}")
    for control, state in {**(radios or {}), **(boxes or {})}.items():
        check_equal(s.checked(control), state, f"dialog button {control}")


def expect_record(record, **values):
    for name, value in values.items():
        check_equal(record[name], value, f"preference record field {name}")


DEFAULT_BUTTONS = dict(
    radios={R_EUDORA: 1, R_MICROSOFT: 0, R_NETSCAPE: 0, R_CREATE: 1, R_APPEND: 0,
            R_TODAY: 0, R_SINCE: 1},
    boxes={C_PGN_ONLY: 1, C_STRIP: 1, C_RUN: 0, C_EXIT_AFTER: 1, C_DATE_FILTER: 0,
           C_SKIP_ABORTED: 0})


# ---------------------------------------------------------------- scenarios


def first_start_and_exit(s):
    """An empty start directory: the defaults, and Quendal.prf at Exit."""
    s.start()
    check_equal(rect_of(s, "main"), (30, 50, 590, 380), "main window place and size")
    check("Quendal | Quendal: PGN games extractor" in s.call("windows")[1:],
          "main window title")
    check_equal(s.report_list(), [], "report list at start")
    check(s.path("Quendal.prf") is None, "Quendal.prf written before Exit")
    # A command id without a menu item does nothing.
    s.call("post", 6)
    s.call("no-message", 500)
    # The About command shows a three-line note.
    s.call("post", CMD_ABOUT)
    note = s.message()
    check_equal(len(note.splitlines()), 3, f"lines of the about note {note!r}")
    s.exit()
    data = s.read("Quendal.prf")
    check_equal(len(data), 1564, "size of Quendal.prf")
    expect_record(decode_preferences(data), inBoxPath="c:\\eudora\\IN.MBX",
                  pgnPath=s.win_dir + "\\MyGames.pgn", subjectText="FICS", nickname="Unknown",
                  commandLine="", programPath="", **DEFAULT_NUMBERS)
    check(s.path("LastScan.dat") is None, "LastScan.dat written without a scan")


def scan_games(s):
    """Start games extraction: the dialog from the record, a scan of a small
    in-box, the list, the final message and the three files; a second start
    shows the last scan time."""
    s.write("games.mbx", fixture("games.mbx"))
    inbox = s.win_dir + "\\games.mbx"
    pgn = (s.win_dir + "\\mygames.pgn").lower()
    report = (s.win_dir + "\\mygames").lower() + ".LST"
    s.start()
    s.call("post", CMD_START)
    caption = s.dialog()
    check_equal(caption, f'Set Quendal preferences: "{s.win_dir.lower()}\\quendal.prf"',
                "dialog caption")
    expect_dialog(s, fields={F_INBOX: "c:\\eudora\\in.mbx", F_PGN: pgn, F_SUBJECT: "FICS",
                             F_NICK: "Unknown", F_COMMAND: "", F_PROGRAM: "", F_RATE: "",
                             F_LAST_SCAN: "NONE DATE"}, **DEFAULT_BUTTONS)
    shot = screenshot(s.world, os.path.join(s.world.root, "shots", "dialog-open.png"),
                      crop=rect_of(s, "dialog"))
    check_dialog_face(s, shot)

    s.call("set", F_INBOX, inbox)
    s.call("set", F_NICK, "Anna")
    before = time.time()
    s.call("click", OK)
    s.call("dialog-gone", WAIT)
    final = s.call("message", SCAN_WAIT, wait=SCAN_WAIT / 1000 + 5)[0]
    after = time.time()
    check_equal(final, "Import chess games terminated\r\n\r\n"
                       f"Imported 3 chess games and saved in \"{pgn}\".\r\n"
                       f"Games report list saved in \"{report}\"", "final message")
    s.call("message-ok", WAIT)

    expected_lines = fixture("games-scan.lst").decode("latin-1").split("\r\n")[:-3]
    check_equal(s.report_list(), expected_lines, "report list after the scan")
    check_equal(s.read("mygames.pgn"), fixture("games-scan.pgn"), "bytes of the PGN file")
    check_equal(s.read("mygames.LST"), fixture("games-scan.lst"), "bytes of the report file")
    check_equal(s.read("games.mbx"), fixture("games.mbx"), "the in-box after the scan")

    stamp = s.read("LastScan.dat")
    check_equal(len(stamp), 296, "size of LastScan.dat")
    [(scan_time, scanned)] = decode_last_scan(stamp)
    check_equal(scanned, inbox, "in-box path in LastScan.dat")
    check(before - 2 <= seconds_of(scan_time) <= after + 2,
          f"LastScan.dat time {time_stamp(scan_time)} lies outside the scan")

    check_main_panel(s)
    s.exit()
    expect_record(s.preferences(), inBoxPath=inbox, pgnPath=pgn, nickname="Anna")

    # The next start shows the last scan of this in-box in the dialog.
    s.start()
    s.call("post", CMD_START)
    s.dialog()
    expect_dialog(s, fields={F_INBOX: inbox.lower(), F_NICK: "Anna",
                             F_LAST_SCAN: time_stamp(scan_time)})
    s.call("click", ABORT)
    check_equal(s.message(), ABORTED, "message after Abort")
    s.exit()


def abort_and_missing_inbox(s):
    """Abort scans nothing; OK with a missing in-box keeps the dialog open
    and stores nothing."""
    s.start()
    s.call("post", CMD_START)
    s.dialog()
    s.call("click", ABORT)
    check_equal(s.message(), ABORTED, "message after Abort")
    check_equal(s.report_list(), [], "report list after Abort")

    s.call("post", CMD_START)
    s.dialog()
    missing = s.win_dir + "\\NotThere.mbx"
    s.call("set", F_INBOX, missing)
    s.call("set", F_NICK, "Zed")
    s.call("key", F_INBOX, VK_RETURN)  # Enter acts as OK
    check_equal(s.message(), f'Error: in_box file "{missing}" don\'t exist.',
                "message for a missing in-box")
    s.call("dialog-open")
    check_equal(s.field(F_INBOX), missing, "in-box field after the error")
    s.call("key", F_NICK, VK_ESCAPE)  # Escape acts as Abort
    check_equal(s.message(), ABORTED, "message after Escape")

    s.call("post", CMD_SET_PREFS)
    s.dialog()
    expect_dialog(s, fields={F_INBOX: "c:\\eudora\\in.mbx", F_NICK: "Unknown"})
    s.call("click", ABORT)
    s.call("dialog-gone", WAIT)
    s.call("no-message", 500)
    s.exit()
    expect_record(s.preferences(), inBoxPath="c:\\eudora\\in.mbx", nickname="Unknown")
    for name in ("MyGames.pgn", "MyGames.LST", "LastScan.dat"):
        check(s.path(name) is None, f"{name} written although nothing was scanned")


def set_preferences_ok(s):
    """Set preferences and OK store every field in the record in memory only;
    the file is written at Exit."""
    s.write("games.mbx", fixture("games.mbx"))
    inbox = s.win_dir + "\\Games.MBX"
    s.start()
    s.call("post", CMD_SET_PREFS)
    s.dialog()
    s.call("set", F_INBOX, inbox)
    s.call("set", F_NICK, "Zoe")
    s.call("set", F_RATE, "  1500")
    s.call("set", F_SUBJECT, "game report")
    for button in (R_NETSCAPE, R_APPEND, R_TODAY, C_SKIP_ABORTED, C_PGN_ONLY, C_DATE_FILTER):
        s.call("click", button)
    wait_until(lambda: s.checked(C_DATE_FILTER) == 1, 5, "the date filter box ticked")
    s.call("click", OK)
    s.call("dialog-gone", WAIT)
    s.call("no-message", 300)
    check(s.path("Quendal.prf") is None, "Quendal.prf written by OK, before Exit")

    s.call("post", CMD_SET_PREFS)
    s.dialog()
    expect_dialog(s, fields={F_INBOX: inbox.lower(), F_NICK: "Zoe", F_RATE: "1500",
                             F_SUBJECT: "game report"},
                  radios={R_NETSCAPE: 1, R_MICROSOFT: 0, R_EUDORA: 0, R_APPEND: 1, R_CREATE: 0,
                          R_TODAY: 1, R_SINCE: 0},
                  boxes={C_PGN_ONLY: 0, C_STRIP: 1, C_RUN: 0, C_EXIT_AFTER: 1,
                         C_DATE_FILTER: 1, C_SKIP_ABORTED: 1})
    s.call("click", ABORT)
    s.call("dialog-gone", WAIT)
    s.exit()
    # The path typed by hand was stored as typed; opening the dialog again
    # lower-cased it in the record.
    expect_record(s.preferences(), inBoxPath=inbox.lower(), nickname="Zoe",
                  subjectText="game report", minOpponentRate=1500, mailKind=3, openMode=2,
                  dateMode=0, dateFilter=1, skipAborted=1, pgnOnly=0, stripRecentTags=1)


def save_and_load_preferences(s):
    """Save preferences and Load preferences through the real file chooser."""
    s.start()
    s.call("post", CMD_SAVE)
    # A name typed without an extension is saved with ".prf".
    s.choose_file("Save Quendal preferences", s.win_dir + "\\myset")
    saved = wait_until(lambda: s.path("myset.prf"), 5, "myset.prf")
    wait_until(lambda: os.path.getsize(saved) == 1564, 5, "1564 bytes in myset.prf")
    check(s.path("myset") is None, "the name was saved without its extension too")
    expect_record(s.preferences("myset.prf"), inBoxPath="c:\\eudora\\IN.MBX",
                  pgnPath=s.win_dir + "\\MyGames.pgn", nickname="Unknown", **DEFAULT_NUMBERS)

    s.call("post", CMD_SET_PREFS)
    check_equal(s.dialog(), f'Set Quendal preferences: "{s.win_dir.lower()}\\myset.prf"',
                "dialog caption after Save")
    s.call("click", ABORT)
    s.call("dialog-gone", WAIT)

    other = dict(inBoxPath=s.win_dir + "\\Other.MBX", pgnPath=s.win_dir + "\\Other.PGN",
                 subjectText="freechess", nickname="Bruno", commandLine="-x %s",
                 programPath="C:\\Tools\\db.exe", minOpponentRate=1500, pgnOnly=0,
                 stripRecentTags=0, runProgram=1, exitAfterRun=0, skipAborted=1, mailKind=3,
                 openMode=2, dateFilter=1, dateMode=0)
    s.write("other.prf", encode_preferences(**other))
    s.call("post", CMD_LOAD)
    s.choose_file("Load Quendal preferences", s.win_dir + "\\other.prf")
    check_equal(s.dialog(), f'Set Quendal preferences: "{s.win_dir.lower()}\\other.prf"',
                "dialog caption after Load")
    expect_dialog(s, fields={F_INBOX: other["inBoxPath"].lower(),
                             F_PGN: other["pgnPath"].lower(), F_SUBJECT: "freechess",
                             F_NICK: "Bruno", F_COMMAND: "-x %s", F_PROGRAM: "C:\\Tools\\db.exe",
                             F_RATE: "1500", F_LAST_SCAN: "NONE DATE"},
                  radios={R_NETSCAPE: 1, R_MICROSOFT: 0, R_EUDORA: 0, R_APPEND: 1, R_CREATE: 0,
                          R_TODAY: 1, R_SINCE: 0},
                  boxes={C_PGN_ONLY: 0, C_STRIP: 0, C_RUN: 1, C_EXIT_AFTER: 0,
                         C_DATE_FILTER: 1, C_SKIP_ABORTED: 1})
    # Abort keeps the loaded record; Exit writes it to the loaded file.
    s.call("click", ABORT)
    s.call("dialog-gone", WAIT)
    s.exit()
    expect_record(s.preferences("other.prf"), **{**other, "inBoxPath": other["inBoxPath"].lower(),
                                                 "pgnPath": other["pgnPath"].lower()})
    expect_record(s.preferences("myset.prf"), nickname="Unknown", runProgram=0)
    check(s.path("Quendal.prf") is None, "Quendal.prf written although another file was current")


def browse_for_inbox(s):
    """Browse for the in-box sets the in-box field and the last-scan field at
    once, and the record keeps the new in-box even after Abort."""
    s.write("games.mbx", fixture("games.mbx"))
    inbox = s.win_dir.lower() + "\\games.mbx"
    seen = dict(sec=56, min=34, hour=12, mday=10, mon=9, year=98, wday=6, yday=282, isdst=0)
    other = dict(seen, hour=8, mday=3, wday=6, yday=275)
    s.write("LastScan.dat", encode_last_scan([(other, "c:\\mail\\in.mbx"), (seen, inbox)]))
    s.start()
    s.call("post", CMD_SET_PREFS)
    s.dialog()
    check_equal(s.field(F_LAST_SCAN), "NONE DATE", "last scan of the default in-box")
    s.call("click", B_INBOX_BROWSE)
    s.choose_file("Locate in-box file", s.win_dir + "\\GAMES.MBX")
    wait_until(lambda: s.field(F_INBOX) == inbox, 5, f"in-box field {inbox!r}")
    check_equal(s.field(F_LAST_SCAN), "Sat Oct 10 12:34:56 1998", "last scan of the chosen in-box")
    s.call("click", ABORT)
    s.call("dialog-gone", WAIT)
    s.exit()
    expect_record(s.preferences(), inBoxPath=inbox)


def run_program_and_exit(s):
    """runProgram starts our stand-in with the expanded command line, and with
    exitAfterRun Quendal then ends and writes its preference file."""
    s.write("games.mbx", fixture("games.mbx"))
    shutil.copy(os.path.join(s.helpers, "argecho.exe"), s.dir)
    program = s.win_dir + "\\argecho.exe"
    pgn = (s.win_dir + "\\mygames.pgn").lower()
    s.start()
    s.call("post", CMD_START)
    s.dialog()
    s.call("set", F_INBOX, s.win_dir + "\\games.mbx")
    s.call("click", C_RUN)
    wait_until(lambda: s.checked(C_RUN) == 1, 5, "the run-program box ticked")
    check_equal(s.checked(C_EXIT_AFTER), 1, "the exit-after-run box")
    s.call("set", F_PROGRAM, program)
    s.call("set", F_COMMAND, "-pgn %s -again %s")
    s.call("click", OK)
    s.wait_exit(SCAN_WAIT)
    check_equal(s.read("argecho.txt").decode("latin-1"),
                f"{program} -pgn {pgn} -again {pgn}", "command line of the started program")
    # The program was started after the PGN file was complete.
    size = len(fixture("games-scan.pgn"))
    check_equal(s.read("argecho-files.txt").decode("latin-1"),
                f"{pgn} {size}\r\n{pgn} {size}\r\n", "files the started program found")
    check_equal(s.read("mygames.pgn"), fixture("games-scan.pgn"), "bytes of the PGN file")
    check(s.path("mygames.LST") is not None, "the report list file was not written")
    expect_record(s.preferences(), runProgram=1, exitAfterRun=1, programPath=program,
                  commandLine="-pgn %s -again %s", inBoxPath=s.win_dir + "\\games.mbx")


def held_open_inbox(s):
    """An in-box that another program holds open without sharing: the scan
    ends at once with its message and writes nothing."""
    s.write("held.mbx", fixture("games.mbx"))
    old_pgn = b"[Event \"kept\"]\r\n\r\n1. e4 e5 *\r\n\r\n"
    s.write("MyGames.pgn", old_pgn)
    inbox = s.win_dir + "\\held.mbx"
    holder = Driver(s.world, os.path.join(s.helpers, "holdopen.exe"), s.driver.deadline)
    try:
        holder.call("hold", inbox)
        s.start()
        s.call("post", CMD_START)
        s.dialog()
        s.call("set", F_INBOX, inbox)
        s.call("click", OK)
        s.call("dialog-gone", WAIT)
        check_equal(s.message(SCAN_WAIT), f'Error: I can\'t open file "{inbox}".',
                    "message for an in-box held open")
        check_equal(s.report_list(), [], "report list after the failed open")
        s.call("no-message", 300)
        holder.call("release")
    finally:
        holder.close()
    s.exit()
    check_equal(s.read("MyGames.pgn"), old_pgn, "the PGN file after the failed open")
    check_equal(s.read("held.mbx"), fixture("games.mbx"), "the in-box after the failed open")
    for name in ("MyGames.LST", "LastScan.dat"):
        check(s.path(name) is None, f"{name} written although the in-box could not be read")


def set_nickname(s, nickname):
    """Set preferences, OK: a new nickname and an in-box that exists (OK
    wants one) in the record in memory. Gives the in-box path."""
    s.write("games.mbx", fixture("games.mbx"))
    inbox = s.win_dir + "\\games.mbx"
    s.call("post", CMD_SET_PREFS)
    s.dialog()
    s.call("set", F_INBOX, inbox)
    s.call("set", F_NICK, nickname)
    s.call("click", OK)
    s.call("dialog-gone", WAIT)
    s.call("no-message", 200)
    return inbox


def close_window(s):
    """A close from outside (WM_CLOSE, not the Exit command) ends the process
    with 0 and writes the record in memory to Quendal.prf."""
    s.start()
    inbox = set_nickname(s, "Zoe")
    check(s.path("Quendal.prf") is None, "Quendal.prf written before the close")
    s.call("close-main")
    s.wait_exit()
    data = s.read("Quendal.prf")
    check_equal(len(data), 1564, "size of Quendal.prf")
    expect_record(decode_preferences(data), nickname="Zoe", inBoxPath=inbox, **DEFAULT_NUMBERS)


def exit_during_scan(s):
    """While a scan runs (here: while its final message shows), Exit and a
    close from outside wait for it to end, the session may not end, and the
    commands that would start a scan or change the record do nothing; once
    the message is closed the tool ends and saves its preferences."""
    s.write("games.mbx", fixture("games.mbx"))
    s.start()
    check_equal(s.call("query-end-session")[0], "1", "answer to a session end before the scan")
    final = scan_inbox(s, "games.mbx", press_ok=False)
    s.call("close-main")
    s.call("post", CMD_EXIT)
    for command in (CMD_SET_PREFS, CMD_LOAD, CMD_START, CMD_SAVE):
        s.call("post", command)
    check_equal(s.call("query-end-session")[0], "0", "answer to a session end during the scan")
    s.call("no-dialog", 500)
    check_equal(sorted(s.call("windows")[1:]),
                ["#32770 | Quendal Extractor warning | " + final,
                 "Quendal | Quendal: PGN games extractor"],
                "windows after Exit, a close and the menu commands during the scan")
    s.call("message-ok", WAIT)
    s.wait_exit()
    check_equal(s.read("mygames.pgn"), fixture("games-scan.pgn"), "bytes of the PGN file")
    check_equal(s.read("mygames.LST"), fixture("games-scan.lst"), "bytes of the report file")
    check_equal(len(s.read("LastScan.dat")), 296, "size of LastScan.dat")
    expect_record(s.preferences(), nickname="Anna", inBoxPath=s.win_dir + "\\games.mbx")


def chooser_windows(s):
    """The captions of the preference file choosers that are open."""
    titles = ("Save Quendal preferences", "Load Quendal preferences")
    parts = [entry.split(" | ") for entry in s.call("windows")[1:]]
    return [p[1] for p in parts if p[0] == "#32770" and len(p) > 1 and p[1] in titles]


def one_chooser_at_a_time(s):
    """While the Save chooser is open, Save and Load from the menu do nothing;
    Cancel leaves the current preference file and the record as they were."""
    s.start()
    inbox = set_nickname(s, "Zoe")

    s.call("post", CMD_SAVE)
    s.call("chooser", "Save Quendal preferences", WAIT)
    s.call("chooser-file", s.win_dir + "\\other")
    # The chooser has no owner, so the menu stays live under it. The About
    # note is posted last: once it shows, the two commands before it have
    # been handled by the chooser's own message loop.
    s.call("post", CMD_SAVE)
    s.call("post", CMD_LOAD)
    s.call("post", CMD_ABOUT)
    s.call("message", WAIT)
    check_equal(chooser_windows(s), ["Save Quendal preferences"],
                "choosers open after a second Save and a Load")
    s.call("message-ok", WAIT)
    s.call("chooser-cancel", WAIT)
    s.call("no-message", 300)
    check_equal(chooser_windows(s), [], "choosers open after Cancel")

    s.call("post", CMD_SET_PREFS)
    check_equal(s.dialog(), f'Set Quendal preferences: "{s.win_dir.lower()}\\quendal.prf"',
                "dialog caption after the cancelled Save")
    check_equal(s.field(F_NICK), "Zoe", "nickname after the cancelled Save")
    s.call("click", ABORT)
    s.call("dialog-gone", WAIT)
    s.exit()
    # Opening the dialog again lower-cased the in-box path in the record.
    expect_record(s.preferences(), nickname="Zoe", inBoxPath=inbox.lower(), **DEFAULT_NUMBERS)
    # The dialog lower-cased the current preference file's path too.
    written = sorted(e.lower() for e in os.listdir(s.dir) if e.lower().endswith(".prf")
                     or e.lower().startswith("other"))
    check_equal(written, ["quendal.prf"], "preference files in the start directory")


def scan_inbox(s, name, nickname="Anna", press_ok=True):
    """Start games extraction on the in-box of that name, OK, and the final
    message (its OK pressed, unless press_ok is false: the scan is then still
    running, inside its message box)."""
    s.call("post", CMD_START)
    s.dialog()
    s.call("set", F_INBOX, s.win_dir + "\\" + name)
    s.call("set", F_NICK, nickname)
    s.call("click", OK)
    s.call("dialog-gone", WAIT)
    if press_ok:
        return s.message(SCAN_WAIT)
    return s.call("message", SCAN_WAIT, wait=SCAN_WAIT / 1000 + 5)[0]


def mutt_store(crlf_store):
    """The CR LF in-box with mutt's envelope lines, "From sender@host date"."""
    return crlf_store.replace(b"\r\nFrom ???@??? ", b"\r\nFrom mailer@freechess.org ").replace(
        b"From ???@??? ", b"From mailer@freechess.org ", 1)


def lf_store(s):
    """A mutt-style in-box with bare LF line ends scans to the same PGN bytes,
    list lines and final message as the same mails with CR LF."""
    crlf = mutt_store(fixture("games.mbx"))
    check(crlf.count(b"From mailer@freechess.org ") == 4 and b"???@???" not in crlf,
          "mutt's envelope lines in the CR LF in-box")
    lf = crlf.replace(b"\r", b"")
    check(b"\r" not in lf and lf.count(b"\n") == crlf.count(b"\r\n"), "the LF in-box")
    s.write("crlf.mbx", crlf)
    s.write("lf.mbx", lf)
    pgn = (s.win_dir + "\\mygames.pgn").lower()
    report = (s.win_dir + "\\mygames").lower() + ".LST"
    expected_message = ("Import chess games terminated\r\n\r\n"
                        f"Imported 3 chess games and saved in \"{pgn}\".\r\n"
                        f"Games report list saved in \"{report}\"")
    expected_lines = fixture("games-scan.lst").decode("latin-1").split("\r\n")[:-3]
    s.start()
    results = {}
    for name in ("crlf.mbx", "lf.mbx"):
        message = scan_inbox(s, name)
        results[name] = (message, s.report_list(), s.read("mygames.pgn"), s.read("mygames.LST"))
    s.exit()
    for name, (message, lines, pgn_bytes, report_bytes) in results.items():
        check_equal(message, expected_message, f"final message of {name}")
        check_equal(lines, expected_lines, f"report list of {name}")
        check_equal(pgn_bytes, fixture("games-scan.pgn"), f"PGN file of {name}")
        check_equal(report_bytes, fixture("games-scan.lst"), f"report file of {name}")
    check_equal(s.read("lf.mbx"), lf, "the LF in-box after its scan")
    check_equal(s.read("crlf.mbx"), crlf, "the CR LF in-box after its scan")


TEXT_GAMES = os.path.join(os.path.dirname(HERE), "fixtures", "text_games")


def text_game(s):
    """With "With chess game in PGN format" unticked, a plain-text game mail
    with a move table is written as a PGN game, and listed."""
    with open(os.path.join(TEXT_GAMES, "blitz_white_alone.txt"), "rb") as f:
        body = f.read()
    with open(os.path.join(TEXT_GAMES, "blitz_white_alone.pgn"), "rb") as f:
        expected_pgn = f.read() + b"\r\n\r\n"
    club = (b"From ???@??? Sat Mar 22 18:00:00 1997\r\n"
            b"Date: Sat, 22 Mar 1997 18:00:00 -0600\r\n"
            b"From: Club <club@example.net>\r\n"
            b"Subject: Club meeting on Friday\r\n\r\n"
            b"Hello Anna,\r\nthe club meets on Friday at eight.\r\n\r\n")
    game = (b"From ???@??? Sun Mar 23 09:40:00 1997\r\n"
            b"Return-Path: <mailer@freechess.org>\r\n"
            b"Date: Sun, 23 Mar 1997 09:39:58 -0600\r\n"
            b"From: FICS Mailer <mailer@freechess.org>\r\n"
            b"Subject: FICS game report Anna vs Bruno\r\n\r\n") + body
    s.write("text.mbx", club + game)
    pgn = (s.win_dir + "\\mygames.pgn").lower()
    report = (s.win_dir + "\\mygames").lower() + ".LST"
    s.start()
    s.call("post", CMD_START)
    s.dialog()
    s.call("set", F_INBOX, s.win_dir + "\\text.mbx")
    s.call("set", F_NICK, "Anna")
    # The table's TimeControl is written only without tag blanking.
    s.call("click", C_PGN_ONLY)
    s.call("click", C_STRIP)
    wait_until(lambda: s.checked(C_PGN_ONLY) == 0 and s.checked(C_STRIP) == 0, 5,
               "the PGN-only and tag blanking boxes unticked")
    s.call("click", OK)
    s.call("dialog-gone", WAIT)
    check_equal(s.message(SCAN_WAIT), "Import chess games terminated\r\n\r\n"
                f"Imported 1 chess games and saved in \"{pgn}\".\r\n"
                f"Games report list saved in \"{report}\"", "final message")
    lines = s.report_list()
    check(len(lines) > 3, f"report list {lines!r}")
    check_equal(lines[1:4], ["-" * 60, "Anna(1850)         Bruno(UNR)          Blitz      1-0       ",
                             "-" * 60], "game line of the report list")
    check("Games kind: (Blitz=1 )" in lines, f"kinds line in {lines!r}")
    s.exit()
    check_equal(s.read("mygames.pgn"), expected_pgn, "bytes of the PGN file")
    check_equal(s.read("mygames.LST"), ("\r\n".join(lines) + "\r\n\r\n\r\n").encode("latin-1"),
                "bytes of the report file")
    check_equal(s.read("text.mbx"), club + game, "the in-box after the scan")
    expect_record(s.preferences(), pgnOnly=0, stripRecentTags=0)


class Skipped(Exception):
    """A scenario that this machine cannot run; the message says why."""


def full_volume(s):
    """The PGN file on a volume that fills up during the scan (a 64 KiB tmpfs
    mounted in the start directory): the scan ends with the PGN file's error
    message, no final message, and nothing of the scan is left on the volume
    or in LastScan.dat."""
    small = os.path.join(s.dir, "small")
    os.makedirs(small)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=10)
    if mounted.returncode != 0:
        raise Skipped("a 64 KiB tmpfs cannot be mounted here: " +
                      mounted.stdout.decode(errors="replace").strip())
    try:
        games = fixture("games.mbx")
        s.write("many.mbx", games * 100)  # some 90 KiB of PGN games
        check(len(fixture("games-scan.pgn")) * 100 > 64 * 1024, "the games outgrow the volume")
        pgn = s.win_dir + "\\small\\games.pgn"
        s.start()
        s.call("post", CMD_START)
        s.dialog()
        s.call("set", F_INBOX, s.win_dir + "\\many.mbx")
        s.call("set", F_PGN, pgn)
        s.call("click", OK)
        s.call("dialog-gone", WAIT)
        text = s.call("message", SCAN_WAIT, wait=SCAN_WAIT / 1000 + 5)[0]
        screenshot(s.world, os.path.join(s.world.root, "shots", "full-volume-message.png"))
        s.call("message-ok", WAIT)
        check_equal(text, f'Error: I can\'t write output PGN games file "{pgn}": the disk may '
                          'be full. No games of this scan were saved.', "message of the full volume")
        s.call("no-message", 500)
        s.exit()
        check_equal(os.listdir(small), ["games.pgn"], "files on the full volume")
        check_equal(os.path.getsize(os.path.join(small, "games.pgn")), 0,
                    "bytes left in the PGN file")
        check(s.path("LastScan.dat") is None, "LastScan.dat written although no game was saved")
        check_equal(s.read("many.mbx"), games * 100, "the in-box after the scan")
    finally:
        subprocess.run(["umount", "-l", small], stdout=s.world.log, stderr=s.world.log, timeout=10)


def sparse_file(path, size, tail):
    """A file of size bytes: NUL bytes that take no room on the disk, then
    tail at its end."""
    with open(path, "wb") as f:
        f.truncate(size - len(tail))
        f.seek(size - len(tail))
        f.write(tail)


def large_inboxes(s):
    """Large-address-aware, the 32-bit program holds an in-box of 1.2 GB: a
    sparse file of NUL bytes with the game mails at its end, in mutt's LF
    form, so that the whole of it is also widened to CR LF in place; it scans
    to the same files as the small in-box. An in-box of nearly 4 GB, which no
    32-bit process can hold, gives the not-enough-memory message and leaves
    the PGN file as it was. The large files are removed at the end."""
    crlf = mutt_store(fixture("games.mbx"))
    big, huge = os.path.join(s.dir, "big.mbx"), os.path.join(s.dir, "huge.mbx")
    pgn = (s.win_dir + "\\mygames.pgn").lower()
    report = (s.win_dir + "\\mygames").lower() + ".LST"
    try:
        sparse_file(big, 1200 << 20, b"\n" + crlf.replace(b"\r", b""))
        sparse_file(huge, (4 << 30) - (1 << 20), crlf)
        s.start()
        check_equal(scan_inbox(s, "big.mbx"),
                    "Import chess games terminated\r\n\r\n"
                    f"Imported 3 chess games and saved in \"{pgn}\".\r\n"
                    f"Games report list saved in \"{report}\"", "final message of the 1.2 GB in-box")
        check_equal(s.report_list(), fixture("games-scan.lst").decode("latin-1").split("\r\n")[:-3],
                    "report list of the 1.2 GB in-box")
        check_equal(s.read("mygames.pgn"), fixture("games-scan.pgn"), "PGN file of the 1.2 GB in-box")
        check_equal(s.read("mygames.LST"), fixture("games-scan.lst"), "report file of the 1.2 GB in-box")
        check_equal(scan_inbox(s, "huge.mbx"),
                    f'Error: not enough memory to load file "{s.win_dir}\\huge.mbx".',
                    "message for an in-box of nearly 4 GB")
        s.call("no-message", 300)
        s.exit()
        check_equal(s.read("mygames.pgn"), fixture("games-scan.pgn"),
                    "the PGN file after the in-box that could not be held")
        check_equal(os.path.getsize(big), 1200 << 20, "size of the 1.2 GB in-box after its scan")
    finally:
        for path in (big, huge):
            if os.path.exists(path):
                os.remove(path)


MIME_FIXTURES = os.path.join(os.path.dirname(HERE), "fixtures", "mime")


def encoded_store(s):
    """A Thunderbird folder with quoted-printable, base64, multipart and
    encoded-Subject game mails and a deleted one not yet compacted away
    scans to the same PGN file and report list as the same mails written
    plainly; a binary store is named, with a message box, and not scanned."""
    def mime(name):
        with open(os.path.join(MIME_FIXTURES, name), "rb") as f:
            return f.read()
    stores = {"encoded.mbx": mime("mixed-netscape.mbx"), "plain.mbx": mime("mixed-netscape.plain.mbx"),
              "outlook.pst": mime("binary/outlook.pst")}
    for name, data in stores.items():
        s.write(name, data)
    s.start()
    results = {}
    for name in ("encoded.mbx", "plain.mbx"):
        s.call("post", CMD_START)
        s.dialog()
        s.call("set", F_INBOX, s.win_dir + "\\" + name)
        s.call("set", F_NICK, "anna")
        s.call("click", R_NETSCAPE)
        wait_until(lambda: s.checked(R_NETSCAPE) == 1, 5, "the Netscape kind chosen")
        s.call("click", OK)
        s.call("dialog-gone", WAIT)
        message = s.message(SCAN_WAIT)
        results[name] = (message, s.report_list(), s.read("mygames.pgn"), s.read("mygames.LST"))
    check(results["encoded.mbx"][0].startswith("Import chess games terminated\r\n\r\nImported 5 chess games"),
          f"final message {results['encoded.mbx'][0]!r}")
    for what, index in (("final message", 0), ("report list", 1), ("PGN file", 2), ("report file", 3)):
        check_equal(results["encoded.mbx"][index], results["plain.mbx"][index], f"{what} of the encoded store")
    check(b"[White \"J\xc3\xbcrgen\"]" in results["encoded.mbx"][2] and b"bxa8=Q" in results["encoded.mbx"][2],
          "the decoded name and promotion in the PGN file")

    s.call("post", CMD_START)
    s.dialog()
    s.call("set", F_INBOX, s.win_dir + "\\outlook.pst")
    s.call("click", OK)
    s.call("dialog-gone", WAIT)
    refused = s.message(SCAN_WAIT)
    check(refused.startswith("Error: \"") and "is an Outlook data file (.pst or .ost)" in refused and
          "mbox" in refused, f"message for the .pst file {refused!r}")
    s.call("no-message", 500)
    s.exit()
    check_equal(s.read("mygames.pgn"), results["plain.mbx"][2], "the PGN file after the refused scan")
    for name, data in stores.items():
        check_equal(s.read(name), data, f"{name} after the scans")


# ---------------------------------------------------------------- painting


def rect_of(s, which):
    x, y, w, h = (int(v) for v in s.call("rect", which))
    return x, y, w, h


def dark(pixel):
    return max(pixel) < 90


def check_main_panel(s):
    """A screenshot of the main window after the scan, and pixel checks of the
    panel: face, bevel, column header, counters and the list's text."""
    cx, cy, w, h = (int(v) for v in s.call("client", "main"))
    path = os.path.join(s.world.root, "shots", "main-after-scan.png")

    # The panel repaints once the message box has gone; give it a moment,
    # then judge the last picture taken.
    end = time.monotonic() + 3
    while True:
        shot = screenshot(s.world, path, crop=rect_of(s, "main"))
        px = lambda x, y: shot.at(cx + x, cy + y)  # noqa: E731
        if (px(6, 150) == FACE and px(w // 2, 1) == MID) or time.monotonic() > end:
            break
        time.sleep(0.2)

    for x, y in ((6, 150), (w - 7, 150), (w // 2, h - 6), (10, 5)):
        check_equal(px(x, y), FACE, f"panel face at client ({x},{y})")
    for (x, y), colour, side in (((w // 2, 1), MID, "top"), ((w - 2, h // 2), DARK, "right"),
                                 ((w // 2, h - 2), DARK, "bottom"), ((1, h // 2), LIGHT, "left")):
        check_equal(px(x, y), colour, f"{side} bevel at client ({x},{y})")

    def text_rows(x0, x1, y0, y1):
        return [y for y in range(y0, y1) if any(dark(px(x, y)) for x in range(x0, x1))]

    def runs(rows):
        count, last = 0, None
        for y in rows:
            if last is None or y != last + 1:
                count += 1
            last = y
        return count

    header = text_rows(15, 460, 8, 30)
    check(len(header) >= 5, f"column header: dark pixels in rows {header}")
    counters = text_rows(10, 400, 262, h - 4)
    check(runs(counters) >= 4, f"four counter lines: dark pixel rows {counters}")
    listed = text_rows(20, 500, 32, 258)
    check(runs(listed) >= 10, f"report list text: dark pixel rows {listed}")


def check_dialog_face(s, shot):
    """The dialog is painted in its light grey face."""
    cx, cy, w, h = (int(v) for v in s.call("client", "dialog"))
    for x, y in ((w // 2, h - 4), (3, h // 2)):
        check_equal(shot.at(cx + x, cy + y), MID, f"dialog face at client ({x},{y})")


# ---------------------------------------------------------------- a large in-box

NATIVE = os.path.abspath(os.environ.get("QUENDAL_NATIVE") or os.path.join(REPO, "build", "native"))
# Sizes of bench-gen's typical in-boxes: 4,200 mails (3,000 PGN game mails),
# and 10,900 mails (7,900 PGN game mails).
MANY_GAMES = "5M"
LARGE_COUNT = "13M"
generated = {}


def native_tool(*parts):
    path = os.path.join(NATIVE, *parts)
    check(os.path.isfile(path), f"{path} is missing: build the native programs first (make native)")
    return path


def place_generated_inbox(s, size, name):
    """bench-gen's typical in-box of that size (made once a run) in the start
    directory under that name; gives its path."""
    if size not in generated:
        path = os.path.join(s.world.root, f"typical-{size}.mbx")
        subprocess.run([native_tool("bench", "bench-gen"), "typical", size, path],
                       check=True, timeout=60, stdout=s.world.log, stderr=s.world.log)
        generated[size] = path
    target = os.path.join(s.dir, name)
    shutil.copyfile(generated[size], target)
    return target


def companion_scan(s, inbox, nickname):
    """quendal-scan on the in-box with the default preferences and that
    nickname, in a directory of its own: its report list lines, the bytes of
    its PGN and report list files, and the number of games it imported."""
    folder = os.path.join(s.world.root, "companion", s.name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    done = subprocess.run([native_tool("quendal-scan"), "--in-box", inbox, "--nickname", nickname],
                          cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    check_equal(done.returncode, 0, "exit status of quendal-scan")
    imported = re.search(rb"Imported (\d+) chess games", done.stderr)
    check(imported is not None, f"quendal-scan's messages: {done.stderr[-300:]!r}")
    with open(os.path.join(folder, "MyGames.pgn"), "rb") as f:
        pgn = f.read()
    with open(os.path.join(folder, "MyGames.LST"), "rb") as f:
        report = f.read()
    lines = done.stdout.decode("latin-1").split("\n")[:-1]
    return lines, pgn, report, int(imported.group(1))


def final_message(s, games):
    pgn = (s.win_dir + "\\mygames.pgn").lower()
    report = (s.win_dir + "\\mygames").lower() + ".LST"
    return ("Import chess games terminated\r\n\r\n"
            f"Imported {games} chess games and saved in \"{pgn}\".\r\n"
            f"Games report list saved in \"{report}\"")


def region(picture, area, hole=None):
    """The pixels of area (screen x, y, width, height) row by row, without
    those inside hole (a rectangle of the same kind), as bytes."""
    x, y, w, h = area
    rows = []
    for row in range(y, y + h):
        start = 3 * (row * picture.width + x)
        pixels = picture.pixels[start:start + 3 * w]
        if hole and hole[1] <= row < hole[1] + hole[3]:
            left = min(max(hole[0] - x, 0), w)
            right = min(max(hole[0] + hole[2] - x, 0), w)
            pixels = pixels[:3 * left] + pixels[3 * right:]
        rows.append(pixels)
    return b"".join(rows)


def steady_picture(s, name, area, seconds=5):
    """Screenshots until two in a row show the same pixels in area (the
    window has finished repainting); the last one."""
    path = os.path.join(s.world.root, "shots", name)
    last = None
    end = time.monotonic() + seconds
    while True:
        picture = screenshot(s.world, path, crop=rect_of(s, "main"))
        now = region(picture, area)
        if now == last:
            return picture
        check(time.monotonic() < end, f"the window kept changing for {seconds} s ({name})")
        last = now
        time.sleep(0.1)


def counter_area(s):
    """The four counter lines: the panel face under the list, inside the bevel."""
    cx, cy, w, h = (int(v) for v in s.call("client", "main"))
    return cx + 10, cy + 262, w - 13, h - 265


def many_games(s):
    """A scan of thousands of game mails: the list, the PGN file and the report
    list file equal the companion's on the same in-box; the final list and
    counters are on screen before the final message shows; the list's frame
    and scroll bar are whole again after the preferences dialog has closed."""
    inbox = place_generated_inbox(s, MANY_GAMES, "many.mbx")
    lines, pgn, report, games = companion_scan(s, inbox, "Anna")
    check(games >= 2000, f"the companion imported only {games} games")
    s.start()
    check_equal(scan_inbox(s, "many.mbx", press_ok=False), final_message(s, games),
                "final message")

    # What the window shows beside the message box is final already: it does
    # not change when the box has gone and the window has repainted.
    box = rect_of(s, "message")
    client = tuple(int(v) for v in s.call("client", "main"))
    shots = os.path.join(s.world.root, "shots")
    during = region(screenshot(s.world, os.path.join(shots, "many-games-message.png")), client,
                    hole=box)
    s.call("message-ok", WAIT)
    after = steady_picture(s, "many-games.png", client)
    check(region(after, client, hole=box) == during,
          "the list and counters beside the final message were not yet the final ones")

    check_equal(s.report_list(), lines, "report list against the companion's")
    check(s.read("mygames.pgn") == pgn, "the PGN file differs from the companion's")
    check(s.read("mygames.LST") == report, "the report list file differs from the companion's")

    # The dialog's closing repaints the panel; the list box must come back
    # with its frame and its scroll bar.
    listed = rect_of(s, "list")
    before = region(steady_picture(s, "many-games-list.png", listed), listed)
    s.call("post", CMD_SET_PREFS)
    s.dialog()
    s.call("click", ABORT)
    s.call("dialog-gone", WAIT)
    after = steady_picture(s, "many-games-after-dialog.png", listed)
    if region(after, listed) != before:
        column = region(after, (listed[0] + listed[2] - 9, listed[1], 1, listed[3]))
        face = sum(1 for i in range(0, len(column), 3) if tuple(column[i:i + 3]) == FACE)
        raise Failure(f"the report list after the dialog closed differs from before it opened "
                      f"({face} of {listed[3]} pixels of the scroll bar column show the panel face)")
    s.exit()


def counter_digits(s):
    """After a count of 10,000 or more, a smaller count leaves no digit of it:
    the counter lines after a small, a large and the small scan again show the
    same pixels as after the first small scan."""
    s.write("games.mbx", fixture("games.mbx"))
    place_generated_inbox(s, LARGE_COUNT, "large.mbx")
    s.start()
    area = counter_area(s)

    def counters_after(name, shot):
        scan_inbox(s, name)
        return region(steady_picture(s, shot, area), area)

    small = counters_after("games.mbx", "counters-small.png")
    large = counters_after("large.mbx", "counters-large.png")
    check(large != small, "the counters did not change with the large in-box")
    again = counters_after("games.mbx", "counters-small-again.png")
    if again != small:
        x, y, w, _ = area
        spots = [i // 3 for i in range(0, len(small), 3) if small[i:i + 3] != again[i:i + 3]]
        columns = sorted({x + i % w for i in spots})
        rows = sorted({y + i // w for i in spots})
        raise Failure(f"counter lines after the large count differ from the small count's in "
                      f"{len(spots)} pixels, screen x {columns[0]}-{columns[-1]}, "
                      f"y {rows[0]}-{rows[-1]}")
    s.exit()


# ---------------------------------------------------------------- the run

SCENARIOS = [
    ("first-start", first_start_and_exit),
    ("scan", scan_games),
    ("abort", abort_and_missing_inbox),
    ("set-prefs", set_preferences_ok),
    ("prefs-files", save_and_load_preferences),
    ("browse", browse_for_inbox),
    ("run-program", run_program_and_exit),
    ("held-open", held_open_inbox),
    ("close-window", close_window),
    ("exit-during-scan", exit_during_scan),
    ("one-chooser", one_chooser_at_a_time),
    ("lf-store", lf_store),
    ("text-game", text_game),
    ("many-games", many_games),
    ("counter-digits", counter_digits),
    ("full-volume", full_volume),
    ("large-inbox", large_inboxes),
    ("encoded-store", encoded_store),
]


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    exe, helpers = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    wanted = argv[3:]
    root = os.path.abspath(os.environ.get("E2E_BUILD") or
                           os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "e2e"))
    os.makedirs(root, exist_ok=True)
    chosen = [(n, f) for n, f in SCENARIOS if not wanted or n in wanted]
    passed = failed = skipped = 0
    started = time.monotonic()
    stop_on_signals()
    with open(os.path.join(root, "e2e.log"), "w") as log:
        world = World(root, log)
        try:
            if not os.path.isfile(exe):
                raise Failure(f"no program at {exe}")
            world.start_display()
            world.start_wine()
            setup = Driver(world, os.path.join(helpers, "qdrive.exe"), time.monotonic() + 30)
            setup.call("prefix-setup")
            setup.close()
            print(f"e2e: display {world.display}, prefix ready in "
                  f"{time.monotonic() - started:.1f} s", flush=True)
            for name, scenario in chosen:
                begun = time.monotonic()
                deadline = min(begun + SCENARIO_LIMIT, started + RUN_LIMIT)
                s = None
                try:
                    if time.monotonic() > started + RUN_LIMIT:
                        raise Failure("no time left in the run")
                    s = Scenario(world, exe, helpers, name, deadline)
                    scenario(s)
                    passed += 1
                    print(f"PASS {name} ({time.monotonic() - begun:.1f} s)", flush=True)
                except Skipped as reason:
                    skipped += 1
                    print(f"SKIP {name}: {reason}", flush=True)
                except Exception as error:  # a failed scenario must not stop the run
                    failed += 1
                    print(f"FAIL {name} ({time.monotonic() - begun:.1f} s): {error}", flush=True)
                    if not isinstance(error, Failure):
                        traceback.print_exc()
                    if s is not None:
                        try:
                            print("  windows: " + " ; ".join(s.call("windows", wait=5)[1:]))
                        except Exception:
                            pass
                finally:
                    if s is not None:
                        s.close()
        except (Exception, SystemExit) as error:
            # The set-up failed, or the run was stopped by a signal: every
            # scenario that did not pass counts as failed.
            what = "stopped by a signal" if isinstance(error, SystemExit) else str(error)
            print(f"FAIL set-up or run: {what}", flush=True)
            failed = len(chosen) - passed - skipped
        finally:
            world.close()
    print(f"e2e: {time.monotonic() - started:.1f} s in all; log in {root}/e2e.log")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
