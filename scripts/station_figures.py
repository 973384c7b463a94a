#!/usr/bin/env python3
"""What a zovflash station costs: its CPU while it waits (no device on the port, and a
programmed device left on it), and its memory over many devices.

Starts `zovflash --station --json` on a link path, plays each device with a zovsim of its
own on that path (it leaves after the final command), and reads the station's CPU time
from /proc/PID/stat and its resident set from /proc/PID/status.

  scripts/station_figures.py --bin build/bin --devices 100 --idle 60
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from station_process import Station, cpu_percent  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--devices", type=int, default=100)
    parser.add_argument("--idle", type=float, default=60, help="seconds of each CPU sample")
    args = parser.parse_args()
    zovflash = os.path.join(args.bin, "zovflash")
    zovsim = os.path.join(args.bin, "zovsim")

    with tempfile.TemporaryDirectory() as tmp:
        port = os.path.join(tmp, "port")
        log = os.path.join(tmp, "bench.jsonl")
        station = Station([zovflash, "--station", "--json", "--yes", "--port", port, "--log", log])
        station.wait_for({"event": "waiting", "device": 1})
        cpu_no_device = cpu_percent(station, args.idle)

        memory = []
        left_on = None
        for device in range(1, args.devices + 1):
            options = ["--exit-after-final"]
            if device == 1:
                options = []  # stays on the port after its run: the other wait
            sim = subprocess.Popen([zovsim, "--link", port] + options, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            result = station.wait_for({"event": "result", "device": device})
            if result["result"] != "programmed":
                sys.exit(f"device {device}: {result}")
            if device == 1:
                station.wait_for({"event": "waiting", "device": 1,
                                  "text": "waiting for the device to be removed"})
                left_on = cpu_percent(station, args.idle)
                sim.send_signal(signal.SIGTERM)
            sim.wait(timeout=60)
            station.wait_for({"event": "waiting", "device": device + 1})
            if device in (1, 10, 25) or device % 50 == 0 or device == args.devices:
                memory.append((device, station.status("VmRSS"), station.status("VmHWM"),
                               station.status("Threads")))

        station.proc.send_signal(signal.SIGINT)
        code = station.proc.wait(timeout=30)
        with open(log) as f:
            # The boards' lines; the session's own line at the end has no result.
            lines = [json.loads(line) for line in f]
            lines = [line for line in lines if not line.get("session")]

    print(f"station exit code {code}; {len(lines)} log lines, "
          f"{sum(l['result'] == 'programmed' for l in lines)} programmed")
    print()
    print("| station waits | CPU of one core |")
    print("|---|---|")
    print(f"| for a device (nothing on the port), {args.idle:.0f} s | {cpu_no_device:.3f} % |")
    print(f"| for a programmed device to be taken away, {args.idle:.0f} s | {left_on:.3f} % |")
    print()
    print("| after device | VmRSS (KiB) | VmHWM (KiB) | threads |")
    print("|---|---|---|---|")
    for device, rss, hwm, threads in memory:
        print(f"| {device} | {rss} | {hwm} | {threads} |")


if __name__ == "__main__":
    main()
