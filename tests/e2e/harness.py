"""The machinery of the end-to-end tests: a virtual X display, a Wine prefix
with its own wineserver, the driver program that works Quendal's windows, the
binary records Quendal leaves behind, and screenshots with pixel checks.

Everything started here is started by process id and ended by process id;
World.close() (called from a finally block and on SIGTERM/SIGINT) ends the
display and the wineserver, whatever happened before.
"""

import os
import select
import shutil
import signal
import struct
import subprocess
import time

# E2E_TRACE=1 prints every driver command with its answer and its time.
TRACE = os.environ.get("E2E_TRACE") == "1"

# ---------------------------------------------------------------- errors


class Failure(Exception):
    """A check that did not hold; the message says what and where."""


def check(condition, what):
    if not condition:
        raise Failure(what)


def check_equal(actual, expected, what):
    if actual == expected:
        return
    if len(repr(expected)) + len(repr(actual)) < 300:
        raise Failure(f"{what}: expected {expected!r}, got {actual!r}")
    # A long text, byte string or list: say where the two first part.
    if isinstance(actual, (str, bytes, list)) and type(actual) is type(expected):
        at = next((i for i, (a, e) in enumerate(zip(actual, expected)) if a != e),
                  min(len(actual), len(expected)))
        raise Failure(f"{what}: differs at item {at} (lengths {len(expected)} expected, "
                      f"{len(actual)} got): expected {expected[at:at + 3]!r}, "
                      f"got {actual[at:at + 3]!r}")
    raise Failure(f"{what}: expected {expected!r}, got {actual!r}")


# ---------------------------------------------------------------- records

PREF_FORMAT = "<" + "256s" * 6 + "6i4B"
PREF_SIZE = 1564
PREF_TEXTS = ("inBoxPath", "pgnPath", "subjectText", "nickname", "commandLine", "programPath")
PREF_NUMBERS = ("minOpponentRate", "pgnOnly", "stripRecentTags", "runProgram",
                "exitAfterRun", "skipAborted", "mailKind", "openMode", "dateFilter", "dateMode")
assert struct.calcsize(PREF_FORMAT) == PREF_SIZE

DEFAULT_NUMBERS = dict(minOpponentRate=0, pgnOnly=1, stripRecentTags=1, runProgram=0,
                       exitAfterRun=1, skipAborted=0, mailKind=1, openMode=1, dateFilter=0,
                       dateMode=1)


def text_field(raw):
    """A fixed text field: its bytes up to the first NUL, as Latin-1 text."""
    return raw.split(b"\0", 1)[0].decode("latin-1")


def decode_preferences(data):
    check_equal(len(data), PREF_SIZE, "preference file size")
    values = struct.unpack(PREF_FORMAT, data)
    record = {name: text_field(raw) for name, raw in zip(PREF_TEXTS, values[:6])}
    record.update(zip(PREF_NUMBERS, values[6:]))
    return record


def encode_preferences(**fields):
    texts = [fields[name].encode("latin-1") for name in PREF_TEXTS]
    numbers = [fields[name] for name in PREF_NUMBERS]
    return struct.pack(PREF_FORMAT, *texts, *numbers)


LAST_SCAN_RECORD = "<9i256s"
assert struct.calcsize(LAST_SCAN_RECORD) == 292
TIME_FIELDS = ("sec", "min", "hour", "mday", "mon", "year", "wday", "yday", "isdst")


def decode_last_scan(data):
    """LastScan.dat: a record count and 292-byte records of time and path."""
    check(len(data) >= 4, f"LastScan.dat holds {len(data)} bytes, less than its count")
    (count,) = struct.unpack_from("<i", data, 0)
    records = []
    for i in range(count):
        offset = 4 + 292 * i
        check(len(data) >= offset + 292, f"LastScan.dat too short for record {i}")
        values = struct.unpack_from(LAST_SCAN_RECORD, data, offset)
        time_fields = dict(zip(TIME_FIELDS, values[:9]))
        records.append((time_fields, text_field(values[9])))
    return records


def encode_last_scan(records):
    """records: (time-fields dict, in-box path) pairs."""
    data = struct.pack("<i", len(records))
    for fields, path in records:
        data += struct.pack(LAST_SCAN_RECORD, *(fields[n] for n in TIME_FIELDS),
                            path.encode("latin-1"))
    return data


WEEKDAYS = ("Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat")
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")


def time_stamp(fields):
    """The 24-character time stamp the dialog shows for a last scan."""
    return (f"{WEEKDAYS[fields['wday']]} {MONTHS[fields['mon']]} {fields['mday']:02d} "
            f"{fields['hour']:02d}:{fields['min']:02d}:{fields['sec']:02d} "
            f"{fields['year'] + 1900}")


def time_fields_of(seconds):
    t = time.localtime(seconds)
    return dict(sec=t.tm_sec, min=t.tm_min, hour=t.tm_hour, mday=t.tm_mday, mon=t.tm_mon - 1,
                year=t.tm_year - 1900, wday=(t.tm_wday + 1) % 7, yday=t.tm_yday - 1,
                isdst=max(t.tm_isdst, 0))


def seconds_of(fields):
    return time.mktime((fields["year"] + 1900, fields["mon"] + 1, fields["mday"], fields["hour"],
                        fields["min"], fields["sec"], 0, 0, -1))


# ---------------------------------------------------------------- driver words


def quote(text):
    """A driver word for a text: double quotes and C escapes."""
    out = ['"']
    for byte in text.encode("latin-1"):
        c = chr(byte)
        if c in '\\"':
            out.append("\\" + c)
        elif c == "\r":
            out.append("\\r")
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif byte < 0x20 or byte >= 0x7F:
            out.append(f"\\x{byte:02X}")
        else:
            out.append(c)
    out.append('"')
    return "".join(out)


def split_words(line):
    """The words of a driver answer: bare words and quoted texts."""
    words, i = [], 0
    escapes = {"r": "\r", "n": "\n", "t": "\t"}
    while i < len(line):
        if line[i] == " ":
            i += 1
            continue
        if line[i] != '"':
            j = line.find(" ", i)
            j = len(line) if j < 0 else j
            words.append(line[i:j])
            i = j
            continue
        i += 1
        word = []
        while line[i] != '"':
            if line[i] == "\\":
                e = line[i + 1]
                if e == "x":
                    word.append(chr(int(line[i + 2:i + 4], 16)))
                    i += 4
                    continue
                word.append(escapes.get(e, e))
                i += 2
                continue
            word.append(line[i])
            i += 1
        words.append("".join(word))
        i += 1
    return words


# ---------------------------------------------------------------- processes


def stop_process(process, grace=3.0):
    """Ends one process we started, by its id, and reaps it."""
    if process is None or process.poll() is not None:
        return
    try:
        process.terminate()
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=grace)
    except ProcessLookupError:
        pass


class World:
    """The display, the Wine prefix and its wineserver for one run."""

    def __init__(self, root, log):
        self.root = root                      # build/e2e
        self.prefix = os.path.join(root, "prefix")
        self.log = log
        self.xvfb = None
        self.display = None
        self.server_started = False
        self.env = None

    # -- start-up

    def start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=self.log, stderr=self.log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise Failure("Xvfb did not report a display number")
        self.display = ":" + number.decode().strip()

    def start_wine(self):
        """A fresh prefix, its own persistent wineserver, and the first boot."""
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(self.prefix)
        self.env = dict(os.environ)
        for name in list(self.env):
            if name.startswith("WINE"):
                del self.env[name]
        self.env.update(WINEPREFIX=self.prefix, WINEARCH="win32", WINEDEBUG="-all",
                        DISPLAY=self.display,
                        # no downloads of the .NET and HTML runtimes at boot
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=30,
                       stdout=self.log, stderr=self.log)
        self.server_started = True
        subprocess.run(["wineboot", "-i"], env=self.env, check=True, timeout=120,
                       stdout=self.log, stderr=self.log)

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    # -- the end

    def close(self):
        if self.server_started:
            try:
                subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                               stdout=self.log, stderr=self.log)
                subprocess.run(["wineserver", "-w"], env=self.env, timeout=30,
                               stdout=self.log, stderr=self.log)
            except subprocess.TimeoutExpired:
                pass
            self.server_started = False
        stop_process(self.xvfb)
        self.xvfb = None


class Driver:
    """qdrive.exe under Wine, spoken to one line at a time."""

    def __init__(self, world, exe, deadline):
        self.world = world
        self.deadline = deadline
        self.process = subprocess.Popen(
            ["wine", exe], env=world.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=world.log, cwd=world.drive_c())
        self.buffer = b""

    def call(self, *words, wait=15.0):
        """Sends one command (texts quoted, numbers bare); returns the words of
        an OK answer, raises Failure on ERR or when no answer comes in time."""
        line = " ".join([words[0]] + [quote(w) if isinstance(w, str) else str(w)
                                      for w in words[1:]])
        self.process.stdin.write(line.encode("latin-1") + b"\n")
        self.process.stdin.flush()
        sent = time.monotonic()
        limit = min(sent + wait, self.deadline)
        while b"\n" not in self.buffer:
            left = limit - time.monotonic()
            if left <= 0:
                raise Failure(f"driver gave no answer to {line!r} in time")
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    raise Failure(f"driver ended while answering {line!r}")
                self.buffer += chunk
        answer, self.buffer = self.buffer.split(b"\n", 1)
        answer = answer.decode("latin-1").rstrip("\r")
        if TRACE:
            print(f"  {time.monotonic() - sent:6.2f} s  {line}  ->  {answer[:100]}", flush=True)
        if not answer.startswith("OK"):
            raise Failure(f"{line}: {answer}")
        return split_words(answer)[1:]

    def close(self):
        if self.process.poll() is None:
            try:
                self.call("quit", wait=5)
            except Failure:
                pass
            try:
                self.process.stdin.close()
                self.process.wait(timeout=5)
            except (subprocess.TimeoutExpired, BrokenPipeError):
                pass
        stop_process(self.process)


# ---------------------------------------------------------------- screenshots


class Picture:
    """A screenshot as RGB rows, read through ImageMagick's PPM output."""

    def __init__(self, path):
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                              stdout=subprocess.PIPE, timeout=30).stdout
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        check(fields[0] == b"P6" and fields[3] == b"255", "screenshot is not 8-bit RGB")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])


def screenshot(world, path, crop=None):
    """The whole virtual screen into path; crop (x, y, w, h) gives a second
    picture of that window alone, beside it."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["import", "-display", world.display, "-window", "root", path], check=True,
                   timeout=30, stdout=world.log, stderr=world.log)
    if crop:
        x, y, w, h = crop
        base, ext = os.path.splitext(path)
        subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                        base + "-window" + ext], check=True, timeout=30)
    return Picture(path)


def wait_until(probe, seconds, what):
    """Polls probe() until it gives a true value; fails after seconds."""
    end = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def stop_on_signals():
    """SIGTERM and SIGINT end the run through the normal clean-up path."""
    def handler(signum, _frame):
        # Once is enough: a second signal must not cut the clean-up short.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, handler)
    signal.signal(signal.SIGINT, handler)
