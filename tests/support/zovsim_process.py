"""The simulator started as a child process, and the port that it prints first."""

import subprocess
import time


def start_zovsim(bin_dir, out_path, options, seconds=10):
    """Starts zovsim with options, its standard output in out_path; returns the process and
    its port ("" when none came within seconds)."""
    out = open(out_path, "w+")
    proc = subprocess.Popen([str(bin_dir / "zovsim")] + options, stdout=out,
                            stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + seconds
    port = ""
    while not port and time.monotonic() < deadline:
        out.seek(0)
        port = out.readline().strip()
        if not port:
            time.sleep(0.025)
    out.close()
    return proc, port
