#!/usr/bin/env python3
"""A production line's soak of a zovflash station, and its idle CPU with many ports.

Soak: `zovflash --station --json --yes --log` on PORTS link paths; on each, one board
after another (a zovsim of its own that leaves after the final command), the next put on
0.5 to 1.0 s after the last one left. At the end every board put on must be in the record
as programmed, on its port, in order: none skipped, none twice.

Idle: the station's CPU (user + system, /proc/PID/stat) on IDLE_PORTS ports with nothing
on them, then with a programmed board left on each (the removal probe).

  scripts/station_soak.py --bin build/bin --ports 6 --minutes 10
  scripts/station_soak.py --bin build/bin --idle-ports 8 --idle 60 --minutes 0
Not part of CI: it takes the time it is given.
"""
import argparse
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from station_process import Station, cpu_percent  # noqa: E402


def idle(args, zovflash, zovsim, tmp):
    ports = [os.path.join(tmp, f"idle{i}") for i in range(args.idle_ports)]
    argv = [zovflash, "--station", "--json", "--yes"]
    for port in ports:
        argv += ["--port", port]
    station = Station(argv)
    for port in ports:
        station.wait_for({"event": "waiting", "port": port, "device": 1})
    nothing = cpu_percent(station, args.idle)
    sims = [subprocess.Popen([zovsim, "--link", port], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL) for port in ports]
    for port in ports:
        station.wait_for({"event": "waiting", "port": port, "device": 1,
                          "text": "waiting for the device to be removed"})
    left_on = cpu_percent(station, args.idle)
    for sim in sims:
        sim.send_signal(signal.SIGTERM)
        sim.wait(timeout=30)
    station.stop()
    print(f"| {args.idle_ports} ports, nothing on them, {args.idle:.0f} s | {nothing:.3f} % |")
    print(f"| {args.idle_ports} ports, a programmed board left on each, {args.idle:.0f} s | "
          f"{left_on:.3f} % |")


def soak(args, zovflash, zovsim, tmp):
    ports = [os.path.join(tmp, f"port{i}") for i in range(args.ports)]
    log = os.path.join(tmp, "bench.jsonl")
    argv = [zovflash, "--station", "--json", "--yes", "--log", log]
    for port in ports:
        argv += ["--port", port]
    station = Station(argv)
    put_on = {port: 0 for port in ports}
    end = time.monotonic() + args.minutes * 60
    rng = random.Random(args.seed)

    def line(port):
        while time.monotonic() < end:
            sim = subprocess.Popen([zovsim, "--link", port, "--exit-after-final"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            put_on[port] += 1
            try:
                sim.wait(timeout=120)
            except subprocess.TimeoutExpired:
                sim.kill()
                sim.wait()
            time.sleep(rng.uniform(0.5, 1.0))

    threads = [threading.Thread(target=line, args=(port,)) for port in ports]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for port in ports:
        station.wait_for({"event": "result", "port": port, "device": put_on[port]}, timeout=60)
    code = station.stop()
    with open(log) as f:
        lines = [json.loads(l) for l in f]
    sessions = [l for l in lines if l.get("session")]
    lines = [l for l in lines if not l.get("session")]
    ok = len(sessions) == 1 and sessions[0]["programmed"] == sum(put_on.values())
    for port in ports:
        mine = [l for l in lines if l["port"] == port]
        devices = [l["device"] for l in mine]
        programmed = sum(l["result"] == "programmed" for l in mine)
        print(f"{port}: {put_on[port]} boards put on, {len(mine)} recorded, {programmed} programmed")
        if devices != list(range(1, put_on[port] + 1)) or programmed != put_on[port]:
            ok = False
            print(f"  devices on record: {devices}")
    total = sum(put_on.values())
    print(f"station exit code {code}; {total} boards put on, {len(lines)} record lines, "
          f"{sum(l['result'] == 'programmed' for l in lines)} programmed; "
          f"{'every board accounted for' if ok else 'BOARDS MISSING'}")
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--ports", type=int, default=6)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--idle-ports", type=int, default=0)
    parser.add_argument("--idle", type=float, default=60, help="seconds of each CPU sample")
    args = parser.parse_args()
    zovflash = os.path.join(args.bin, "zovflash")
    zovsim = os.path.join(args.bin, "zovsim")
    with tempfile.TemporaryDirectory() as tmp:
        if args.idle_ports:
            idle(args, zovflash, zovsim, tmp)
        if args.minutes > 0 and not soak(args, zovflash, zovsim, tmp):
            sys.exit(1)


if __name__ == "__main__":
    main()
