"""A zovflash station started with --json, read event by event, and what it costs the
machine (/proc/PID/stat and /proc/PID/status): what the station scripts share."""
import json
import os
import signal
import subprocess
import sys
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

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        return self.proc.wait(timeout=60)


def cpu_percent(station, seconds):
    """The station's share of one core over the next SECONDS."""
    start_cpu, start = station.cpu_seconds(), time.monotonic()
    time.sleep(seconds)
    return 100 * (station.cpu_seconds() - start_cpu) / (time.monotonic() - start)
