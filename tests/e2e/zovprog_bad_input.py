#!/usr/bin/env python3
"""Bad P= and C= arguments given to the wizard zovprog on a real X server (Xvfb), seen as
a person sees them: which window opens, what its message box says (selected with three
clicks and read back from the X selection), how the program ends. None may crash, hang,
or open a port; a C= value naming a file, a FIFO or the simulator's port is never used.

Containers are built from the format's definition by bad_input.py. --table writes the
outcomes as Markdown, --shots DIR keeps a picture of each case.
"""
import argparse
import ctypes
import os
import pathlib
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache of bad_input beside the sources
from bad_input import CONTAINERS, SMALL, Sim, header, write_table, written_into

LIMIT_S = 20
# The embedded image is packed with the version "205 PL".
EMBEDDED_TITLE = "Program urządzenia ZOV-100  2.05 PL"
# The title before an image is loaded: an image that could not be read leaves it so.
BARE_TITLE = "Program urządzenia ZOV-100 "
BAD_IMAGE = "Wskazany plik nie jest prawidłowym plikiem"
EMBEDDED_INSTEAD = "Nie znaleziono pliku z programem urządzenia:"
REFUSED = " Obraz firmware odrzucony."

# What each broken container does to the wizard: the box's text (None: it ends without
# one, as for a kind code other than zero). Record places are worked out from the
# containers' layout: 60-byte header, then key (2) + body (4 + data + 1) per record.
CONTAINER_TEXTS = {
    "empty file": BAD_IMAGE,
    "header checksum off by one": BAD_IMAGE,
    "header key changed": BAD_IMAGE,
    "kind code 01": None,
    "kind code AB": None,
    "kind code blank": None,
    "record checksum off by one": "Błędna suma kontrolna rekordu nr 0 (bajt 60 pliku)." + REFUSED,
    "record cut short (2 of 4 data bytes)":
        "Niekompletny rekord nr 0 (bajt 60 pliku): dane kończą się wewnątrz rekordu." + REFUSED,
    "single byte where a key begins":
        "Niekompletny rekord nr 2 (bajt 81 pliku): dane kończą się wewnątrz rekordu." + REFUSED,
}


def wait_until(seconds, probe):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.05)
    return None


def read_line(fd, seconds):
    """The first line written to FD within SECONDS, without its newline; None if none."""
    text = b""
    deadline = time.monotonic() + seconds
    while b"\n" not in text:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        chunk = os.read(fd, 64)
        if not chunk:
            return None
        text += chunk
    return text.split(b"\n")[0].decode()


def out(argv):
    p = subprocess.run(argv, capture_output=True, text=True)
    return p.stdout.rstrip("\n") if p.returncode == 0 else ""


def die_with_parent():
    """Run in a child before its program: it gets SIGTERM when this script ends, even when
    the script is killed, so no X server or wizard is left behind."""
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Screen:
    """Xvfb with a window manager (closing a window is Alt+F4, as for a person)."""

    def __init__(self):
        self.procs = []
        # Xvfb writes its display number and then a newline: a pipe read up to the newline
        # never sees half of it (a file shared with the server also shares its offset).
        read_end, write_end = os.pipe()
        self.procs.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-dpi", "96", "-nolisten", "tcp"], pass_fds=[write_end],
            stderr=subprocess.DEVNULL, preexec_fn=die_with_parent))
        os.close(write_end)
        # Generous: on a loaded machine the server and the window manager start slowly.
        number = read_line(read_end, 20)
        os.close(read_end)
        if not number:
            self.close()
            raise SystemExit("zovprog_bad_input: Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        if not wait_until(20, lambda: subprocess.run(["xprop", "-root"], capture_output=True)
                          .returncode == 0):
            self.close()
            raise SystemExit(f"zovprog_bad_input: Xvfb on :{number} takes no client")
        # A window manager that ends at once is started again, with what it said kept.
        # openbox claims the screen (_NET_SUPPORTING_WM_CHECK) before it reads its
        # configuration and binds Alt+F4; its start-up command runs once all that is done.
        said = ""
        for attempt in range(3):
            log = tempfile.TemporaryFile("w+")
            ready = pathlib.Path(tempfile.gettempdir()) / f"zovprog-bad-wm-{os.getpid()}-{attempt}"
            ready.unlink(missing_ok=True)
            wm = subprocess.Popen(["openbox", "--sm-disable", "--startup", f"touch {ready}"],
                                  stdout=log, stderr=log, preexec_fn=die_with_parent)
            self.procs.append(wm)
            settled = wait_until(20, lambda: wm.poll() is not None or ready.exists() and
                                 "window id" in out(["xprop", "-root",
                                                     "_NET_SUPPORTING_WM_CHECK"]))
            ready.unlink(missing_ok=True)
            if settled and wm.poll() is None:
                return
            if wm.poll() is None:
                wm.terminate()
                wm.wait()
            log.seek(0)
            said = log.read().strip()
        self.close()
        raise SystemExit(f"zovprog_bad_input: openbox did not start: {said}")

    def close(self):
        for p in reversed(self.procs):
            p.terminate()
            p.wait()


def windows():
    """The program's visible windows: id and title."""
    ids = out(["xdotool", "search", "--onlyvisible", "--class", "zovprog"]).split()
    return [(w, out(["xdotool", "getwindowname", w])) for w in ids]


def box_text(window):
    """The message box's text as shown: three clicks on it select it all."""
    subprocess.run(["xdotool", "windowactivate", "--sync", window], capture_output=True)
    geometry = dict(l.split("=") for l in out(["xdotool", "getwindowgeometry", "--shell",
                                               window]).splitlines())
    subprocess.run(["xdotool", "mousemove", "--window", window, str(int(geometry["WIDTH"]) // 2),
                    "18", "click", "--repeat", "3", "--delay", "80", "1"])
    return wait_until(3, lambda: out(["xclip", "-o", "-selection", "primary"])) or ""


def focused():
    """The window that has the keyboard, with its title."""
    window = out(["xdotool", "getwindowfocus"])
    return (window, out(["xdotool", "getwindowname", window]) if window else "")


def press(window, key):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], capture_output=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", key])


def open_files(pid):
    """Where the process's open descriptors lead."""
    found = []
    for fd in pathlib.Path(f"/proc/{pid}/fd").glob("*"):
        try:
            found.append(os.readlink(fd))
        except OSError:
            pass
    return found


def try_case(bin_dir, work, inputs, argument, expect, as_user_without_override, shot):
    """Starts zovprog with ARGUMENT and acts as a person would. EXPECT is ("window", title),
    ("box, window", text) for an error box over a window without a run, ("box, run", text)
    for a box before the window of a run of the embedded image, ("box, exit", text)
    or ("exit", None). INPUTS are the bad files, never to be opened. Returns the exit code, what was seen, and the problems."""
    prefix = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search"] \
        if as_user_without_override else []
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_AUTO_SCREEN_SCALE_FACTOR="0",
               QT_SCALE_FACTOR="1")
    err = tempfile.TemporaryFile("w+")
    proc = subprocess.Popen(prefix + [str(bin_dir / "zovprog"), argument], cwd=work, env=env,
                            stdout=subprocess.DEVNULL, stderr=err, preexec_fn=die_with_parent)
    kind, wanted = expect
    problems, seen = [], "-"
    leaked = []
    # What was seen and done, with the time since the start: printed when the case fails.
    started = time.monotonic()
    steps = []

    def note(what):
        steps.append(f"{time.monotonic() - started:6.2f} s  {what}")

    def shown():
        return windows() or (proc.poll() is not None and [("", "")])

    first = wait_until(LIMIT_S, shown)
    note(f"first seen: {first}")
    if first and first[0][0]:
        leaked = [f for f in open_files(proc.pid)
                  if f.startswith(("/dev/pts", "/dev/tty")) or f in inputs]
        if shot:
            subprocess.run(["import", "-window", "root", str(shot)])
    if not first:
        problems.append("no window and no exit")
    elif kind == "exit":
        if first[0][0]:
            problems.append(f"a window opened: {first[0][1]}")
    else:
        window, title = first[0]
        if kind == "window":
            seen = title
            if title != wanted:
                problems.append(f"title '{title}'")
            press(window, "alt+F4")
            note(f"alt+F4 pressed on {window}; windows now {windows()}")
        else:
            seen = box_text(window) if window else ""
            note(f"the box says {seen!r}")
            if title != "ZOV-100" or not seen.startswith(wanted):
                problems.append(f"box '{title}' says '{seen}'")
            press(window, "Return")
            note(f"Return pressed on {window}; windows now {windows()}")
            if kind in ("box, window", "box, run"):
                rest = wait_until(5, windows)
                note(f"after the box: {rest}")
                after = BARE_TITLE if kind == "box, window" else EMBEDDED_TITLE
                if not rest or rest[0][1] != after:
                    problems.append(f"after the box: {rest}")
                else:
                    press(rest[0][0], "alt+F4")
                    note(f"alt+F4 pressed on {rest[0][0]}; windows now {windows()}")
    try:
        code = proc.wait(timeout=LIMIT_S)
        note(f"ended with {code}")
    except subprocess.TimeoutExpired:
        note(f"still running; windows now {windows()}, focus on {focused()}")
        proc.kill()
        code = proc.wait()
        problems.append("hung (killed)")
    err.seek(0)
    text = err.read()
    if code < 0 or code >= 128 or "Sanitizer" in text or "runtime error" in text:
        problems.append(f"crashed ({code}): {text[-300:]}")
    wanted_code = 0 if kind in ("window", "box, window", "box, run") else 3
    if code != wanted_code:
        problems.append(f"exit {code}, expected {wanted_code}")
    if leaked:
        problems.append(f"opened {leaked}")
    if problems:
        print(f"--- zovprog {argument}: what was seen", *steps, "--- its standard error:",
              text.rstrip() or "(nothing)", "---", sep="\n", flush=True)
    return code, seen, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--table", help="write the outcomes as Markdown here")
    parser.add_argument("--shots", help="keep a picture of each case in this folder")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool", "xclip", "xprop", "import", "setpriv"):
        if not shutil.which(tool):
            raise SystemExit(f"zovprog_bad_input: needs {tool} (scripts/install-deps.sh)")
    bin_dir = pathlib.Path(args.bin).resolve()
    work = pathlib.Path(tempfile.mkdtemp(prefix="zovprog-bad-"))
    shots = pathlib.Path(args.shots) if args.shots else None
    if shots:
        shots.mkdir(parents=True, exist_ok=True)
    # A kill from ctest's timeout still takes the X server, the window manager and the
    # simulator down with the script.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    screen, sim = None, None
    try:
        screen = Screen()
        sim = Sim(bin_dir, work)

        directory = work / "a-directory"
        directory.mkdir()
        fifo = work / "a-fifo"
        os.mkfifo(fifo)
        fifo_reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        regular = work / "regular-file"
        regular.write_bytes(b"untouched")
        unreadable = work / "unreadable.zov"
        unreadable.write_bytes(SMALL)
        unreadable.chmod(0)
        # A path of 300 characters as given (relative to the program's folder), in folders
        # of 40 since a single name may have at most 255.
        long_dir = pathlib.Path(*["d" * 40] * 6)
        (work / long_dir).mkdir(parents=True)
        long_path = long_dir / ("x" * (300 - len(str(long_dir)) - 1))
        # Version "301 XY": the title shows 3.01 XY.
        (work / long_path).write_bytes(header(version=b"301 XY") + SMALL[60:])
        missing_long = long_dir / ("y" * len(long_path.name))
        assert len(str(long_path)) == 300

        cases = [
            # The embedded image stands in, and the wizard says so before a run can start.
            ("P= a directory", "P=a-directory", ("box, run", EMBEDDED_INSTEAD), False),
            ("P= a FIFO", "P=a-fifo", ("box, run", EMBEDDED_INSTEAD), False),
            ("P= an unreadable file", "P=unreadable.zov",
             ("box, window", "Nie można odczytać pliku z programem urządzenia:"), True),
            ("P= a path of 300 characters, missing", f"P={missing_long}",
             ("box, run", EMBEDDED_INSTEAD), False),
            ("P= a path of 300 characters, a good container", f"P={long_path}",
             ("window", "Program urządzenia ZOV-100  3.01 XY"), False),
        ]
        for name, data in CONTAINERS:
            (work / f"broken-{len(cases)}.zov").write_bytes(data)
            text = CONTAINER_TEXTS[name]
            cases.append((f"P= a container: {name}", f"P=broken-{len(cases)}.zov",
                          ("box, exit", text) if text else ("exit", None), False))
        for name, value in [("a regular file", regular.name), ("a directory", directory.name),
                            ("a FIFO", fifo.name), ("the simulator's port", sim.port),
                            ("letters", "abc"), ("zero", "0"), ("negative", "-3"),
                            ("beyond 32 bits", "99999999999"), ("empty", "")]:
            cases.append((f"C= {name}", f"C={value}", ("window", EMBEDDED_TITLE), False))

        inputs = {str(p) for p in [directory, fifo, regular, unreadable, work / long_path]}
        inputs |= {str(p) for p in work.glob("broken-*.zov")}
        rows = []
        for i, (name, argument, expect, restricted) in enumerate(cases):
            shot = shots / f"{i:02d}.png" if shots else None
            code, seen, problems = try_case(bin_dir, work, inputs, argument, expect, restricted, shot)
            problems += written_into(regular, fifo_reader)
            shown = argument.replace(str(long_dir), "<240 characters>").replace(sim.port, "<pty>")
            verdict = "ok" if not problems else "FAILED: " + "; ".join(problems)
            rows.append((name, shown, code, expect[0], seen, verdict))
            print(f"{name}: exit {code}, {expect[0]}: {seen} — {verdict}", flush=True)
        if sim.frames_received():
            rows.append(("any", "-", "-", "-", "-", "FAILED: bytes reached the simulator's port"))
        os.close(fifo_reader)

    finally:
        if sim is not None and sim.proc.poll() is None:
            sim.proc.terminate()
            sim.proc.wait()
        if screen is not None:
            screen.close()
        subprocess.run(["rm", "-rf", str(work)])

    failing = [r for r in rows if r[5] != "ok"]
    if args.table:
        shows = {"window": "the wizard, ready",
                 "box, window": "a message, then the wizard without a run",
                 "box, run": "a message, then the wizard with the embedded image",
                 "box, exit": "a message, then it ends", "exit": "nothing, it ends", "-": "-"}
        write_table(args.table, ["case", "argument", "exit", "what the wizard shows",
                                 "title or message", "verdict"],
                    [(name, f"`zovprog {shown}`", code, shows[kind], seen[:120], verdict)
                     for name, shown, code, kind, seen, verdict in rows])
    print(f"{len(rows)} cases, {len(failing)} failing")
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
