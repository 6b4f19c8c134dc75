#!/usr/bin/env python3
"""make bench-win32: the Windows program against its companion on the same
generated in-boxes, in one run.

For every in-box size (BENCH_SIZES, default "10M 100M"; bench-gen's typical
shape, written into build/bench/ when missing) each run times, one after
another on the same file:
  - quendal-scan, as a whole process, in a fresh directory;
  - Quendal.exe under Wine, from the press of OK in the preferences dialog to
    the scan's final message box (the driver presses OK and watches for the
    box), in a fresh start directory;
  - the 32-bit engine alone, quendal-engine-bench.exe under Wine, when that
    program exists (its own figure: the line "engine: SECONDS s").
All three scan with the same preferences: the defaults, with the in-box, the
PGN file, the nickname "anna" and game mails of any kind (not only PGN).
The medians and the ratios to the companion are printed with their goals.
The first run of each size also checks that the window wrote the same PGN
file and report list as the companion. One more window run at the largest
size sends WM_NULL to the main window again and again during the scan and
prints the longest wait for an answer (not timed itself: the messages slow
the scan a little).

Usage: win32_bench.py QUENDAL_EXE HELPER_DIR NATIVE_BUILD
Settings (environment):
  BENCH_SIZES    in-box sizes                   (default: "10M 100M")
  BENCH_RUNS     runs of each program           (default: 3)
  ENGINE_BENCH   the 32-bit engine program      (default: quendal-engine-bench.exe
                                                 beside QUENDAL_EXE)
  E2E_BUILD      the prefix, display log and work files (default: build/bench-win32)
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness import (DEFAULT_NUMBERS, Driver, Failure, World, check, check_equal,  # noqa: E402
                     encode_preferences, stop_on_signals, stop_process)

CMD_EXIT, CMD_START = 1, 4
NICK = "anna"
SCAN_LIMIT = 1800.0      # seconds one window scan may take (the slowest builds took minutes)
WINDOW_GOAL = 4.0        # Quendal.exe at most this many times the companion, at the largest size
ENGINE_GOAL = 2.0        # the 32-bit engine at most this many times the companion


def inbox(native, size):
    """The typical in-box of that size, written by bench-gen when missing."""
    folder = os.path.join(ROOT, "build", "bench")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"typical-{size}.mbx")
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        gen = os.path.join(native, "bench", "bench-gen")
        subprocess.run([gen, "typical", size, path + ".part"], check=True)
        os.replace(path + ".part", path)
    return path


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def place(source, target):
    """The in-box inside the prefix's drive C, linked where that can be done."""
    if os.path.exists(target):
        os.remove(target)
    try:
        os.link(source, target)
    except OSError:
        shutil.copyfile(source, target)


def companion(scan, mailbox, folder):
    """quendal-scan in a fresh directory: its wall seconds, as a whole process."""
    fresh(folder)
    begun = time.monotonic()
    done = subprocess.run([scan, "--in-box", mailbox, "--pgn", "games.pgn", "--nickname", NICK,
                           "--any-game"], cwd=folder, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=SCAN_LIMIT)
    seconds = time.monotonic() - begun
    check(done.returncode in (0, 1), f"quendal-scan ended with {done.returncode}")
    return seconds


def window(world, exe, helpers, mailbox_c, folder, folder_c, ping=False):
    """One scan by Quendal.exe, started in a fresh folder whose Quendal.prf
    holds the bench preferences: the words of the driver's ok-to-message
    answer (seconds from OK to the final message, that message and, with
    ping, the answers to WM_NULL during the scan and the longest wait)."""
    fresh(folder)
    numbers = dict(DEFAULT_NUMBERS, pgnOnly=0)
    record = encode_preferences(inBoxPath=mailbox_c, pgnPath=folder_c + "\\games.pgn",
                                subjectText="FICS", nickname=NICK, commandLine="",
                                programPath="", **numbers)
    with open(os.path.join(folder, "Quendal.prf"), "wb") as f:
        f.write(record)
    deadline = time.monotonic() + SCAN_LIMIT + 120
    driver = Driver(world, os.path.join(helpers, "qdrive.exe"), deadline)
    quendal = subprocess.Popen(["wine", exe], cwd=folder, env=world.env, stdout=world.log,
                               stderr=world.log)
    try:
        driver.call("main", 30000, wait=35)
        driver.call("post", CMD_START)
        driver.call("dialog", 10000)
        words = ["ok-to-message", int(SCAN_LIMIT * 1000)] + (["ping"] if ping else [])
        answer = driver.call(*words, wait=SCAN_LIMIT + 10)
        driver.call("message-ok", 10000)
        driver.call("post", CMD_EXIT)
        driver.call("exit-code", 30000, wait=35)
        quendal.wait(timeout=30)
        return answer
    finally:
        driver.close()
        stop_process(quendal)


def engine(world, program, mailbox_c, folder, folder_c):
    """One run of the 32-bit engine program under Wine: its own seconds."""
    fresh(folder)
    done = subprocess.run(["wine", program, mailbox_c, folder_c + "\\games.pgn"], cwd=folder,
                          env=world.env, stdout=subprocess.PIPE, stderr=world.log,
                          timeout=SCAN_LIMIT)
    found = re.search(rb"engine: ([0-9.]+) s", done.stdout)
    check(found is not None, f"no engine time in {done.stdout[-200:]!r}")
    return float(found.group(1))


def same_files(native_folder, window_folder, what):
    for name, native_name in (("games.pgn", "games.pgn"), ("games.LST", "games.LST")):
        with open(os.path.join(native_folder, native_name), "rb") as f:
            expected = f.read()
        match = [e for e in os.listdir(window_folder) if e.lower() == name.lower()]
        check(match, f"{what}: the window wrote no {name}")
        with open(os.path.join(window_folder, match[0]), "rb") as f:
            check(f.read() == expected, f"{what}: the window's {name} differs from the companion's")


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    exe, helpers, native = (os.path.abspath(a) for a in argv[1:])
    scan = os.path.join(native, "quendal-scan")
    sizes = os.environ.get("BENCH_SIZES", "10M 100M").split()
    runs = int(os.environ.get("BENCH_RUNS", "3"))
    program = os.environ.get("ENGINE_BENCH") or os.path.join(os.path.dirname(exe),
                                                             "quendal-engine-bench.exe")
    has_engine = os.path.isfile(program)
    root = os.path.abspath(os.environ.get("E2E_BUILD") or os.path.join(ROOT, "build", "bench-win32"))
    for tool in (exe, scan, os.path.join(helpers, "qdrive.exe")):
        if not os.path.isfile(tool):
            print(f"bench-win32: {tool} is missing; build first", file=sys.stderr)
            return 2

    mailboxes = {size: inbox(native, size) for size in sizes}
    figures = {size: {"companion": [], "window": [], "engine": []} for size in sizes}
    games = {}
    stop_on_signals()
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "wine.log"), "w") as log:
        world = World(root, log)
        try:
            world.start_display()
            world.start_wine()
            setup = Driver(world, os.path.join(helpers, "qdrive.exe"), time.monotonic() + 30)
            setup.call("prefix-setup")
            setup.close()
            bench_c = world.drive_c("bench")
            os.makedirs(bench_c, exist_ok=True)
            for size in sizes:
                mailbox_c = f"C:\\bench\\typical-{size}.mbx"
                place(mailboxes[size], os.path.join(bench_c, f"typical-{size}.mbx"))
                with open(mailboxes[size], "rb") as f:  # into the page cache
                    while f.read(1 << 24):
                        pass
                for run in range(runs):
                    native_folder = os.path.join(root, "companion")
                    figures[size]["companion"].append(
                        companion(scan, mailboxes[size], native_folder))
                    seconds, text = window(world, exe, helpers, mailbox_c,
                                           os.path.join(bench_c, "window"), "C:\\bench\\window")
                    seconds = float(seconds)
                    figures[size]["window"].append(seconds)
                    imported = re.search(r"Imported (\d+) chess games", text)
                    check(imported is not None, f"final message {text!r}")
                    games[size] = int(imported.group(1))
                    if run == 0:
                        same_files(native_folder, os.path.join(bench_c, "window"),
                                   f"typical {size}")
                    if has_engine:
                        figures[size]["engine"].append(
                            engine(world, program, mailbox_c, os.path.join(bench_c, "engine"),
                                   "C:\\bench\\engine"))
                    print(f"bench-win32: {size} run {run + 1}: companion "
                          f"{figures[size]['companion'][-1]:.3f} s, window {seconds:.3f} s"
                          + (f", engine {figures[size]['engine'][-1]:.3f} s" if has_engine else ""),
                          file=sys.stderr, flush=True)
            _, _, answers, longest = window(world, exe, helpers,
                                            f"C:\\bench\\typical-{sizes[-1]}.mbx",
                                            os.path.join(bench_c, "window"), "C:\\bench\\window",
                                            ping=True)
        except Failure as error:
            print(f"bench-win32: {error}", file=sys.stderr)
            return 1
        finally:
            world.close()

    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                if line.startswith("model name")), "unknown processor")
    wine = subprocess.run(["wine", "--version"], stdout=subprocess.PIPE, text=True).stdout.strip()
    print()
    print(f"Quendal.exe under {wine} against quendal-scan: {os.cpu_count()} cores ({cpu})")
    print(f"medians of {runs} runs; Quendal.exe from OK to the final message, quendal-scan and "
          f"the engine program as their own figures")
    print()
    print(f"{'in-box':<14} {'size MiB':>9} {'games':>7} {'quendal-scan':>13} {'Quendal.exe':>12} "
          f"{'ratio':>8} {'engine':>9} {'ratio':>8}")
    medians = {}
    for size in sizes:
        companion_s = statistics.median(figures[size]["companion"])
        window_s = statistics.median(figures[size]["window"])
        engine_s = statistics.median(figures[size]["engine"]) if has_engine else None
        medians[size] = (companion_s, window_s, engine_s)
        engine_text = (f"{engine_s:8.3f}s {engine_s / companion_s:7.2f}x" if has_engine
                       else f"{'-':>9} {'-':>8}")
        print(f"{'typical-' + size:<14} {os.path.getsize(mailboxes[size]) / 1048576:9.1f} "
              f"{games[size]:7d} {companion_s:12.3f}s {window_s:11.3f}s "
              f"{window_s / companion_s:7.2f}x {engine_text}")
    print()
    print(f"During a scan of typical-{sizes[-1]} the window answered {answers} messages; "
          f"the longest wait for an answer was {longest} ms.")
    print()
    print("Goals:")
    largest = sizes[-1]
    companion_s, window_s, engine_s = medians[largest]
    verdict = lambda ratio, goal: "met" if ratio <= goal else "NOT met"  # noqa: E731
    ratio = window_s / companion_s
    print(f"  Quendal.exe at most {WINDOW_GOAL:g}x quendal-scan at {largest}: "
          f"{ratio:.2f}x  {verdict(ratio, WINDOW_GOAL)}")
    if has_engine:
        ratio = engine_s / companion_s
        print(f"  the 32-bit engine at most {ENGINE_GOAL:g}x quendal-scan at {largest}: "
              f"{ratio:.2f}x  {verdict(ratio, ENGINE_GOAL)}")
    else:
        print(f"  the 32-bit engine: {program} is missing; not measured")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
