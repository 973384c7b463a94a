#!/usr/bin/env python3
"""Programs zovsim through zovflash and reports medians of the run's figures.

Called by scripts/bench.sh, which builds first. Every run must end with exit 0 and the
simulator's memory equal to the image, or the benchmark stops: a figure of a broken run
means nothing.
"""
import argparse
import json
import os
import pathlib
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# The worker's pacing, in ms (see docs/PERFORMANCE.md). On the device's side, from the
# first identification request to the final command: eight 100 ms turns (loader entry,
# loader found, erase 1, erase 1 done, erase 2, erase done, start of write, write init),
# a 20 ms turn to the first record, one record period per record (the send to the next
# send), two 20 ms turns after the last one (no record left, the end-of-write command) and
# a 100 ms turn to the final command. The whole run adds the two 20 ms turns before the
# first request. The run ends as soon as the success is shown.
TURN_MS = 20
REPEAT_TURN_MS = 100
BEFORE_MS = 2 * TURN_MS
AFTER_MS = 0
LINE_BYTES_PER_S = 960.0  # 9600 bit/s, 8N1: ten bits a byte
RECORD_ACK_BYTES = 7
# Bytes on the wire outside the records: version request 5 + probe 8, loader entry 5 +
# probe 8, two erases 6 each, start of write 6, end 7, final 6.
FIXED_FRAME_BYTES = 5 + 8 + 5 + 8 + 6 + 6 + 6 + 7 + 6


def wire_ms(length_bytes):
    return 1000.0 * length_bytes / LINE_BYTES_PER_S


def record_period_ms(length=None, latency_ms=0):
    """From one record's send to the next's. The worker's turns are 20 ms apart counted
    from the send's turn; the first turn that finds the acknowledgement in (its frame
    and the answer's 7 bytes crossed the line, then the adapter's next lump) takes it, and
    the next turn sends. Without a line (a pseudo-terminal): two turns."""
    if length is None:
        return 2 * TURN_MS
    arrives = wire_ms(length + 10 + RECORD_ACK_BYTES) + latency_ms
    return TURN_MS * max(1, -(-arrives // TURN_MS)) + TURN_MS


def record_phase_ms(records, period=2 * TURN_MS):
    """From the first record's send to the final command's. The worker's tests run it
    (--record-phase-model) against the worker's own turns on a fake clock."""
    return period * records + TURN_MS + REPEAT_TURN_MS


def device_model_ms(records, period=2 * TURN_MS):
    return 8 * REPEAT_TURN_MS + TURN_MS + record_phase_ms(records, period)


def model_ms(records):
    return BEFORE_MS + device_model_ms(records) + AFTER_MS


def line_model_ms(records, length, latency_ms=0):
    # The other frames each go out in a 100 ms turn and are answered within it.
    return (BEFORE_MS + AFTER_MS
            + device_model_ms(records, record_period_ms(length, latency_ms)))


def line_share(length):
    return wire_ms(length + 10) / record_period_ms(length)


def percentile(values, share):
    ordered = sorted(values)
    rank = max(0, min(len(ordered) - 1, int(round(share * (len(ordered) - 1)))))
    return ordered[rank]


def write_hex(path, records, length):
    """records data runs of length bytes; 16-byte runs are spaced out so that each
    becomes a record of its own."""
    stride = length if length == 256 else 2 * length
    lines = []
    for r in range(records):
        base = r * stride
        data = bytes((base + i * 7 + r) & 0xFF for i in range(length))
        for off in range(0, length, 16):
            chunk = data[off:off + 16]
            addr = base + off
            body = bytes([len(chunk), addr >> 8, addr & 0xFF, 0]) + chunk
            check = (-sum(body)) & 0xFF
            lines.append(":" + (body + bytes([check])).hex().upper())
    lines.append(":00000001FF")
    pathlib.Path(path).write_text("\n".join(lines) + "\n")


def pack(bin_dir, work, records, length):
    hex_path = work / f"img-{records}x{length}.hex"
    zov_path = work / f"img-{records}x{length}.zov"
    write_hex(hex_path, records, length)
    subprocess.run([str(bin_dir / "zovimg"), "pack", str(hex_path), "-o", str(zov_path),
                    "--version", "205", "--build-time", "1767225600", "--seed", "7"],
                   check=True, stdout=subprocess.DEVNULL)
    expected = work / f"img-{records}x{length}.unpacked.hex"
    subprocess.run([str(bin_dir / "zovimg"), "unpack", str(zov_path), "-o", str(expected)],
                   check=True, stdout=subprocess.DEVNULL)
    return zov_path, expected


def start_sim(bin_dir, run_dir, sim_args):
    out = open(run_dir / "sim.out", "w+")
    sim = subprocess.Popen([str(bin_dir / "zovsim"), "--report", str(run_dir / "report.json"),
                            "--dump", str(run_dir / "memory.hex"), "--exit-after-final"]
                           + list(sim_args),
                           stdout=out, stderr=open(run_dir / "sim.err", "w"))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        out.seek(0)
        port = out.readline().strip()
        if port:
            return sim, port
        time.sleep(0.02)
    sim.kill()
    raise SystemExit("bench: the simulator did not start")


def peak_rss_kib(pid, stop, into):
    """Samples the process's high-water mark of resident memory until stop is set."""
    while not stop.is_set():
        try:
            for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
                if line.startswith("VmHWM:"):
                    into[0] = max(into[0], int(line.split()[1]))
        except (FileNotFoundError, ProcessLookupError):
            return
        stop.wait(0.05)


def one_run(bin_dir, image, expected, run_dir, sim_args=()):
    run_dir.mkdir(parents=True, exist_ok=True)
    sim, port = start_sim(bin_dir, run_dir, sim_args)
    start = time.monotonic()
    with open(run_dir / "zovflash.err", "w+") as err:
        flash = subprocess.Popen([str(bin_dir / "zovflash"), "--port", port, "--image",
                                  str(image), "--yes"], stdout=subprocess.DEVNULL, stderr=err)
        # Waited for directly, so that its CPU time and context switches are its own, to
        # the microsecond (a wrapper such as /usr/bin/time counts in 10 ms steps and adds
        # its own start); the peak memory is read from /proc while it runs.
        stop, rss_kib = threading.Event(), [0]
        sampler = threading.Thread(target=peak_rss_kib, args=(flash.pid, stop, rss_kib))
        sampler.start()
        _, status, usage = os.wait4(flash.pid, 0)
        wall_ms = 1000.0 * (time.monotonic() - start)
        stop.set()
        sampler.join()
        err.seek(0)
        err_text = err.read()
    try:
        sim.wait(timeout=10)
    except subprocess.TimeoutExpired:
        sim.terminate()
        sim.wait()
    returncode = os.waitstatus_to_exitcode(status)
    if returncode != 0:
        raise SystemExit(f"bench: zovflash exited {returncode}: {err_text}")
    if (run_dir / "memory.hex").read_bytes() != expected.read_bytes():
        raise SystemExit(f"bench: device memory differs from the image ({run_dir})")
    report = json.loads((run_dir / "report.json").read_text())
    record_times = [f["t_ms"] for f in report["frames"]
                    if f["dir"] == "rx" and f["kind"] == "record"]
    gaps = [b - a for a, b in zip(record_times, record_times[1:])]
    rx = [f for f in report["frames"] if f["dir"] == "rx"]
    final = [f["t_ms"] for f in rx if f["kind"] == "final"]
    span_ms = final[0] - rx[0]["t_ms"]
    cpu_ms = 1000.0 * (usage.ru_utime + usage.ru_stime)
    return {"wall_ms": wall_ms, "cpu_ms": cpu_ms, "rss_mib": rss_kib[0] / 1024.0,
            "wakeups": usage.ru_nvcsw, "preempted": usage.ru_nivcsw,
            "gaps": gaps, "span_ms": span_ms,
            "most_sends": max((r["times_sent"] for r in report["records"]), default=0)}


def wakeup_budget(records, wall_ms):
    """Between the worker's turns every thread sleeps until it has something to do. A
    record needs about eight wake-ups: two worker turns, and the acknowledgement and the
    written frame, each woken on by the port and handed over to the run's thread and back.
    Nine a record, 25 a second for the timers' idle ticks, 60 for start-up and shutdown; a
    timer polling every 20 ms would add 50 a second."""
    return 9 * records + 25 * wall_ms / 1000.0 + 60


def bench_case(bin_dir, work, records, length, runs):
    image, expected = pack(bin_dir, work, records, length)
    results = [one_run(bin_dir, image, expected, work / f"run-{records}x{length}-{i}")
               for i in range(runs)]
    for r in results:
        budget = wakeup_budget(records, r["wall_ms"])
        if r["wakeups"] > budget:
            raise SystemExit(f"bench: zovflash woke {r['wakeups']} times for {records} records "
                             f"in {r['wall_ms']:.0f} ms (budget {budget:.0f})")
    gap_medians = [statistics.median(r["gaps"]) for r in results if r["gaps"]]
    gap_p95 = [percentile(r["gaps"], 0.95) for r in results if r["gaps"]]
    wall = statistics.median(r["wall_ms"] for r in results)
    cpu = statistics.median(r["cpu_ms"] for r in results)
    return {
        "records": records, "length": length, "runs": runs,
        "wall_ms": wall,
        "gap_median_ms": statistics.median(gap_medians) if gap_medians else None,
        "gap_p95_ms": statistics.median(gap_p95) if gap_p95 else None,
        "cpu_ms": cpu,
        "cpu_share": statistics.median(r["cpu_ms"] / r["wall_ms"] for r in results),
        "cpu_min_ms": min(r["cpu_ms"] for r in results),
        "cpu_max_ms": max(r["cpu_ms"] for r in results),
        "wakeups": statistics.median(r["wakeups"] for r in results),
        "preempted": statistics.median(r["preempted"] for r in results),
        "rss_mib": statistics.median(r["rss_mib"] for r in results),
        "model_ms": model_ms(records),
        "span_ms": statistics.median(r["span_ms"] for r in results),
        "device_model_ms": device_model_ms(records),
        "wall_over_model": wall / model_ms(records),
        "line_model_ms": line_model_ms(records, length),
        "line_share": line_share(length),
    }


# The model without lumps is a floor: no run beats the turns (a little under it is the
# simulator's and the clock's rounding). With lumps an acknowledgement waits from nothing
# up to a whole interval, and the model counts the whole: a ceiling. A run more than 5 %
# over it has lost turns to more than the timer's drift (each 20 ms sleep ends a little
# late, about 0.1 ms on a quiet machine) and the answer that misses a turn by the few
# milliseconds of a hand-over.
LINE_FLOOR = 0.99
LINE_CEILING = 1.05


def line_case(bin_dir, work, records, length, latency, runs):
    """The same run on the simulator's 9600 bit/s line, the write returning at once."""
    image, expected = pack(bin_dir, work, records, length)
    sim_args = ["--baud", "9600", "--latency", str(latency)]
    results = [one_run(bin_dir, image, expected,
                       work / f"line-{records}x{length}-{latency}-{i}", sim_args)
               for i in range(runs)]
    wall = statistics.median(r["wall_ms"] for r in results)
    model = line_model_ms(records, length, latency)
    floor = line_model_ms(records, length)
    walls = [r["wall_ms"] for r in results]
    return {
        "records": records, "length": length, "latency_ms": latency, "runs": runs,
        "wall_ms": wall, "line_model_ms": model, "line_floor_ms": floor,
        "wall_over_model": wall / model,
        "min_over_floor": min(walls) / floor, "max_over_model": max(walls) / model,
        "held": LINE_FLOOR <= min(walls) / floor and max(walls) / model <= LINE_CEILING,
        "most_sends": max(r["most_sends"] for r in results),
        "cpu_ms": statistics.median(r["cpu_ms"] for r in results),
        "cpu_share": statistics.median(r["cpu_ms"] / r["wall_ms"] for r in results),
        "wakeups": statistics.median(r["wakeups"] for r in results),
        "rss_mib": statistics.median(r["rss_mib"] for r in results),
    }


def line_table(cases):
    out = ["| records × bytes | lumps ms | runs | wall ms | line model ms | wall/model |"
           " held | most sends of a record | CPU ms | CPU/wall | wake-ups | peak RSS MiB |",
           "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for c in cases:
        model = (f"{c['line_model_ms']:.0f}" if c["line_floor_ms"] == c["line_model_ms"]
                 else f"{c['line_floor_ms']:.0f}–{c['line_model_ms']:.0f}")
        out.append(
            f"| {c['records']} × {c['length']} | {c['latency_ms']} | {c['runs']} |"
            f" {c['wall_ms']:.0f} | {model} |"
            f" {100 * (c['wall_over_model'] - 1):+.1f} % |"
            f" {'yes' if c['held'] else 'no'} | {c['most_sends']} |"
            f" {c['cpu_ms']:.1f} | {100 * c['cpu_share']:.2f} % | {c['wakeups']:.0f} |"
            f" {c['rss_mib']:.1f} |")
    return "\n".join(out)


def devices_run(bin_dir, image, expected, run_dir, count):
    """One zovflash programming count simulators at once; its wall time in ms."""
    sims = []
    for i in range(count):
        (run_dir / f"sim{i}").mkdir(parents=True, exist_ok=True)
        sims.append(start_sim(bin_dir, run_dir / f"sim{i}", ()))
    ports = [arg for _, port in sims for arg in ("--port", port)]
    start = time.monotonic()
    flash = subprocess.run([str(bin_dir / "zovflash"), *ports, "--image", str(image), "--yes"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall_ms = 1000.0 * (time.monotonic() - start)
    for sim, _ in sims:
        try:
            sim.wait(timeout=10)
        except subprocess.TimeoutExpired:
            sim.terminate()
            sim.wait()
    if flash.returncode != 0:
        raise SystemExit(f"bench: {count} devices: zovflash exited {flash.returncode}: "
                         f"{flash.stderr[-2000:]}")
    for i in range(count):
        if (run_dir / f"sim{i}" / "memory.hex").read_bytes() != expected.read_bytes():
            raise SystemExit(f"bench: device {i + 1} of {count}: memory differs from the image")
    return wall_ms


def devices_cases(bin_dir, work, records, counts, runs):
    """1 and N devices at once, rounds interleaved so that a change of the machine's load
    falls on every case alike."""
    image, expected = pack(bin_dir, work, records, 256)
    times = {n: [] for n in counts}
    for round_number in range(1, runs + 1):
        for n in counts:
            ms = devices_run(bin_dir, image, expected, work / f"devices-{n}-{round_number}", n)
            times[n].append(ms)
            print(f"round {round_number}: {n} device(s), {records} records each: {ms:.0f} ms")
    load = " ".join(f"{x:.2f}" for x in os.getloadavg())
    print(f"load average: {load} on {os.cpu_count()} cores")
    base = statistics.median(times[counts[0]])
    for n in counts:
        median = statistics.median(times[n])
        print(f"median of {runs}: {n} device(s): {median:.0f} ms"
              f" ({100 * (median - base) / base:+.1f} % against {counts[0]})")


def timer_check(samples=250):
    """Two 20 ms sleeps in a row, as the worker takes between two records: what the
    machine's scheduler alone adds to a record gap."""
    pairs = []
    for _ in range(samples):
        start = time.monotonic()
        time.sleep(0.02)
        time.sleep(0.02)
        pairs.append(1000.0 * (time.monotonic() - start))
    return {"median_ms": statistics.median(pairs), "p95_ms": percentile(pairs, 0.95)}


def largest_container(bin_dir, work):
    """The whole 64 KiB address space in 256 full records, loaded by zovflash up to the
    point where it opens the port (a missing port ends it right there, exit 4)."""
    image, _ = pack(bin_dir, work, 256, 256)
    export = work / "hyperfine-load.json"
    subprocess.run(["hyperfine", "--warmup", "3", "--runs", "30", "-N", "-i",
                    "--export-json", str(export),
                    f"{bin_dir / 'zovflash'} --image {image} --port {work / 'no-such-port'}"],
                   check=True, stdout=subprocess.DEVNULL)
    result = json.loads(export.read_text())["results"][0]
    return {"bytes": image.stat().st_size, "median_ms": 1000.0 * result["median"],
            "mean_ms": 1000.0 * result["mean"], "stddev_ms": 1000.0 * result["stddev"]}


def zovprog_startup(bin_dir, work, runs):
    """zovprog under Xvfb: from starting the process to the X server mapping its main
    window (xev's MapNotify on the root window, read as it comes), and its peak memory."""
    program = bin_dir / "zovprog"
    if not program.exists():
        return None
    display = f":{90 + os.getpid() % 500}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display)
    env.pop("QT_QPA_PLATFORM", None)
    xev = None
    try:
        deadline = time.monotonic() + 10
        while subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode:
            if time.monotonic() > deadline:
                raise SystemExit("bench: Xvfb did not start")
            time.sleep(0.05)
        xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                               env=env, stdout=subprocess.PIPE, text=True)
        maps = queue.Queue()

        def read_events():
            for line in xev.stdout:
                if line.startswith("MapNotify"):
                    maps.put(time.monotonic())

        threading.Thread(target=read_events, daemon=True).start()
        time.sleep(0.5)
        def starts(command):
            shown, rss = [], []
            for i in range(runs):
                times = work / f"window-{i}.txt"
                start = time.monotonic()
                proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", str(times)] + command,
                                        env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
                try:
                    shown.append(1000.0 * (maps.get(timeout=20) - start))
                except queue.Empty:
                    raise SystemExit(f"bench: {command[0]} showed no window in 20 s") from None
                time.sleep(0.5)
                subprocess.run(["pkill", "-TERM", "-P", str(proc.pid)])
                proc.wait(timeout=10)
                rss.append(int(times.read_text().split()[-1]) / 1024.0)
            return shown, rss

        shown, rss = starts([str(program)])
        # The same measurement of a minimal X client: what the harness and the machine's
        # load add to any window, whatever the program.
        baseline, _ = starts(["xev"])
        return {"runs": runs, "shown_ms": statistics.median(shown), "shown_max_ms": max(shown),
                "rss_mib": statistics.median(rss), "baseline_ms": statistics.median(baseline)}
    finally:
        if xev:
            xev.terminate()
            xev.wait()
        xvfb.terminate()
        xvfb.wait()


def table(cases, largest, wizard=None):
    out = ["| records × bytes | runs | wall ms | model ms | wall/model | device span ms |"
           " span model ms | gap median ms | gap p95 ms | CPU ms (min–max) | CPU/wall |"
           " wake-ups | preempted | peak RSS MiB | 9600 model ms | line share |",
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for c in cases:
        out.append(
            f"| {c['records']} × {c['length']} | {c['runs']} | {c['wall_ms']:.0f} |"
            f" {c['model_ms']:.0f} | {100 * (c['wall_over_model'] - 1):+.1f} % |"
            f" {c['span_ms']:.0f} | {c['device_model_ms']:.0f} |"
            f" {c['gap_median_ms']:.2f} | {c['gap_p95_ms']:.2f} |"
            f" {c['cpu_ms']:.1f} ({c['cpu_min_ms']:.1f}–{c['cpu_max_ms']:.1f}) |"
            f" {100 * c['cpu_share']:.2f} % | {c['wakeups']:.0f} | {c['preempted']:.0f} |"
            f" {c['rss_mib']:.1f} |"
            f" {c['line_model_ms']:.0f} | {100 * c['line_share']:.1f} % |")
    if largest:
        out.append("")
        out.append(f"Largest container ({largest['bytes']} bytes, 256 records × 256 bytes):"
                   f" zovflash loads it and stops at the missing port in"
                   f" {largest['median_ms']:.1f} ms median"
                   f" (mean {largest['mean_ms']:.1f} ± {largest['stddev_ms']:.1f} ms, hyperfine).")
    if wizard:
        out.append("")
        out.append(f"zovprog under Xvfb, {wizard['runs']} starts: main window shown after"
                   f" {wizard['shown_ms']:.0f} ms median (slowest {wizard['shown_max_ms']:.0f} ms),"
                   f" peak memory {wizard['rss_mib']:.1f} MiB median; a minimal X client (xev)"
                   f" measured the same way: {wizard['baseline_ms']:.0f} ms median.")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--records", default="16,64,240")
    parser.add_argument("--lengths", default="256,16")
    parser.add_argument("--line", default="240x256x0",
                        help="cases on the simulator's 9600 line, RECORDSxBYTESxLUMP_MS, comma-"
                             "separated ('' for none)")
    parser.add_argument("--line-runs", type=int, default=1)
    parser.add_argument("--devices",
                        help="only programs this many devices at once, comma-separated (e.g."
                             " 1,8,32), with images of --records records of 256 bytes")
    parser.add_argument("--record-phase-model", type=int, metavar="RECORDS",
                        help="only prints the model's record phase in ms for RECORDS records"
                             " on a pseudo-terminal")
    parser.add_argument("--json", help="also write the figures here")
    parser.add_argument("--keep", action="store_true", help="keep the run files")
    args = parser.parse_args()

    if args.record_phase_model is not None:
        print(record_phase_ms(args.record_phase_model))
        return
    bin_dir = pathlib.Path(args.bin).resolve()
    work = pathlib.Path(tempfile.mkdtemp(prefix="zovbench-"))
    try:
        if args.devices:
            devices_cases(bin_dir, work, int(args.records), [int(x) for x in
                                                             args.devices.split(",")], args.runs)
            return
        cases = []
        for length in (int(x) for x in args.lengths.split(",")):
            for records in (int(x) for x in args.records.split(",")):
                cases.append(bench_case(bin_dir, work, records, length, args.runs))
                print(f"bench: {records} × {length} done", file=sys.stderr)
        lines = []
        for case in filter(None, args.line.split(",")):
            records, length, latency = (int(x) for x in case.split("x"))
            lines.append(line_case(bin_dir, work, records, length, latency, args.line_runs))
            print(f"bench: {records} × {length} on the 9600 line done", file=sys.stderr)
        largest = largest_container(bin_dir, work)
        wizard = zovprog_startup(bin_dir, work, 10)
        timer = timer_check()
        print(f"{time.strftime('%Y-%m-%d %H:%M %Z')}, {os.cpu_count()} cores")
        print(table(cases, largest, wizard))
        if lines:
            print("\nOn the simulator's 9600 bit/s line (zovsim --baud 9600):\n")
            print(line_table(lines))
        print(f"\nTwo 20 ms sleeps in a row on this machine now: {timer['median_ms']:.2f} ms"
              f" median, {timer['p95_ms']:.2f} ms 95th percentile"
              f" (load average {os.getloadavg()[0]:.1f}).")
        if args.json:
            pathlib.Path(args.json).write_text(
                json.dumps({"cases": cases, "line_cases": lines, "largest": largest, "zovprog": wizard, "timer": timer}, indent=2) + "\n")
    finally:
        if args.keep:
            print(f"bench: run files kept in {work}", file=sys.stderr)
        else:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
