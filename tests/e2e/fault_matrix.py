#!/usr/bin/env python3
"""Fault matrix: zovflash against zovsim with each fault and sensible combinations,
several runs each with differently keyed images.

Checked on every run:
  - exit 0 only when the simulator received every record exactly as in the image, in
    order, and its memory equals the image; otherwise a documented non-zero exit code
    and a message on standard error;
  - the run ends within its bound (zovflash --timeout, plus a margin for start and exit);
  - the port is released at exit: its exclusive-use flag is off again.
The case's expected exit code is checked too. --table writes the outcomes as Markdown.
"""
import argparse
import concurrent.futures
import fcntl
import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from zovsim_process import start_zovsim  # noqa: E402

DOCUMENTED_FAILURES = {1, 3, 4, 5, 6}
RUN_BOUND_S = 15          # zovflash --timeout on every run
MARGIN_S = 3              # start-up and exit around the bound
TIOCGEXCL = 0x80045440    # Linux: reads the terminal's exclusive-use flag

# name, zovsim options, extra zovflash options, expected exit code
CASES = [
    ("clean run", [], [], 0),
    ("line noise before an answer", ["--noise", "00 13 EE 55 FF 7F"], [], 0),
    # The receive buffer waits for the length that a plain header announces: noise that
    # forges one (FF FF, any, length 0xFF) hides the replies until the attempts run out.
    ("noise forging a long plain frame", ["--noise", "00 FF 13 EE EE FF FF 01"], [], 1),
    ("record acknowledgement withheld twice", ["--withhold-record", "3:2"], [], 0),
    ("first and last records withheld", ["--withhold-record", "0:1", "--withhold-record", "10:4"],
     [], 0),
    ("record withheld 9 times (10th send answered)", ["--withhold-record", "4:9"], [], 0),
    ("record never acknowledged", ["--withhold-record", "4:100"], [], 1),
    ("late answers (30 ms)", ["--reply-delay", "30"], [], 0),
    # An answer that comes only once the next probe has arrived carries the earlier
    # probe's key, which is still awaited.
    ("probe answered after the next one", ["--answer-late", "probe"], [], 0),
    ("corrupted version reply", ["--corrupt-reply", "0"], [], 0),
    ("corrupted record acknowledgements", ["--corrupt-reply", "6", "--corrupt-reply", "9"], [], 0),
    ("hang-up in the middle of the records", ["--hangup-after-record", "5"], [], 1),
    ("reset to the firmware in the middle of the records", ["--reset-after-record", "5"], [], 1),
    ("silent device", ["--silent"], [], 1),
    ("loader never answers", ["--no-loader-answer"], ["--loader-timeout", "2"], 1),
    ("device left in its loader", ["--loader"], [], 0),
    ("wrong device (1.99)", ["--version", "1.99"], [], 5),
    ("newer device, declined", ["--version", "2.10"], ["--no"], 6),
    ("noise, withheld and corrupted together",
     ["--noise", "EE EE 00", "--withhold-record", "2:3", "--corrupt-reply", "8"], [], 0),
    ("late answers and withheld records", ["--reply-delay", "40", "--withhold-record", "7:2"], [], 0),
]


def hex_memory(text):
    """Address to byte of Intel HEX text (data, end, segment and linear address records)."""
    memory, base = {}, 0
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith(":"):
            continue
        raw = bytes.fromhex(line[1:])
        kind, data = raw[3], raw[4:4 + raw[0]]
        if kind == 0:
            for i, byte in enumerate(data):
                memory[base + (raw[1] << 8 | raw[2]) + i] = byte
        elif kind == 1:
            break
        elif kind == 2:
            base = (data[0] << 8 | data[1]) << 4
        elif kind == 4:
            base = (data[0] << 8 | data[1]) << 16
    return memory


def hex_records(memory):
    """The records a container of MEMORY holds, as (address, length) in address order: each
    run of consecutive addresses cut into records of at most 256 bytes from its start."""
    records, run_start, previous = [], None, None
    for address in sorted(memory) + [None]:
        if run_start is not None and (address is None or address != previous + 1):
            for start in range(run_start, previous + 1, 256):
                records.append((start, min(256, previous + 1 - start)))
            run_start = None
        if address is not None and run_start is None:
            run_start = address
        previous = address
    return records


def pack_image(bin_dir, work, seed):
    image = work / f"image-{seed}.zov"
    subprocess.run([str(bin_dir / "zovimg"), "pack", str(work / "source.hex"), "-o", str(image),
                    "--version", "205", "--build-time", "1767225600", "--seed", str(seed)],
                   check=True, stdout=subprocess.DEVNULL)
    return image


def exclusive_flag(port):
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return struct.unpack("i", fcntl.ioctl(fd, TIOCGEXCL, b"\0" * 4))[0]
    finally:
        os.close(fd)


def one_run(bin_dir, work, case, image, expected_memory, expected_records, tag):
    name, sim_options, flash_options, expected_code = case
    run_dir = work / tag
    run_dir.mkdir()
    sim, port = start_zovsim(bin_dir, run_dir / "sim.out",
                             ["--report", str(run_dir / "report.json"),
                              "--dump", str(run_dir / "memory.hex")] + sim_options)
    problems = []
    try:
        if not port:
            return {"problems": ["the simulator did not start"], "code": None, "wall": 0,
                    "programmed": False, "message": ""}
        start = time.monotonic()
        try:
            flash = subprocess.run([str(bin_dir / "zovflash"), "--port", port, "--image",
                                    str(image), "--timeout", str(RUN_BOUND_S)]
                                   + (flash_options if "--no" in flash_options else
                                      ["--yes"] + flash_options),
                                   capture_output=True, timeout=RUN_BOUND_S + 30)
            code = flash.returncode
            output = (flash.stdout + flash.stderr).decode(errors="replace")
        except subprocess.TimeoutExpired:
            code, output = None, ""
            problems.append("zovflash did not end (killed)")
        wall = time.monotonic() - start
        if wall > RUN_BOUND_S + MARGIN_S:
            problems.append(f"outlived its bound: {wall:.1f} s")
        # After a hang-up the simulator has closed its side for good: the terminal is
        # gone and its name may already belong to another pseudo-terminal.
        if "--hangup-after-record" not in sim_options:
            try:
                if exclusive_flag(port) != 0:
                    problems.append("port left in exclusive use")
            except OSError as error:
                problems.append(f"port could not be checked: {error}")
    finally:
        sim.terminate()
        sim.wait(timeout=10)

    report = json.loads((run_dir / "report.json").read_text())
    # Each distinct record frame, in the order it first arrived.
    received = [(r["address"], r["length"]) for r in report["records"]]
    memory = hex_memory((run_dir / "memory.hex").read_text())
    programmed = received == expected_records and memory == expected_memory
    if code == 0 and not programmed:
        problems.append("exit 0 but the device does not hold the image")
    if code is not None and code != 0:
        if code not in DOCUMENTED_FAILURES:
            problems.append(f"undocumented exit code {code}")
        if not output.strip():
            problems.append("failed without a message")
    if code != expected_code:
        problems.append(f"exit {code}, expected {expected_code}")
    if problems:
        differing = sorted(a for a in set(memory) | set(expected_memory)
                           if memory.get(a) != expected_memory.get(a))
        print(f"--- {name}, {tag}: {'; '.join(problems)}",
              f"records received {received}", f"records expected {expected_records}",
              f"{len(differing)} bytes differ from the source, the first at "
              f"{[hex(a) for a in differing[:5]]}", "zovflash said:",
              output.rstrip() or "(nothing)", "zovsim said:",
              ((run_dir / "sim.out").read_text(errors="replace")
               + (run_dir / "sim.err").read_text(errors="replace")).rstrip() or "(nothing)",
              "---", sep="\n", flush=True)
    # The message a person reads last: standard error first, else the terminal's lines.
    err = flash.stderr.decode(errors="replace").strip() if code is not None else ""
    last_line = (err or output.strip()).splitlines()[-1] if (err or output.strip()) else ""
    return {"problems": problems, "code": code, "wall": wall, "programmed": programmed,
            "message": last_line}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source-hex", required=True, help="Intel HEX of the image to program")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", help="run only the cases whose name contains this text")
    parser.add_argument("--table", help="write the outcomes as a Markdown table here")
    args = parser.parse_args()

    bin_dir = pathlib.Path(args.bin).resolve()
    work = pathlib.Path(tempfile.mkdtemp(prefix="zovmatrix-"))
    shutil.copy(args.source_hex, work / "source.hex")
    # What the device must hold and the records it must be sent, from the source itself
    # rather than from the tool that packs it.
    expected_memory = hex_memory(pathlib.Path(args.source_hex).read_text())
    expected_records = hex_records(expected_memory)
    images = [pack_image(bin_dir, work, seed) for seed in range(1, args.runs + 1)]
    rows = []
    failures = 0
    for index, case in enumerate(CASES):
        if args.only and args.only not in case[0]:
            continue
        # A case's runs go at once, each with its own simulator and image: they mostly wait
        # on the link's time, and one after another they took minutes.
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.runs) as pool:
            results = list(pool.map(
                lambda run: one_run(bin_dir, work, case, images[run], expected_memory,
                                    expected_records, f"case{index}-run{run}"),
                range(args.runs)))
        bad = [p for r in results for p in r["problems"]]
        failures += bool(bad)
        codes = sorted({r["code"] for r in results}, key=str)
        walls = [r["wall"] for r in results]
        message = next((r["message"] for r in results if r["message"]), "")
        verdict = "ok" if not bad else "FAILED: " + "; ".join(sorted(set(bad)))
        print(f"{case[0]}: exit {codes}, {min(walls):.1f}-{max(walls):.1f} s, {verdict}")
        rows.append((case, codes, walls, message, verdict))
    if args.table:
        lines = ["| case | zovsim options | zovflash options | expected | exit codes | seconds |"
                 " last message | invariants |", "|---|---|---|---|---|---|---|---|"]
        for case, codes, walls, message, verdict in rows:
            lines.append(f"| {case[0]} | `{' '.join(case[1]) or '-'}` |"
                         f" `{' '.join(case[2]) or '-'}` | {case[3]} |"
                         f" {', '.join(map(str, codes))} | {min(walls):.1f}–{max(walls):.1f} |"
                         f" {message.replace('|', '/') or '-'} | {verdict} |")
        pathlib.Path(args.table).write_text("\n".join(lines) + "\n")
    shutil.rmtree(work)
    print(f"{len(rows)} cases × {args.runs} runs, {failures} failing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
