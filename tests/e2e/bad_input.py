#!/usr/bin/env python3
"""Bad input, tried: broken containers, abused command lines, port names that are not
serial ports. Every case must end with a clear message and a non-zero exit: never a
crash, a hang, a partial output file or a byte written to the port.

Containers are built here from the format's definition (own scrambler, K = 0x4D), not
by the code under test. --table writes the outcomes as Markdown.
"""
import argparse
import json
import os
import pathlib
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from scrambler import descramble, scramble  # noqa: E402
from zovsim_process import start_zovsim  # noqa: E402

LIMIT_S = 20


def short_header_passes(data):
    """A container cut inside its header: the missing bytes count as zero; it passes when
    the checksum then still matches and the kind code is a decimal zero."""
    whole = data[:60].ljust(60, b"\0")
    plain = descramble(whole[2:60], whole[0] | whole[1] << 8)
    kind = plain[25:27].strip(bytes(range(0x21)))
    return sum(plain[:57]) & 0xFF == plain[57] and kind in (b"0", b"00", b"+0", b"-0")


def header(version=b"205", build=b"1767225600", kind=b"00", key=0x1357, fix=0):
    plain = (version.ljust(10, b" ") + build.ljust(15, b" ") + kind.ljust(2, b" ")
             + bytes(30))
    plain += bytes([(sum(plain) + fix) & 0xFF])
    return bytes([key & 0xFF, key >> 8]) + scramble(plain, key)


def record(address, data, key, fix=0):
    body = bytes([0x57, address >> 8, address & 0xFF, len(data) & 0xFF]) + bytes(data)
    body += bytes([(sum(body) + fix) & 0xFF])
    return bytes([key & 0xFF, key >> 8]) + scramble(body, key)


SMALL = header() + record(0x0100, [1, 2, 3, 4], 0x2468) + record(0x0200, [9, 8, 7], 0x1111)
RECORD_ENDS = {60, 60 + 11, len(SMALL)}  # where a truncated container is still whole

CONTAINERS = [
    ("empty file", b""),
    ("header checksum off by one", header(fix=1) + SMALL[60:]),
    ("header key changed", bytes([SMALL[0] ^ 1]) + SMALL[1:]),
    ("kind code 01", header(kind=b"01") + SMALL[60:]),
    ("kind code AB", header(kind=b"AB") + SMALL[60:]),
    ("kind code blank", header(kind=b"  ") + SMALL[60:]),
    ("record checksum off by one", header() + record(0x0100, [1, 2, 3, 4], 0x2468, fix=1)),
    ("record cut short (2 of 4 data bytes)", SMALL[:60 + 2 + 4 + 2]),
    ("single byte where a key begins", SMALL + b"\x07"),
    # Records whose keys are unreadable or shared are no bad input: a run sends every
    # record under a key of its own (the end-to-end and loader tests program them).
]


def run(argv, timeout=LIMIT_S, **kw):
    """Exit code (None when killed) and the output, standard error first."""
    start = time.monotonic()
    try:
        p = subprocess.run(argv, capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL,
                           **kw)
        return p.returncode, (p.stderr + p.stdout).decode(errors="replace"), \
            time.monotonic() - start
    except subprocess.TimeoutExpired:
        return None, "", time.monotonic() - start


def verdict(code, text, expected, problems):
    if code is None:
        problems.append("hung (killed)")
    elif code < 0 or code >= 128:
        problems.append(f"crashed or killed by a signal ({code})")
    elif code == 0:
        problems.append("exit 0")
    elif expected is not None and code != expected:
        problems.append(f"exit {code}, expected {expected}")
    if code not in (None, 0) and not text.strip():
        problems.append("no message")
    if "Segmentation" in text or "terminate called" in text or "Sanitizer" in text:
        problems.append("crash text")
    return problems


class Sim:
    """A simulator whose report tells whether any byte reached the port."""

    def __init__(self, bin_dir, work):
        self.report = work / f"sim-{time.monotonic_ns()}.json"
        out = work / f"sim-{time.monotonic_ns()}.out"
        self.proc, self.port = start_zovsim(bin_dir, out, ["--report", str(self.report)])
        if not self.port:
            raise SystemExit("bad_input: the simulator did not start")

    def frames_received(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        return sum(1 for f in json.loads(self.report.read_text())["frames"] if f["dir"] == "rx")


def written_into(regular, fifo_reader):
    """What reached a regular file holding "untouched" or a FIFO, both named as ports."""
    problems = []
    if regular.read_bytes() != b"untouched":
        problems.append("bytes written into the file")
    try:
        if os.read(fifo_reader, 4096):
            problems.append("bytes written into the FIFO")
    except BlockingIOError:
        pass
    return problems


def write_table(path, heads, rows):
    """The rows as a Markdown table; a | inside a cell becomes /."""
    lines = ["| " + " | ".join(heads) + " |", "|" + "---|" * len(heads)]
    lines += ["| " + " | ".join(str(cell).replace("|", "/") for cell in row) + " |"
              for row in rows]
    pathlib.Path(path).write_text("\n".join(lines) + "\n")


def describe(problems):
    return "ok" if not problems else "FAILED: " + "; ".join(problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--table", help="write the outcomes as Markdown here")
    args = parser.parse_args()
    bin_dir = pathlib.Path(args.bin).resolve()
    flash, zovimg = str(bin_dir / "zovflash"), str(bin_dir / "zovimg")
    work = pathlib.Path(tempfile.mkdtemp(prefix="zovbad-"))
    rows = []

    def row(group, name, command, code, text, problems):
        # The first line a person reads about the failure, without the scratch folder.
        lines = [l for l in text.replace(str(work) + "/", "").splitlines() if l.strip()]
        last = lines[0][:120] if lines else "-"
        rows.append((group, name, command, code, last, problems))
        print(f"{group} / {name}: exit {code}, {describe(problems)}")
        if problems:
            print(f"--- {command} said:", text.rstrip() or "(nothing)", "---", sep="\n",
                  flush=True)

    # Containers, each programmed into a live simulator: refused before the port opens.
    for name, data in CONTAINERS:
        image = work / "bad.zov"
        image.write_bytes(data)
        sim = Sim(bin_dir, work)
        code, text, _ = run([flash, "--port", sim.port, "--image", str(image), "--yes",
                             "--timeout", "10"])
        problems = verdict(code, text, 3, [])
        if sim.frames_received():
            problems.append("bytes reached the port")
        row("container", name, "zovflash --image bad.zov", code, text, problems)
        code, text, _ = run([zovimg, "check", str(image)])
        row("container", name, "zovimg check bad.zov", code, text, verdict(code, text, 1, []))

    # Truncation at every offset of a small image: refused unless it ends at a record end.
    wrong = []
    for cut in range(len(SMALL) + 1):
        image = work / "cut.zov"
        image.write_bytes(SMALL[:cut])
        code, text, _ = run([flash, "--port", str(work / "no-port"), "--image", str(image)])
        whole = cut in RECORD_ENDS or (cut < 60 and short_header_passes(SMALL[:cut]))
        # 4: the image was accepted and only the missing port stopped the run.
        if (code != 4) if whole else verdict(code, text, 3, []):
            wrong.append(f"{cut}: exit {code}")
    rows.append(("container", f"truncated at each of offsets 0–{len(SMALL)}",
                 "zovflash --image cut.zov",
                 "3, or 4 (accepted) at record ends " + ", ".join(map(str, sorted(RECORD_ENDS))),
                 "-", wrong))
    print(f"container / truncation at every offset: {'ok' if not wrong else wrong}")

    # The image path: a directory, an unreadable file, a FIFO, a 300-character path.
    directory = work / "a-directory"
    directory.mkdir()
    fifo = work / "a-fifo"
    os.mkfifo(fifo)
    unreadable = work / "unreadable.zov"
    unreadable.write_bytes(SMALL)
    unreadable.chmod(0)
    os.chmod(work, 0o755)
    long_dir = work
    while len(str(long_dir)) < 240:
        long_dir = long_dir / ("d" * 40)
    long_dir.mkdir(parents=True)
    long_path = long_dir / ("x" * (300 - len(str(long_dir)) - 1))
    long_path.write_bytes(SMALL)
    as_nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
    for name, prefix, path, expected in [
        ("image is a directory", [], directory, 3),
        ("image is a FIFO", [], fifo, 3),
        ("image unreadable (run as nobody)", as_nobody, unreadable, 3),
        ("image path of 300 characters, missing", [], long_path.with_name("y" * len(long_path.name)), 3),
    ]:
        code, text, _ = run(prefix + [flash, "--port", str(work / "no-port"), "--image", str(path)])
        row("command line", name, "zovflash --image PATH", code, text, verdict(code, text, expected, []))
    code, text, _ = run([flash, "--port", str(work / "no-port"), "--image", str(long_path)])
    row("command line", "image path of 300 characters, present", "zovflash --image PATH",
        code, text, [] if code == 4 else [f"exit {code}, expected 4 (accepted, no port)"])

    # zovflash flags abused: usage errors before anything opens.
    nul_list = work / "ports-with-nul.txt"
    nul_list.write_bytes(b"# bench\n" + str(work / "no-port").encode() + b"\0/dev/null\n")
    null_link = work / "null-link"
    null_link.symlink_to("/dev/null")
    for name, extra, *says in [
        ("no --port", []),
        ("--port without a value", ["--port"]),
        ("--yes and --no", ["--port", "x", "--yes", "--no"]),
        ("unknown flag", ["--port", "x", "--frobnicate"]),
        ("--timeout not a number", ["--port", "x", "--timeout", "abc"]),
        ("--timeout negative", ["--port", "x", "--timeout", "-1"]),
        ("--loader-timeout huge", ["--port", "x", "--loader-timeout", "1e99"]),
        ("stray argument", ["--port", "x", "P=/tmp/whatever"]),
        ("port named twice", ["--port", "x", "--port", "x"]),
        ("--ports-from missing", ["--ports-from", str(work / "no-such-list")]),
        ("--ports-from /dev/zero", ["--ports-from", "/dev/zero"]),
        ("--ports-from a FIFO", ["--ports-from", str(fifo)]),
        # An empty name is a script's empty variable, never the embedded image.
        ("--image empty", ["--port", "x", "--image", ""]),
        ("--port empty", ["--port", ""]),
        ("--ports-from empty", ["--port", "x", "--ports-from", ""]),
        # 0 means no bound: a shorter time must not become it.
        ("--loader-timeout below 1 ms", ["--port", "x", "--loader-timeout", "0.0005"]),
        ("--loader-timeout nan", ["--port", "x", "--loader-timeout", "nan"]),
        ("--timeout inf", ["--port", "x", "--timeout", "inf"]),
        ("--ports-from with a NUL in a name", ["--ports-from", str(nul_list)], ["line 2"]),
        ("one device by a link and its name", ["--port", str(null_link), "--port", "/dev/null"],
         [str(null_link), "/dev/null"]),
        ("one device with a doubled slash", ["--port", "/dev/null", "--port", "/dev//null"],
         ["/dev/null", "/dev//null"]),
    ]:
        code, text, _ = run([flash] + extra)
        problems = verdict(code, text, 2, [])
        problems += [f"does not name {word}" for word in (says[0] if says else []) if word not in text]
        row("command line", f"zovflash {name}", "zovflash " + " ".join(extra), code, text,
            problems)

    # zovimg flags abused: a clear refusal and no output file left behind.
    hex_file = work / "ok.hex"
    hex_file.write_text(":0400000001020304F2\n:00000001FF\n")
    bad_hex = work / "bad.hex"
    bad_hex.write_text(":0400000001020304F3\n:00000001FF\n")
    good = work / "good.zov"
    good.write_bytes(SMALL)
    broken = work / "broken.zov"
    broken.write_bytes(SMALL[:70])
    joined_hex = work / "joined.hex"
    joined_hex.write_text(":0400000001020304F2\n:00000001FF\n:0100100001EE\n:00000001FF\n")
    joined_srec = work / "joined.s19"
    joined_srec.write_text("S107000001020304EE\nS9030000FC\nS107001001020304DE\nS9030000FC\n")
    for name, argv, out in [
        ("pack: input missing", ["pack", str(work / "none.hex"), "-o", "OUT", "--version", "205"], "out.zov"),
        ("pack: bad HEX checksum", ["pack", str(bad_hex), "-o", "OUT", "--version", "205"], "out.zov"),
        ("pack: version of 11 characters", ["pack", str(hex_file), "-o", "OUT", "--version", "2050000000X"], "out.zov"),
        ("pack: kind code of 3 characters", ["pack", str(hex_file), "-o", "OUT", "--version", "205", "--kind", "000"], "out.zov"),
        ("pack: seed not a number", ["pack", str(hex_file), "-o", "OUT", "--version", "205", "--seed", "x"], "out.zov"),
        ("pack: --address with a leading zero (octal?)", ["pack", str(good), "--address", "0100", "-o", "OUT", "--version", "205"], "out.zov"),
        ("pack: two HEX files joined", ["pack", str(joined_hex), "-o", "OUT", "--version", "205"], "out.zov"),
        ("pack: two S-record files joined", ["pack", str(joined_srec), "-o", "OUT", "--version", "205"], "out.zov"),
        ("pack: output is a directory", ["pack", str(hex_file), "-o", str(directory), "--version", "205"], None),
        ("unpack: damaged container", ["unpack", str(broken), "-o", "OUT"], "out.hex"),
        ("unpack: output in a missing folder", ["unpack", str(good), "-o", str(work / "no" / "out.hex")], None),
        ("inspect: missing file", ["inspect", str(work / "none.zov")], None),
        ("check: a FIFO", ["check", str(fifo)], None),
        ("no subcommand", [], None),
    ]:
        target = work / out if out else None
        argv = [str(target) if a == "OUT" else a for a in argv]
        code, text, _ = run([zovimg] + argv)
        problems = verdict(code, text, None, [])
        if target is not None and target.exists():
            problems.append("output file left behind")
        row("command line", f"zovimg {name}", "zovimg " + " ".join(
            a.replace(str(work) + "/", "") for a in argv), code, text, problems)

    # Port names that are no serial port: refused (exit 4), nothing written.
    regular = work / "regular-file"
    regular.write_bytes(b"untouched")
    port_fifo = work / "port-fifo"
    os.mkfifo(port_fifo)
    fifo_reader = os.open(port_fifo, os.O_RDONLY | os.O_NONBLOCK)
    for name, port in [("regular file", regular), ("directory", directory), ("FIFO", port_fifo),
                       ("/dev/null", "/dev/null"), ("missing", work / "missing")]:
        code, text, _ = run([flash, "--port", str(port), "--image", str(good), "--yes"])
        problems = verdict(code, text, 4, [])
        problems += written_into(regular, fifo_reader)
        row("port", f"port is {name}", "zovflash --port " + str(port).replace(str(work) + "/", ""),
            code, text, problems)
    os.close(fifo_reader)

    failing = [r for r in rows if r[5]]
    if args.table:
        write_table(args.table, ["input", "case", "command", "exit", "message (first line)",
                                 "verdict"],
                    [(group, name, f"`{command}`", code, last, describe(problems))
                     for group, name, command, code, last, problems in rows])
    subprocess.run(["rm", "-rf", str(work)])
    print(f"{len(rows)} cases, {len(failing)} failing")
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
