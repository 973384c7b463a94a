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
import threading
import time


class Station:
    def __init__(self, argv):
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.events = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.events.append(json.loads(line))
                self.cond.notify_all()

    def wait_for(self, match, timeout=120):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for event in self.events:
                    if all(event.get(k) == v for k, v in match.items()):
                        return event
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    sys.exit(f"station: no event {match}")
                self.cond.wait(left)

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def status(self, key):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return None


def idle_cpu(station, seconds):
    start_cpu, start = station.cpu_seconds(), time.monotonic()
    time.sleep(seconds)
    return 100 * (station.cpu_seconds() - start_cpu) / (time.monotonic() - start)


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
        cpu_no_device = idle_cpu(station, args.idle)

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
                left_on = idle_cpu(station, args.idle)
                sim.send_signal(signal.SIGTERM)
            sim.wait(timeout=60)
            station.wait_for({"event": "waiting", "device": device + 1})
            if device in (1, 10, 25) or device % 50 == 0 or device == args.devices:
                memory.append((device, station.status("VmRSS"), station.status("VmHWM"),
                               station.status("Threads")))

        station.proc.send_signal(signal.SIGINT)
        code = station.proc.wait(timeout=30)
        with open(log) as f:
            lines = [json.loads(line) for line in f]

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
